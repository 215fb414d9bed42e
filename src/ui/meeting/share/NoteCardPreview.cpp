/*
 * Turns Markdown into the short list of rows shown on the card, in a single pass over the lines.
 * Each line is trimmed, then tested as fence, heading, task and bullet in that order; what matches
 * none of them is a paragraph. Inline markup is removed last, after the block marker is cut off.
 */
#include "ui/meeting/share/NoteCardPreview.h"
#include "util/ControlCharacters.h"

#include "velmomarkdown/PlainText.h"

#include <QRegularExpression>

namespace velm::NoteCardPreview {

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || (c.category() == QChar::Separator_Space);
}

QStringView trimmedHorizontally(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Compared after inline markup is gone, so "# **Plan**" also counts as a repeat of the title
// "plan".
bool equalsTitle(QStringView text, const QString& title)
{
    return text.compare(title, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<NoteCardLine> lines(const QString& markdown, const QString& title)
{
    static const QRegularExpression task(QStringLiteral("^[-*+]\\s+\\[[ xX]\\]\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression bullet(QStringLiteral("^([-*+]|\\d+\\.)\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QList<NoteCardLine> result;
    bool inFence = false;
    qsizetype position = 0;
    const qsizetype size = markdown.size();
    // The text is walked line by line and the walk stops at the cap, so a
    // very long note costs no more than the lines the card can show.
    while (position < size && result.size() < kMaximumLines) {
        // Lines are views into the note; text is copied only for pattern matching and for the
        // rows.
        qsizetype end = position;
        while (end < size && !isLineBreak(markdown.at(end)))
            ++end;
        const QStringView line = trimmedHorizontally(QStringView(markdown).mid(position, end - position));
        position = end + 1;

        // Any text after the backticks is ignored. A fence that is never closed hides the rest of
        // the note.
        if (line.startsWith(u"```")) {
            inFence = !inFence;
            continue;
        }
        if (inFence || line.isEmpty())
            continue;
        // The level is dropped and no space is required, so "### Plan" and "#Plan" both give the
        // heading "Plan".
        if (line.startsWith(u'#')) {
            qsizetype hashes = 0;
            while (hashes < line.size() && line.at(hashes) == u'#')
                ++hashes;
            const QString text = velmomarkdown::PlainText::inlineText(trimmedHorizontally(line.mid(hashes)));
            if (!equalsTitle(text, title))
                result.append({NoteCardLine::Kind::heading, text});
            continue;
        }
        // Has to come before the bullet test: "- [ ] Call" matches that as well and would show its
        // brackets as text.
        if (const auto match = task.match(line.toString()); match.hasMatch()) {
            result.append(
                {NoteCardLine::Kind::task, velmomarkdown::PlainText::inlineText(line.mid(match.capturedEnd()))});
            continue;
        }
        // Numbered items lose their number: "12. Call" becomes a bullet reading "Call".
        if (const auto match = bullet.match(line.toString()); match.hasMatch()) {
            result.append(
                {NoteCardLine::Kind::bullet, velmomarkdown::PlainText::inlineText(line.mid(match.capturedEnd()))});
            continue;
        }
        if (QString text = velmomarkdown::PlainText::inlineText(line); !equalsTitle(text, title))
            result.append({NoteCardLine::Kind::paragraph, std::move(text)});
    }
    return result;
}

} // namespace velm::NoteCardPreview
