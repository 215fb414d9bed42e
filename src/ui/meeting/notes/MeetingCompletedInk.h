#pragma once

#include <QColor>

class QTextBlock;
class QTextDocument;

namespace velm {

/// Draws every struck-through run of the notes (done tasks, ~~struck~~ text)
/// in one muted ink. Display-only: the colour goes into the blocks' layout
/// formats, so the document and its undo stack are untouched. Fully
/// transparent letters (hidden markers) stay invisible, and runs already in
/// the ink are left alone.
class MeetingCompletedInk {
public:
    /// Every block of `document`.
    static void apply(QTextDocument& document, const QColor& ink);
    /// The blocks touching [position, position + length).
    static void apply(QTextDocument& document, int position, int length, const QColor& ink);
    static void applyToBlock(const QTextBlock& block, const QColor& ink);
    /// Whether `block` holds struck-through text: a block without any holds
    /// no ink, unless an edit struck it out of it (which inks it again).
    static bool holdsStruckText(const QTextBlock& block);
};

} // namespace velm
