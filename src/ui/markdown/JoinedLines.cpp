#include "ui/markdown/JoinedLines.h"

#include "ui/markdown/SoftParagraphBreaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace velm {

namespace {

constexpr char kHasJoinedLines[] = "velmHasJoinedLines";
// Lines longer than this stay blocks of their own: a joined block stays far
// below the length at which a paragraph is shown in several blocks.
constexpr qsizetype kLongestJoinedLine = 256;

// A line that holds only text the styler gives no paragraph format of its
// own: it starts with a letter and nothing in it reads from right to left.
bool isPlainLine(QStringView line)
{
    if (line.isEmpty() || line.size() > kLongestJoinedLine || !line.front().isLetter())
        return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
            ++i;
        }
        if (c == QChar::ObjectReplacementCharacter || c == SoftParagraphBreaks::kEmptyBreak.unicode() ||
            c == JoinedLines::kJoin.unicode() || c == u'\t' || c == u'\r')
            return false;
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirLRI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirPDI: return false;
        default: break;
        }
    }
    return true;
}

} // namespace

QString JoinedLines::joined(const QString& text, const velmomarkdown::MarkdownTokenList& tokens)
{
    std::vector<int> starts{0};
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        starts.push_back(int(at + 1));
    const int lines = int(starts.size());
    const auto lineOf = [&](int position) {
        return int(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
    };
    // Lines any token touches keep their blocks.
    std::vector<char> marked(std::size_t(lines), 0);
    for (auto it = tokens.begin(), end = tokens.end(); it != end; ++it) {
        const velmomarkdown::TextRange range = it.range();
        const int first = lineOf(std::max(0, range.location));
        const int last = lineOf(std::max(range.location, range.end() - 1));
        for (int line = first; line <= last && line < lines; ++line)
            marked[std::size_t(line)] = 1;
    }
    const auto lineText = [&](int line) {
        const int end = line + 1 < lines ? starts[std::size_t(line + 1)] - 1 : int(text.size());
        return QStringView(text).mid(starts[std::size_t(line)], end - starts[std::size_t(line)]);
    };
    QString result = text;
    bool any = false;
    // A run starts at the text's start or after an empty line, so that no
    // line continues a paragraph of a list, a quote or a heading above it.
    int run = 0;
    bool mayStart = true;
    for (int line = 0; line < lines; ++line) {
        const QStringView current = lineText(line);
        const bool plain = !marked[std::size_t(line)] && isPlainLine(current);
        if (plain && (run > 0 || mayStart)) {
            if (run > 0 && run < kLinesPerBlock) {
                result[starts[std::size_t(line)] - 1] = kJoin;
                any = true;
                ++run;
            } else {
                run = 1;
            }
            continue;
        }
        run = 0;
        mayStart = current.isEmpty();
    }
    return any ? result : text;
}

void JoinedLines::markJoined(QTextDocument& document, bool joined)
{
    document.setProperty(kHasJoinedLines, joined);
}

bool JoinedLines::holdsJoined(const QTextDocument& document)
{
    return document.property(kHasJoinedLines).toBool();
}

void JoinedLines::split(QTextDocument& document, int from, int to)
{
    if (!holdsJoined(document))
        return;
    const int length = document.characterCount();
    std::vector<int> joins;
    QTextBlock block = document.findBlock(std::clamp(from, 0, length - 1));
    const QTextBlock last = document.findBlock(std::clamp(to, 0, length - 1));
    for (; block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = text.indexOf(kJoin); at >= 0; at = text.indexOf(kJoin, at + 1))
            joins.push_back(block.position() + int(at));
        if (block == last)
            break;
    }
    if (joins.empty())
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (auto it = joins.rbegin(); it != joins.rend(); ++it) {
        const QTextBlock joined = document.findBlock(*it);
        // The paragraph break goes in after the separator, then the separator
        // goes: a cursor on either side of it stays on its side.
        cursor.setPosition(*it + 1);
        cursor.insertBlock(joined.blockFormat(), joined.charFormat());
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

void JoinedLines::splitAcross(QTextDocument& document, velmomarkdown::TextRange range)
{
    if (!holdsJoined(document) || range.length <= 0)
        return;
    const int length = document.characterCount();
    const QTextBlock last = document.findBlock(std::clamp(range.end() - 1, 0, length - 1));
    // The end first: splitting it keeps the start's block where it is.
    if (last.position() + last.length() - 1 > range.end())
        split(document, last.position(), last.position());
    const QTextBlock first = document.findBlock(std::clamp(range.location, 0, length - 1));
    if (first.position() < range.location)
        split(document, first.position(), first.position());
}

void JoinedLines::splitAround(QTextDocument& document, int from, int to)
{
    if (!holdsJoined(document))
        return;
    const QTextBlock first = document.findBlock(std::min(from, to));
    const QTextBlock last = document.findBlock(std::max(from, to));
    const QTextBlock before = first.previous().isValid() ? first.previous() : first;
    const QTextBlock after = last.next().isValid() ? last.next() : last;
    if (!before.isValid() || !after.isValid())
        return;
    // Only the ends and their neighbours: a selection over the whole note
    // leaves the blocks inside joined until it is edited.
    split(document, before.position(), first.position() + first.length() - 1);
    const QTextBlock lastNow = document.findBlock(std::max(from, to));
    const QTextBlock afterNow = lastNow.next().isValid() ? lastNow.next() : lastNow;
    split(document, lastNow.position(), afterNow.position() + afterNow.length() - 1);
}

} // namespace velm
