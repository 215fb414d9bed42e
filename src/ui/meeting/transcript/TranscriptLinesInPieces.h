#pragma once

#include "ui/meeting/transcript/TranscriptLineModel.h"
#include "ui/meeting/transcript/TranscriptRowLayout.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace velm {

/// Opens a long transcript in review without holding the GUI thread for it:
/// its lines are made a piece per turn of the event loop, with the rows'
/// places when every line shows, and the input is handed on with them once
/// all are made. Until then the list shows what it showed. Main thread only.
class TranscriptLinesInPieces {
public:
    /// Transcripts of this many blocks or more open in pieces.
    static constexpr size_t kFromBlocks = 100'000;
    /// Blocks whose lines are made in one turn.
    static constexpr size_t kPieceBlocks = 65'536;

    using Ready = std::function<void(TranscriptViewInput, TranscriptLineModel::PreparedLines,
                                     std::optional<TranscriptRowLayout::PreparedRows>)>;
    /// The rows are placed as `layout` would place them at the width
    /// `width` gives when an opening starts.
    TranscriptLinesInPieces(const TranscriptRowLayout& layout, std::function<int()> width, Ready ready);

    /// Whether `input` opens in pieces over the list showing `shown`: a long
    /// transcript in review that is not the one shown (an input with as many
    /// blocks as the shown one goes straight on).
    static bool wanted(const TranscriptViewInput& input, const TranscriptViewInput& shown);
    void start(TranscriptViewInput input);
    /// Drops the input being opened.
    void cancel();
    bool isRunning() const { return m_input.has_value(); }
    /// The input being opened, for changes that come while it opens.
    TranscriptViewInput* pendingInput() { return m_input ? &*m_input : nullptr; }

private:
    void makePiece();

    const TranscriptRowLayout& m_layout;
    std::function<int()> m_width;
    Ready m_ready;
    QTimer m_timer;
    std::optional<TranscriptViewInput> m_input;
    std::optional<TranscriptLineModel::PreparedLines> m_lines;
    std::optional<TranscriptRowLayout::PreparedRows> m_rows;
};

} // namespace velm
