/*
 * Builds the lines of one input in steps driven by a timer. start() replaces an opening under way,
 * each timeout runs makePiece(), and the step that completes the lines passes the input, the lines
 * and the optional row places to the ready callback. The timer runs only from start() until that
 * step or cancel().
 */
#include "ui/meeting/transcript/TranscriptLinesInPieces.h"

namespace velm {

TranscriptLinesInPieces::TranscriptLinesInPieces(const TranscriptRowLayout& layout, std::function<int()> width,
                                                 Ready ready)
    : m_layout(layout), m_width(std::move(width)), m_ready(std::move(ready))
{
    // A zero interval fires once the pending events are handled, so input and painting get their
    // turn between pieces.
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { makePiece(); });
}

bool TranscriptLinesInPieces::wanted(const TranscriptViewInput& input, const TranscriptViewInput& shown)
{
    return input.phase == MeetingPhase::review && !input.isLive && input.segments.size() >= kFromBlocks &&
           (shown.phase != MeetingPhase::review || shown.segments.size() != input.segments.size());
}

void TranscriptLinesInPieces::start(TranscriptViewInput input)
{
    cancel();
    m_input = std::move(input);
    m_lines.emplace(*m_input);
    // A search filters the rows only once the input is taken.
    if (m_lines->showsAll)
        m_rows = m_layout.prepareRows(m_lines->size, m_width());
    m_timer.start();
}

void TranscriptLinesInPieces::cancel()
{
    m_timer.stop();
    m_rows.reset();
    m_lines.reset();
    m_input.reset();
}

void TranscriptLinesInPieces::makePiece()
{
    if (!m_input || !m_lines) {
        m_timer.stop();
        return;
    }
    const bool made = m_lines->makeMore(*m_input, kPieceBlocks);
    if (m_rows)
        m_layout.prepareMoreRows(*m_rows, m_lines->visible, kPieceBlocks);
    if (!made)
        return;
    m_timer.stop();
    // The state moves to locals and the members are reset before the callback runs, so isRunning()
    // is already false there and a start() made from the callback is not wiped afterwards.
    TranscriptViewInput input = std::move(*m_input);
    TranscriptLineModel::PreparedLines lines = std::move(*m_lines);
    std::optional<TranscriptRowLayout::PreparedRows> rows = std::move(m_rows);
    m_input.reset();
    m_lines.reset();
    m_rows.reset();
    m_ready(std::move(input), std::move(lines), std::move(rows));
}

} // namespace velm
