/*
 * Cleans model output with regular expressions and line-by-line passes, each function taking text
 * and returning new text. The only shared state is one set of compiled patterns, built on first
 * use and then only read. polishedNotes relies on normalizedTitle and normalizedTask, and
 * splitTitle on stripCodeFence. Order matters to callers: polishedNotes finds a title only while
 * it is still the first non-blank line, and removingEmptySections catches only headings that
 * earlier passes have already emptied.
 */
#include "meeting/notes/MeetingSummaryCleanup.h"

#include "util/Graphemes.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velm::MeetingSummaryCleanup {

namespace {

// Unicode-aware \s, \b and \p{L}, as the notes are in any language.
QRegularExpression pattern(const char* source, bool caseInsensitive = false)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    // The sources hold dashes and a curly apostrophe outside ASCII, so they have to be read as
    // UTF-8.
    QRegularExpression expression(QString::fromUtf8(source), options);
    expression.optimize();
    return expression;
}

// Without the multiline option, ^ matches only at the start of the text given, so the anchored
// patterns act once per line or title, not on later lines.
struct Patterns {
    // Lazy, so two blocks do not swallow the text between them; a block that is never closed does
    // not match.
    QRegularExpression thinkBlock = pattern(R"(<think>([\s\S]*?)<\/think>)");
    QRegularExpression thinkLines = pattern(R"(^(?:\s*(?:think|thought)\s*(?:\r?\n|$))+)", true);
    // A separator is required: "Meeting notes: Budget" becomes "Budget", while "Meeting with Anna"
    // stays.
    QRegularExpression titlePrefix =
        pattern(R"(^(?:meeting notes|meeting summary|meeting|summary|notes)\s*[:\-–—]\s*)", true);
    // The colon may stand inside or outside the bold marks: "**Overview:** We agreed" becomes "We
    // agreed".
    QRegularExpression overviewLabel =
        pattern(R"(^\*\*(?:overview|summary|recap|outcome|key outcomes?|main outcome)\s*:?\s*\*\*\s*:?\s*)", true);
    QRegularExpression placeholderLine = pattern(R"(^\s*\[[^\]]{1,40}\]\s*$)");
    QRegularExpression genericParty =
        pattern(R"(\b(?:speaker\s*\d+|unknown speaker|the other (?:company|team|side)|other participants?)\b)", true);
    QRegularExpression discussionPrefix =
        pattern(R"(^(?:a\s+)?(?:discussion|discussing|discussed|conversation|talk)\s+(?:on|about|of|around)\s+)", true);
    // Matches empty boxes only, so a ticked "- [x]" line is not treated as a task to rewrite.
    QRegularExpression checkbox = pattern(R"(^\s*[-*]\s*\[\s?\]\s*)");
    // Takes the preposition along, turning "Send the deck by [date]" into "Send the deck". The
    // lookahead spares Markdown links, where "(" follows the bracket.
    QRegularExpression placeholderDate = pattern(
        R"(\s*(?:(?:by|before|on|due)\s+)?(?:\[(?:date|deadline|time|tbd|name|owner)[^\]]{0,20}\](?!\()|\((?:tbd|date tbd)\)))",
        true);
    QRegularExpression taskVerb = pattern(R"(^(?:to|will|should|is going to)\s+)");
    // Case-sensitive on purpose: one to three capitalised words before a colon are what marks a
    // name here.
    QRegularExpression ownerPrefix =
        pattern(R"(^\*{0,2}@?([A-Z][\p{L}'’.-]*(?:\s+[A-Z][\p{L}'’.-]*){0,2})\*{0,2}\s*:\*{0,2}\s+)");
    QRegularExpression mentionColon = pattern(R"(^(@[^:\s]+(?:\s[A-Z][^:\s]*)?):\s*)");
    QRegularExpression whiteSpaceRun = pattern(R"(\s+)");
    QRegularExpression lineBreakRun = pattern(R"(\n{3,})");
};

const Patterns& patterns()
{
    // A local static is initialised once even when several threads arrive together, and the const
    // reference keeps callers from changing it.
    static const Patterns compiled;
    return compiled;
}

// Kept in lower case without outer punctuation, the form polishedNotes compares against.
const QStringList kGenericTitles{QStringLiteral("summary"),       QStringLiteral("meeting summary"),
                                 QStringLiteral("meeting notes"), QStringLiteral("notes"),
                                 QStringLiteral("recap"),         QStringLiteral("meeting recap"),
                                 QStringLiteral("meeting"),       QStringLiteral("call")};

// The plain space must come last: tried first, it would match "Anna - call" and leave "- call" as
// the action. As each entry ends in a space, "Anna" does not match "Annabel".
const QStringList kOwnerSeparators{QStringLiteral(": "), QStringLiteral(" - "), QStringLiteral(" \u2014 "),
                                   QStringLiteral(" ")};

bool isSpaceOrTab(QChar character)
{
    // Accepts any Unicode space, not just space and tab, except these four line breaks.
    return character.isSpace() && character != u'\n' && character != u'\r' && character != u'\u2028' &&
           character != u'\u2029';
}

