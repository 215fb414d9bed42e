#pragma once

#include <QString>

namespace velm {

/// Turns Markdown (GitHub flavour: tables, strikethrough, task lists) into
/// the small, flat HTML fragment the HTML view shows: no attributes except on
/// links, code blocks and the table wrapper, no indentation, and no raw HTML
/// from the source (raw HTML, comments and images come out as text or not at
/// all). A pure function of the text and `lineBreaks`; any thread.
struct HTMLConverter {
    /// A line with more cells than this makes the text's tables plain text:
    /// the parser's table rows cost time that grows with the square of
    /// their cells.
    static constexpr int kMostTableColumns = 64;

    /// Writes "<br>" before a heading that follows other output.
    bool lineBreaks = false;

    /// Never fails; the empty text gives the empty fragment. Linear in the
    /// size of the text (the tree is walked without recursion; tables are
    /// read only when no line has more than kMostTableColumns cells).
    QString convert(const QString& markdown) const;
};

} // namespace velm
