/*
 * Writes streamed dictation into the reply draft, which is always rebuilt as prefix, dictated
 * words and suffix. One of the two start methods splits the draft at the caret; handleUpdate then
 * passes engine text through the shared animation handler and rewrites the middle when the
 * revealed words change. A caret move or user edit goes through reanchor, which splits again and
 * restarts the stream after a delay. finalize commits the words still being animated. The last
 * written text is remembered so that the composer can recognise its echo.
 */
#include "ui/recording/AgentInlineDictation.h"

#include "ui/recording/AgentComposerPort.h"
#include "ui/recording/AgentReplyRules.h"
#include "util/Logger.h"

namespace velm {

namespace {

// Dictated and typed words never reach the log: only their lengths.
QString lengthOf(const QString& text)
{
    return QStringLiteral("(%1 characters)").arg(text.size());
}

} // namespace

AgentInlineDictation::AgentInlineDictation(RealtimeTextAnimationHandler& animation, DelayScheduler& scheduler)
    : m_animation(animation), m_scheduler(scheduler)
{
}

AgentInlineDictation::~AgentInlineDictation()
{
    // The pending callback captures this object, so it must not outlive it.
    if (m_reanchorRestart)
        m_reanchorRestart->cancel();
}

qsizetype AgentInlineDictation::split(const QString& text, std::optional<qsizetype> cursor)
{
    // The two halves joined give `text` again: "ab cd" split at 3 becomes "ab " and "cd".
    const qsizetype position = draftSplitPosition(text, cursor);
    m_prefixText = text.left(position);
    m_suffixText = text.mid(position);
    return position;
}

void AgentInlineDictation::start(AgentComposerPort& agent, RealtimeTextAnimationHandler::Formatter formatter,
                                 std::optional<qsizetype> cursor)
{
    const qsizetype position = split(agent.pendingMessage(), cursor);
    logDebug("[InlineDict] start — cursor:", position, "prefix:", lengthOf(m_prefixText),
             "suffix:", lengthOf(m_suffixText));
    // Keeps the first dictated word off the typed one: "Hi" becomes "Hi ". A blank prefix gets
    // nothing, and only a space counts, so a prefix ending in a line break gets one too.
    if (!isBlankDraft(m_prefixText) && !m_prefixText.endsWith(u' '))
        m_prefixText += u' ';
    m_animation.reset(std::move(formatter));
    m_lastWrittenRealtimeText.clear();
    m_voidedText.clear();
    m_lastComposedText.clear();
    m_didHandleLastRecording = true;
    m_isRealtimeMode = true;
    agent.setInlineDictationActive(true);
    m_lastWrittenFullText = m_prefixText + m_suffixText;
    agent.setPendingMessage(m_lastWrittenFullText);
}

void AgentInlineDictation::startCursorTracking(AgentComposerPort& agent, std::optional<qsizetype> cursor)
{
    const QString text = agent.pendingMessage();
    const qsizetype position = split(text, cursor);
    logDebug("[InlineDict] startCursorTracking — cursor:", position, "prefix:", lengthOf(m_prefixText),
             "suffix:", lengthOf(m_suffixText));
    // Unlike start, this neither writes the draft nor adds a space nor sets the port's active
    // flag.
    m_animation.clear();
    m_lastWrittenRealtimeText.clear();
    m_voidedText.clear();
    m_lastComposedText.clear();
    m_lastWrittenFullText = text;
    m_didHandleLastRecording = false;
    m_isRealtimeMode = false;
}

void AgentInlineDictation::write(AgentComposerPort& agent, const QString& realtime)
{
    // Both remembered values are set before the port is called, because a listener told of the
    // change may compare against them or ask for insertionEnd.
    m_lastWrittenRealtimeText = realtime;
    m_lastWrittenFullText = m_prefixText + realtime + m_suffixText;
    agent.setPendingMessage(m_lastWrittenFullText);
}

void AgentInlineDictation::handleUpdate(const QString& confirmedText, const QString& hypothesisText,
                                        AgentComposerPort& agent)
{
    logDebug(QStringLiteral("[InlineDict] handleUpdate — confirmed(%1):").arg(confirmedText.size()),
             lengthOf(confirmedText), "hypothesis:", lengthOf(hypothesisText));
    if (confirmedText.isEmpty() && hypothesisText.isEmpty()) {
        m_voidedText.clear();
        m_lastComposedText.clear();
        // With nothing streamed yet the draft has no words to take out, so it is left alone.
        if (!m_lastWrittenRealtimeText.isEmpty())
            write(agent, QString());
        return;
    }
    const QString composed = m_animation.compose(confirmedText, hypothesisText);
    // An update sent before the re-anchoring carries the text the engine has
    // since forgotten; written now it would repeat that text at the new place.
    if (!m_voidedText.isEmpty() && composed.startsWith(m_voidedText)) {
        logDebug("[InlineDict] handleUpdate — dropped an update from before the re-anchoring");
        return;
    }
    // The first text that doesn't begin with the voided one ends the dropping. With "send it"
    // voided, "send it now" is dropped, "and" is written, and a later "send it" passes.
    m_voidedText.clear();
    // Stored even if nothing gets written below, since reanchor must void the newest engine text,
    // not just the part revealed so far.
    m_lastComposedText = composed;
    const RealtimeAnimationResult result = m_animation.processComposed(composed);
    if (!result.changed)
        return;
    const QString realtime = result.stableText + result.animatingText;
    // Words may pass from animating to stable while the joined text stays equal; the draft then
    // needs no write.
    if (realtime == m_lastWrittenRealtimeText)
        return;
    logDebug("[InlineDict] handleUpdate — writing: prefix:", lengthOf(m_prefixText),
             "+ realtime:", lengthOf(realtime), "+ suffix:", lengthOf(m_suffixText));
    write(agent, realtime);
}

void AgentInlineDictation::reanchor(const QString& text, std::optional<qsizetype> cursor, RealtimeStreamControl& engine)
{
    const qsizetype position = split(text, cursor);
    m_lastWrittenFullText = text;
    engine.clearRealtimeAccumulatedState();
    // A second re-anchoring before any new update finds this empty and keeps the earlier voided
    // text, which may still arrive.
    if (!m_lastComposedText.isEmpty())
        m_voidedText = m_lastComposedText;
    m_lastComposedText.clear();
    m_animation.clear();
    m_lastWrittenRealtimeText.clear();
    logDebug("[InlineDict] reanchor — cursor:", position, "prefix:", lengthOf(m_prefixText),
             "suffix:", lengthOf(m_suffixText));
    // Each call replaces the waiting restart: moves at 0 and 0.10 s give a single restart at 0.25
    // s. `engine` is held by reference and must live until then.
    if (m_reanchorRestart)
        m_reanchorRestart->cancel();
    m_reanchorRestart = m_scheduler.schedule(kReanchorDebounceSeconds, [this, &engine] {
        m_reanchorRestart.reset();
        // startCursorTracking may have ended streamed mode during the delay.
        if (!m_isRealtimeMode)
            return;
        logDebug("[InlineDict] reanchor — debounced restart firing");
        engine.restartRealtimeStream();
    });
}

void AgentInlineDictation::finalize(AgentComposerPort& agent)
{
    m_animation.commitAnimatingText();
    const QString finalText = m_animation.stableText();
    logDebug("[InlineDict] finalize — finalText:", lengthOf(finalText), "prefix:", lengthOf(m_prefixText),
             "suffix:", lengthOf(m_suffixText));
    // When nothing was recognised the draft stays as it is.
    if (!finalText.isEmpty()) {
        m_lastWrittenFullText = m_prefixText + finalText + m_suffixText;
        logDebug("[InlineDict] finalize — writing fullText:", lengthOf(m_lastWrittenFullText));
        agent.setPendingMessage(m_lastWrittenFullText);
    }
    m_lastWrittenRealtimeText.clear();
    m_voidedText.clear();
    m_lastComposedText.clear();
}

} // namespace velm
