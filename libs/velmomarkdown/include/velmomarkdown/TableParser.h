#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmomarkdown {

enum class TableAlignment : unsigned char { left, center, right };

/// A pipe table brought to one column count (at least 1): header, one
/// alignment per column, body rows. Cells are trimmed and keep their inline
/// Markdown.
struct ParsedTable {
    QStringList header;
    std::vector<TableAlignment> alignments;
    std::vector<QStringList> rows;

    friend bool operator==(const ParsedTable&, const ParsedTable&) = default;
};

/// Lenient parsing of a table token's text: outer pipes are optional and only
/// the colons of the delimiter line are read. Pure; any thread.
namespace TableParser {

std::optional<ParsedTable> parseTable(QStringView text);
QStringList tableCells(QStringView line);
std::vector<TableAlignment> tableAlignments(QStringView line);

template<typename List, typename T>
List normalized(List list, qsizetype count, const T& filler)
{
    while (qsizetype(list.size()) > count) {
        list.pop_back();
    }
    while (qsizetype(list.size()) < count) {
        list.push_back(filler);
    }
    return list;
}

} // namespace TableParser

} // namespace velmomarkdown
