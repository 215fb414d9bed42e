#pragma once

#include "velmomarkdown/MarkdownTokenList.h"

#include <QString>

class QTextDocument;

namespace velm {

/// Qt keeps one to two hundred bytes for each block of a document: a note
/// of a few hundred thousand short lines cost many times its size. On the
/// lazy layout, runs of plain lines (no markdown of their own, left to
/// right, short) are therefore held as one block of several lines, joined
/// by line separators where the text has line feeds: every position is the
/// position of the same character of the text, and the layout gives a line
/// after a separator the place a block of its own would have. A joined
/// block is split back into one block per line before anything reads or
/// writes it as lines: the caret or a selection end in it, an edit over it,
/// a paragraph format of its own. Thread of the document.
class JoinedLines {
public:
    static constexpr QChar kJoin = QChar(QChar::LineSeparator);
    /// Lines held in one block at most.
    static constexpr int kLinesPerBlock = 48;

    /// `text` with its runs of plain lines joined; `tokens` are its tokens.
    static QString joined(const QString& text, const velmomarkdown::MarkdownTokenList& tokens);
    /// Marks `document` as holding joined lines (set after its text).
    static void markJoined(QTextDocument& document, bool joined);
    static bool holdsJoined(const QTextDocument& document);
    /// Splits every joined block holding a unit of [from, to] into one block
    /// per line. Positions stay; cursors stay where they were in the text.
    static void split(QTextDocument& document, int from, int to);
    /// Splits the blocks of `from` and `to` and their neighbours: what a
    /// caret's moves and edits there read as lines.
    static void splitAround(QTextDocument& document, int from, int to);
    /// Splits the joined blocks that `range` covers in part.
    static void splitAcross(QTextDocument& document, velmomarkdown::TextRange range);
};

} // namespace velm
