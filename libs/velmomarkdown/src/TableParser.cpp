/*
 * Splits the source of a pipe table into a header, column alignments and body rows. The first
 * non-blank line is the header, the second gives the alignments through the same cell splitting,
 * and the rest are rows.
 */
#include "velmomarkdown/TableParser.h"

#include "velmomarkdown/Utf16Text.h"

namespace velmomarkdown::TableParser {

QStringList tableCells(QStringView line)
{
    QStringView t = utf16::trimmedWhitespace(line);
    // At most one pipe goes from each end, so "| a | b |" yields "a" and "b" without empty outer
    // cells, and "||" still yields one empty cell.
    if (t.startsWith(u'|')) {
        t = t.sliced(1);
    }
    if (t.endsWith(u'|')) {
        t = t.chopped(1);
    }
    QStringList cells;
    for (QStringView piece : t.split(u'|')) {
        cells.push_back(utf16::trimmedWhitespace(piece).toString());
    }
    return cells;
}

std::vector<TableAlignment> tableAlignments(QStringView line)
{
    std::vector<TableAlignment> alignments;
    for (const QString& cell : tableCells(line)) {
        const QStringView c = utf16::trimmedWhitespace(cell);
        const bool leading = c.startsWith(u':');
        const bool trailing = c.endsWith(u':');
        // ":--:" is centred, "--:" is right, and both ":--" and "---" are left.
        alignments.push_back(trailing && leading ? TableAlignment::center
                             : trailing          ? TableAlignment::right
                                                 : TableAlignment::left);
    }
    return alignments;
}

std::optional<ParsedTable> parseTable(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a newline is collected
    // too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || utf16::isNewline(text[i].unicode())) {
            const QStringView line = text.sliced(start, i - start);
            if (!utf16::trimmedWhitespace(line).isEmpty()) {
                lines.push_back(line);
            }
            start = i + 1;
        }
    }
    if (lines.size() < 2) {
        return std::nullopt;
    }
    const QStringList header = tableCells(lines[0]);
    const std::vector<TableAlignment> alignments = tableAlignments(lines[1]);
    // The header and alignment line settle the width between them: 2 header cells and 3 alignments
    // give 3 columns. Body rows have no say.
    const qsizetype columns = std::max(header.size(), qsizetype(alignments.size()));
    ParsedTable table;
    table.header = normalized(header, columns, QString());
    table.alignments = normalized(alignments, columns, TableAlignment::left);
    for (size_t i = 2; i < lines.size(); ++i) {
        table.rows.push_back(normalized(tableCells(lines[i]), columns, QString()));
    }
    return table;
}

} // namespace velmomarkdown::TableParser
