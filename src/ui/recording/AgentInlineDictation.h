#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/recording/RealtimeTextAnimationHandler.h"

#include <QString>

#include <memory>
#include <optional>

namespace velm {

class AgentComposerPort;
class RealtimeStreamControl;

/// Dictation written straight into the agent reply draft at the insertion
/// point: the draft before and after that point, and what it last wrote
/// between them, so that the composer can tell its writes from the user's
/// edits. Positions are UTF-16 offsets into the draft. Main thread only.
class AgentInlineDictation {
public:
    /// Re-anchoring restarts the stream this long after the last one.
    static constexpr double kReanchorDebounceSeconds = 0.15;

    AgentInlineDictation(RealtimeTextAnimationHandler& animation, DelayScheduler& scheduler);
    ~AgentInlineDictation();

    /// Streamed dictation: every update rewrites the draft at once.
    void start(AgentComposerPort& agent, RealtimeTextAnimationHandler::Formatter formatter,
               std::optional<qsizetype> cursor);
    /// A dictation whose final text the companion inserts: only the split.
    void startCursorTracking(AgentComposerPort& agent, std::optional<qsizetype> cursor);
    void handleUpdate(const QString& confirmedText, const QString& hypothesisText, AgentComposerPort& agent);
    /// Splits anew at `cursor` after the user moved it or edited `text`.
    void reanchor(const QString& text, std::optional<qsizetype> cursor, RealtimeStreamControl& engine);
    /// Writes the final revealed text into the draft.
    void finalize(AgentComposerPort& agent);

    const QString& prefixText() const { return m_prefixText; }
    const QString& suffixText() const { return m_suffixText; }
    const QString& lastWrittenRealtimeText() const { return m_lastWrittenRealtimeText; }
    const QString& lastWrittenFullText() const { return m_lastWrittenFullText; }
    bool isRealtimeMode() const { return m_isRealtimeMode; }
    /// Set by a streamed start; the window clears it when the result arrives.
    bool didHandleLastRecording() const { return m_didHandleLastRecording; }
    void setDidHandleLastRecording(bool handled) { m_didHandleLastRecording = handled; }
    /// The draft offset right after the dictated text.
    qsizetype insertionEnd() const { return m_prefixText.size() + m_lastWrittenRealtimeText.size(); }

private:
    qsizetype split(const QString& text, std::optional<qsizetype> cursor);
    void write(AgentComposerPort& agent, const QString& realtime);

    RealtimeTextAnimationHandler& m_animation;
    DelayScheduler& m_scheduler;
    QString m_prefixText;
    QString m_suffixText;
    QString m_lastWrittenRealtimeText;
    QString m_lastWrittenFullText;
    std::shared_ptr<DelayScheduler::Handle> m_reanchorRestart;
    /// The streamed text the engine held before the last re-anchoring; an
    /// update still carrying it was sent before the engine forgot it.
    QString m_voidedText;
    QString m_lastComposedText;
    bool m_didHandleLastRecording = false;
    bool m_isRealtimeMode = false;
};

} // namespace velm