/// Trims spaces and tabs, keeping line breaks.
QString trimmedOfWhiteSpace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Leaves spaces alone, so the indentation of the first remaining line survives.
QString trimmedOfLineBreaks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isBreak = [](QChar character) { return character == u'\n' || character == u'\r'; };
    while (start < end && isBreak(text.at(start)))
        ++start;
    while (end > start && isBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Lets "**Summary**" or "Summary:" compare equal to a plain word.
QString trimmedOfPunctuationAndSpace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isTrimmed = [](QChar character) { return character.isPunct() || character.isSpace(); };
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

qsizetype characterCount(const QString& text)
{
    // Counts what a reader sees as characters, so an emoji made of several UTF-16 units counts
    // once.
    return graphemes(text).size();
}

QString removingAll(QString text, const QRegularExpression& expression)
{
    return text.remove(expression);
}

QString uppercasingFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane takes two units, and upper-casing only half of the pair
    // would not work.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(firstLength).toUpper() + text.mid(firstLength);
}

} // namespace

QString removingThinkTags(const QString& output)
{
    // Blocks go first, since a "think" line that followed one reaches the start only after the
    // block is gone.
    return removingAll(removingAll(output, patterns().thinkBlock), patterns().thinkLines);
}

QStringList parsedTopics(const QString& output)
{
    QStringList topics;
    for (const QString& rawLine : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = rawLine.trimmed();
        // Prose and numbered lines are skipped, so an answer without bullets gives an empty list.
        if (!line.startsWith(u'-') && !line.startsWith(u'*'))
            continue;
        const QString topic = line.mid(1).trimmed();
        if (!topic.isEmpty())
            topics << topic;
        if (topics.size() == 7)
            break;
    }
    return topics;
}

QString stripCodeFence(const QString& output)
{
    const QString fence = QStringLiteral("```");
    // More than six characters are needed so the opening and closing fence cannot be the same
    // backticks: "```" alone both starts and ends with a fence.
    if (!output.startsWith(fence) || !output.endsWith(fence) || characterCount(output) <= 6)
        return output;
    QString inner = output.mid(3, output.size() - 6);
    const qsizetype lineBreak = inner.indexOf(u'\n');
    if (lineBreak >= 0) {
        const QString firstLine = trimmedOfWhiteSpace(inner.left(lineBreak));
        // A short first line without spaces, such as "markdown", is taken as the language; "#
        // Plan" has a space and stays. An empty first line is dropped too.
        if (characterCount(firstLine) <= 10 && !firstLine.contains(u' '))
            inner = inner.mid(lineBreak + 1);
    }
    // Another fence inside means the outer two may belong to separate blocks, so the text is
    // returned untouched.
    if (inner.contains(fence))
        return output;
    return inner.trimmed();
}

std::pair<QString, QString> splitTitle(const QString& output)
{
    // Trimmed first, as the fence test needs the backticks at the very ends.
    const QString text = stripCodeFence(output.trimmed());
    if (!text.startsWith(QLatin1String("# ")))
        return {QString(), text};
    const qsizetype lineBreak = text.indexOf(u'\n');
    if (lineBreak < 0)
        return {trimmedOfWhiteSpace(text.mid(2)), QString()};
    return {trimmedOfWhiteSpace(text.mid(2, lineBreak - 2)), text.mid(lineBreak + 1).trimmed()};
}

// Splits at the first colon into party and purpose, cleans both and joins what is left. "Speaker
// 1: discussion about pricing, hiring" loses its generic party, is cut at the comma, loses
// "discussion about" and comes out as "Pricing". The result can be empty.
QString normalizedTitle(const QString& title)
{
    const QString trimmed = trimmedOfWhiteSpace(title);
    QString party;
    QString purpose = trimmed;
    if (const qsizetype colon = trimmed.indexOf(u':'); colon >= 0) {
        party = trimmedOfWhiteSpace(trimmed.left(colon));
        purpose = trimmedOfWhiteSpace(trimmed.mid(colon + 1));
    }
    if (party.contains(patterns().genericParty) || party.toLower().startsWith(QLatin1String("meeting with")))
        party.clear();
    // A generic purpose is dropped only when no party is left to carry the title.
    if (party.isEmpty() && purpose.contains(patterns().genericParty))
        purpose.clear();
    if (!purpose.isEmpty()) {
        const qsizetype cut = purpose.indexOf(QRegularExpression(QStringLiteral("[,;]")));
        if (cut >= 0)
            purpose.truncate(cut);
        // The prefix goes before the capital is set, or the capital would land on the removed
        // word.
        purpose = uppercasingFirst(trimmedOfWhiteSpace(removingAll(purpose, patterns().discussionPrefix)));
    }
    QString result = party.isEmpty() ? purpose : purpose.isEmpty() ? party : party + QStringLiteral(": ") + purpose;
    const QStringList words = result.split(patterns().whiteSpaceRun, Qt::SkipEmptyParts);
    // The party's words count towards the eight as well.
    if (words.size() >= 9)
        result = words.mid(0, 8).join(u' ');
    return result;
}

