#include "ui/meeting/transcript/TranscriptLinesInPieces.h"

namespace velm {

TranscriptLinesInPieces::TranscriptLinesInPieces(Ready ready) : m_ready(std::move(ready))
{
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
    m_timer.start();
}

void TranscriptLinesInPieces::cancel()
{
    m_timer.stop();
    m_lines.reset();
    m_input.reset();
}

void TranscriptLinesInPieces::makePiece()
{
    if (!m_input || !m_lines) {
        m_timer.stop();
        return;
    }
    if (!m_lines->makeMore(*m_input, kPieceBlocks))
        return;
    m_timer.stop();
    TranscriptViewInput input = std::move(*m_input);
    TranscriptLineModel::PreparedLines lines = std::move(*m_lines);
    m_input.reset();
    m_lines.reset();
    m_ready(std::move(input), std::move(lines));
}

} // namespace velm
