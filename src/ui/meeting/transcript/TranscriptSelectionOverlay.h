#pragma once

class QTextEdit;
class QWidget;

namespace velm {

/// The read-only text laid over a row for selecting and copying: its own
/// glyphs are clear, so the painted row (with its colours) shows through
/// and only the selection is drawn on top.
class TranscriptSelectionOverlay {
public:
    static QTextEdit* create(QWidget* parent);
};

} // namespace velm
