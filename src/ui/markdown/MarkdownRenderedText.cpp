#include "ui/markdown/MarkdownRenderedText.h"

#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/MarkdownFormatKeys.h"
#include "ui/markdown/MarkdownTextFormats.h"

#include "velmomarkdown/EditorFonts.h"

#include "velmomarkdown/PlainText.h"
#include "velmomarkdown/TableParser.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <utility>

namespace velm {

namespace {

/// Syntax the styler hides: see-through, or set too small to take room.
bool isHidden(const QTextCharFormat& format)
{
    // Without a foreground of its own the text takes the default colour, so only a brush that is
    // set can hide it.
    const QBrush foreground = format.foreground();
    if (foreground.style() != Qt::NoBrush && foreground.color().alpha() == 0)
        return true;
    // The size counts only where the format sets one; otherwise font() would answer with a default
    // that says nothing about this text.
    return format.hasProperty(QTextFormat::FontPointSize) || format.hasProperty(QTextFormat::FontPixelSize)
               ? velmomarkdown::EditorFonts::points(format.font()) < MarkdownTextFormats::kZeroWidthFontPoints
               : false;
}

/// A table's cells as they read, the header row first.
std::vector<QStringList> tableRows(const velmomarkdown::ParsedTable& table)
{
    const auto row = [](const QStringList& cells) {
        QStringList shown;
        for (const QString& cell : cells)
            shown << velmomarkdown::PlainText::inlineText(cell);
        return shown;
    };
    std::vector<QStringList> rows{row(table.header)};
    for (const QStringList& cells : table.rows)
        rows.push_back(row(cells));
    return rows;
}

/// What a picture drawn in place of hidden source shows: a table's cells
/// (tab between cells, a line per row) or a formula as written.
QString pictureText(const QString& source, std::optional<std::vector<QStringList>>& tableRowsOut)
{
    // Whatever parses as a table is one, and only then is `tableRowsOut` set; flushPicture() tells
    // the two cases apart by it. A header a, b over a row 1, 2 reads "a\tb\n1\t2".
    if (const auto table = velmomarkdown::TableParser::parseTable(source)) {
        tableRowsOut = tableRows(*table);
        QStringList lines;
        for (const QStringList& cells : *tableRowsOut)
            lines << cells.join(QLatin1Char('\t'));
        return lines.join(QLatin1Char('\n'));
    }
    return velmomarkdown::PlainText::inlineText(source.trimmed());
}

/// Collects the segments as the document is walked.
class Builder {
public:
    Builder(QString& text, std::vector<MarkdownRenderedText::Segment>& segments,
            std::vector<MarkdownRenderedText::Table>& tables)
        : m_text(text), m_segments(segments), m_tables(tables)
    {
    }

    // Adds text that matches the document character for character. It extends the last segment
    // when it follows on in both: "ab" at 10 and "cd" at 12 share one of length 4, but with a
    // hidden "**" between them "cd" starts at 14 and gets its own.
    void literal(int position, const QString& shown)
    {
        flushPicture();
        if (shown.isEmpty())
            return;
        auto& last = m_segments;
        if (!last.empty() && last.back().literal &&
            last.back().documentStart + last.back().documentLength == position &&
            last.back().textStart + last.back().textLength == int(m_text.size())) {
            last.back().textLength += int(shown.size());
            last.back().documentLength += int(shown.size());
        } else {
            last.push_back({int(m_text.size()), int(shown.size()), position, int(shown.size()), true});
        }
        m_text += shown;
    }

    // Adds text shown in place of `length` document characters. The two lengths may differ, so
    // only the ends of such a segment can be mapped.
    void standIn(int position, int length, const QString& shown)
    {
        flushPicture();
        m_segments.push_back({int(m_text.size()), int(shown.size()), position, length, false});
        m_text += shown;
    }

    /// Hidden source; `picture` where a picture is drawn in its place.
    void hidden(int position, const QString& source, bool picture)
    {
        // A picture may be marked on a later piece of the hidden run, so it takes over the run
        // from its start: after a hidden "$$" at 10, a marked "x" at 12 gives a picture from 10
        // with the source "$$x". The run is copied before this piece is appended, or the piece
        // would be in it twice.
        if (picture && !m_picture) {
            m_picture = true;
            m_pictureStart = m_runStart.value_or(position);
            m_pictureSource = m_runSource;
        }
        if (m_picture)
            m_pendingBreak.reset(); // the picture goes on past the paragraph's end
        if (!m_runStart)
            m_runStart = position;
        m_runSource += source;
        if (m_picture)
            m_pictureSource += source;
        m_runEnd = position + int(source.size());
    }