QString normalizedTask(const QString& line, const QStringList& participants)
{
    const QRegularExpressionMatch checkbox = patterns().checkbox.match(line);
    if (!checkbox.hasMatch())
        return line;
    QString rest = removingAll(line.mid(checkbox.capturedEnd()), patterns().placeholderDate);
    const QString open = QStringLiteral("- [ ] ");
    // An existing mention is trusted as the owner; only its colon goes, so "@Anna: call Bob"
    // becomes "@Anna call Bob".
    if (rest.startsWith(u'@'))
        return open + rest.replace(patterns().mentionColon, QStringLiteral("\\1 "));

    QStringList byLength = participants;
    // Longest name first: with "Anna" ahead of "Anna Berg", the line "Anna Berg: call" would
    // become "@Anna Berg: call", with the surname inside the action.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : byLength) {
        if (name.isEmpty())
            continue;
        const QString firstWord = name.section(u' ', 0, 0);
        // A first name is enough and is written out in full: for participant "Anna Berg", "Anna
        // will call Bob" gives "- [ ] @Anna Berg call Bob".
        for (const QString& candidate : {name, firstWord}) {
            if (candidate.isEmpty())
                continue;
            for (const QString& separator : kOwnerSeparators) {
                const QString prefix = candidate + separator;
                if (rest.startsWith(prefix)) {
                    const QString action = removingAll(rest.mid(prefix.size()), patterns().taskVerb);
                    return open + u'@' + name + u' ' + action;
                }
            }
        }
    }
    // Covers owners missing from the participants: "Carla: send notes" gives "@Carla send notes".
    const QRegularExpressionMatch owner = patterns().ownerPrefix.match(rest);
    if (owner.hasMatch()) {
        const QString action = removingAll(rest.mid(owner.capturedEnd()), patterns().taskVerb);
        return open + u'@' + owner.captured(1) + u' ' + action;
    }
    return open + rest;
}

QString polishedNotes(const QString& body, const QStringList& participants)
{
    QStringList lines = body.split(u'\n');
    const auto titleLine = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& line) { return !trimmedOfWhiteSpace(line).isEmpty(); });
    if (titleLine != lines.end() && titleLine->startsWith(QLatin1String("# "))) {
        // The prefix is removed before normalizing, which would otherwise take "Meeting notes" in
        // "Meeting notes: Budget" for the party.
        const QString title = normalizedTitle(removingAll(titleLine->mid(2), patterns().titlePrefix));
        QStringList headings;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("## ")))
                headings << line.mid(3).toLower().trimmed();
        }
        const QString lower = title.toLower();
        const bool isGeneric = kGenericTitles.contains(trimmedOfPunctuationAndSpace(lower));
        const bool repeatsHeading = headings.contains(lower.trimmed());
        const bool isPlaceholder = title.contains(u'<') && title.contains(u'>');
        // Erasing invalidates titleLine, so it must not be used after this branch.
        if (isGeneric || repeatsHeading || isPlaceholder || title.isEmpty())
            lines.erase(titleLine);
        else
            *titleLine = QStringLiteral("# ") + title;
    }

    QStringList kept;
    for (const QString& line : std::as_const(lines)) {
        if (patterns().placeholderLine.match(line).hasMatch())
            continue;
        const QString unlabelled = removingAll(line, patterns().overviewLabel);
        // The size test tells a line that held only a label, which goes, from one that was blank
        // already, which stays as a paragraph break.
        if (unlabelled.size() != line.size() && trimmedOfWhiteSpace(unlabelled).isEmpty())
            continue;
        kept << normalizedTask(unlabelled, participants);
    }
    return kept.join(u'\n');
}

QString removingRepeatedLines(const QString& text)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Shorter lines may repeat for good reason, such as blank lines or "- Ship it" with its
        // nine characters. Copies need not be adjacent, and indentation is ignored when comparing.
        if (characterCount(trimmed) >= 12) {
            if (seen.contains(trimmed))
                continue;
            seen.insert(trimmed);
        }
        kept << line;
    }
    return kept.join(u'\n');
}

QString removingEmptySections(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    QStringList kept;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        if (line.startsWith(QLatin1String("## "))) {
            bool hasContent = false;
            // The search ends at the next line starting with "#", whatever its level.
            for (qsizetype next = index + 1; next < lines.size() && !lines.at(next).startsWith(u'#'); ++next) {
                if (!trimmedOfWhiteSpace(lines.at(next)).isEmpty()) {
                    hasContent = true;
                    break;
                }
            }
            if (!hasContent)
                continue;
        }
        kept << line;
    }
    // Dropped headings leave their blank lines behind, so runs are collapsed only after the loop.
    return trimmedOfLineBreaks(kept.join(u'\n').replace(patterns().lineBreakRun, QStringLiteral("\n\n")));
}

} // namespace velm::MeetingSummaryCleanup