    /// The end of a paragraph: a picture's source may go on past it.
    void paragraphEnd(int position)
    {
        if (m_picture && m_pendingBreak) {
            // An empty paragraph after the picture: the picture ended before it.
            flushPicture();
            literal(position, QStringLiteral("\n"));
            return;
        }
        if (m_picture) {
            // Whether the picture ends here is known only from what follows. The break joins the
            // source for now, and its position is kept so that it can be given back as a line
            // break of its own.
            m_pictureSource += QLatin1Char('\n');
            m_runEnd = position + 1;
            m_pendingBreak = position;
            return;
        }
        // Without a picture the hidden run ends with its paragraph, so that a later picture does
        // not take in syntax from this one.
        endRun();
        literal(position, QStringLiteral("\n"));
    }

    // Must be called after the walk: a picture at the very end has no later text to write it out.
    void finish() { flushPicture(); }

private:
    void endRun()
    {
        m_runStart.reset();
        m_runSource.clear();
    }

    void flushPicture()
    {
        if (!m_picture) {
            endRun();
            return;
        }
        // Cleared before anything is written, because literal() below calls this method again and
        // must find no picture.
        m_picture = false;
        QString source = m_pictureSource;
        while (source.endsWith(QLatin1Char('\n')))
            source.chop(1);
        // A break still pending lies outside the picture: with source from 10 to 15 and the break
        // at 15, the run's end is 16 but the segment stops at 15, and the break follows as literal
        // text.
        const int end = m_pendingBreak ? *m_pendingBreak : m_runEnd;
        std::optional<std::vector<QStringList>> rows;
        const QString shown = pictureText(source, rows);
        // The range is taken from the text's size before `shown` is appended, so this must stay
        // ahead of the append.
        if (rows)
            m_tables.push_back({int(m_text.size()), int(m_text.size() + shown.size()), m_pictureStart, end,
                                std::move(*rows)});
        m_segments.push_back({int(m_text.size()), int(shown.size()), m_pictureStart, end - m_pictureStart, false});
        m_text += shown;
        m_pictureSource.clear();
        endRun();
        if (const auto breakAt = std::exchange(m_pendingBreak, std::nullopt))
            literal(*breakAt, QStringLiteral("\n"));
    }

    QString& m_text;
    std::vector<MarkdownRenderedText::Segment>& m_segments;
    std::vector<MarkdownRenderedText::Table>& m_tables;
    // Where the hidden text since the last shown text or plain paragraph end began; empty outside
    // such a run.
    std::optional<int> m_runStart;
    QString m_runSource;
    int m_runEnd = 0;
    bool m_picture = false;
    int m_pictureStart = 0;
    QString m_pictureSource;
    // The paragraph end met last while a picture was open; dropped when more hidden source
    // follows, written as a line break otherwise.
    std::optional<int> m_pendingBreak;
};

} // namespace

// With a cap of 400, position 1000 reads from 800 to 1200, and position 100 from 0 to 400. The
// window counts document characters, hidden ones included, so the text can come out shorter than
// the cap.
MarkdownRenderedText MarkdownRenderedText::build(const QTextDocument& document, int position, int cap)
{
    MarkdownRenderedText rendered;
    // Half the room before the position, from a paragraph's start, or for
    // one long paragraph from a piece of it.
    const int windowStart = std::max(0, position - cap / 2);
    const int windowEnd = windowStart + cap;
    QTextBlock block = document.findBlock(windowStart);
    if (!block.isValid())
        block = document.begin();
    // Stands for "nothing read yet" until the first fragment or empty paragraph sets it.
    rendered.m_documentStart = -1;
    Builder builder(rendered.m_text, rendered.m_segments, rendered.m_tables);
    std::optional<Link> openLink;
    const auto closeLink = [&] {
        if (openLink)
            rendered.m_links.push_back(*std::exchange(openLink, std::nullopt));
    };
    bool cut = false;
    for (; block.isValid() && !cut; block = block.next()) {
        // Whole paragraphs where they fit; the position's own always.
        if (int(rendered.m_text.size()) >= cap && block.position() > position)
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            int start = fragment.position();
            const int fragmentEnd = start + fragment.length();
            if (fragmentEnd < windowStart)
                continue;
            if (start >= windowEnd) {
                cut = true;
                break;
            }
            const QTextCharFormat format = fragment.charFormat();
            // The join is replaced one character for one, so offsets in `source` still match the
            // document.
            QString source = fragment.text();
            // A joined line ends where a paragraph would.
            source.replace(JoinedLines::kJoin, u'\n');
            if (!isHidden(format) && (start < windowStart || fragmentEnd > windowEnd)) {
                // A long paragraph is read in part.
                const int from = std::max(start, windowStart);
                const int to = std::min(fragmentEnd, windowEnd);
                source = source.mid(from - start, to - from);
                start = from;
                cut = fragmentEnd > windowEnd;
            }
            if (rendered.m_documentStart < 0)
                rendered.m_documentStart = start;
            if (isHidden(format)) {
                // Hidden syntax ends the link, so one with bold marks inside its text is listed as
                // several links with the same target.
                closeLink();
                if (const auto checked = MarkdownFormat::boolValue(format, MarkdownProperty::taskCheckbox)) {
                    // One task per paragraph, even if its checkbox comes in several fragments. Its
                    // text end stays -1 until the paragraph has been read.
                    if (rendered.m_tasks.empty() || rendered.m_tasks.back().lineStart != block.position())
                        rendered.m_tasks.push_back(
                            {int(rendered.m_text.size()), -1, block.position(), start, *checked});
                    builder.standIn(start, int(source.size()), *checked ? QStringLiteral("☑") : QStringLiteral("☐"));
                } else if (MarkdownFormat::boolValue(format, MarkdownProperty::bulletListMarker).value_or(false))
                    builder.standIn(start, int(source.size()), QStringLiteral("•"));
                else
                    builder.hidden(start, source, format.hasProperty(int(MarkdownProperty::latexRenderedImage)));
                continue;
            }
            const int textStart = int(rendered.m_text.size());
            builder.literal(start, source);
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                // A link whose text changes format comes in several fragments; those that touch
                // and share a target are joined, so "ab" at 5 and "cd" at 7 make one link from 5
                // to 9.
                if (openLink && openLink->target == format.anchorHref() && openLink->documentEnd == start) {
                    openLink->textEnd = int(rendered.m_text.size());
                    openLink->documentEnd = start + int(source.size());
                } else {
                    closeLink();
                    openLink = Link{textStart, int(rendered.m_text.size()), start, start + int(source.size()),
                                    format.anchorHref()};
                }
            } else {
                closeLink();
            }
            if (cut)
                break;
        }
        // Reached after a cut as well, so no link stays open and no task keeps its -1.
        closeLink();
        if (!rendered.m_tasks.empty() && rendered.m_tasks.back().textEnd < 0)
            rendered.m_tasks.back().textEnd = int(rendered.m_text.size());
        if (rendered.m_documentStart < 0)
            rendered.m_documentStart = block.position();
        if (cut) {
            // The window ends where its text does.
            rendered.m_documentEnd = rendered.m_segments.empty() ? rendered.m_documentStart
                                                                 : rendered.m_segments.back().documentStart +
                                                                       rendered.m_segments.back().documentLength;
            break;
        }
        // A block's length counts its separator: "abc" at 0 has length 4, and its end is 3. The
        // last block adds no line break.
        const int end = block.position() + block.length() - 1;
        rendered.m_documentEnd = end;
        if (block.next().isValid())
            builder.paragraphEnd(end);
    }
    builder.finish();
    if (rendered.m_documentStart < 0)
        rendered.m_documentStart = 0;
    rendered.m_documentEnd = std::max(rendered.m_documentEnd, rendered.m_documentStart);
    return rendered;
}

// Hidden syntax maps to the shown text after it. For "**ab**" at 0, positions 1 and 2 both give 0,
// and 3 gives 1; a position past the last segment gives the text's size.
int MarkdownRenderedText::textOffset(int position) const
{
    // The first segment that ends after the position.
    const auto it = std::lower_bound(m_segments.begin(), m_segments.end(), position,
                                     [](const Segment& s, int p) { return s.documentStart + s.documentLength <= p; });
    if (it == m_segments.end())
        return int(m_text.size());
    if (position < it->documentStart)
        return it->textStart; // hidden syntax before it
    if (it->literal)
        return it->textStart + (position - it->documentStart);
    return position == it->documentStart ? it->textStart : it->textStart + it->textLength;
}

// Takes the last segment that starts at or before the offset, so where two meet the later one
// answers. Offsets outside the text are clamped to its ends. This does not undo textOffset()
// within hidden syntax: in "**ab**", position 1 gives offset 0, which leads back to 2.
int MarkdownRenderedText::documentPosition(int offset) const
{
    if (m_segments.empty())
        return m_documentStart;
    const auto it = std::upper_bound(m_segments.begin(), m_segments.end(), offset,
                                     [](int o, const Segment& s) { return o < s.textStart; });
    const Segment& segment = it == m_segments.begin() ? *it : *std::prev(it);
    const int within = std::clamp(offset - segment.textStart, 0, segment.textLength);
    if (segment.literal)
        return segment.documentStart + within;
    return within == 0 ? segment.documentStart : segment.documentStart + segment.documentLength;
}

} // namespace velm
