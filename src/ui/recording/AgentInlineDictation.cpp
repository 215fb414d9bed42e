#include "ui/recording/AgentInlineDictation.h"

#include "ui/recording/AgentComposerPort.h"
#include "ui/recording/AgentReplyRules.h"
#include "util/Logger.h"

namespace velm {

namespace {

QString inlineTail(const QString& text, qsizetype count)
{
    return text.size() <= count ? text : text.right(count);
}

QString inlineHead(const QString& text, qsizetype count)
{
    return text.size() <= count ? text : text.left(count);
}

} // namespace

AgentInlineDictation::AgentInlineDictation(RealtimeTextAnimationHandler& animation, DelayScheduler& scheduler)
    : m_animation(animation), m_scheduler(scheduler)
{
}

AgentInlineDictation::~AgentInlineDictation()
{
    if (m_reanchorRestart)
        m_reanchorRestart->cancel();
}

qsizetype AgentInlineDictation::split(const QString& text, std::optional<qsizetype> cursor)
{
    const qsizetype position = draftSplitPosition(text, cursor);
    m_prefixText = text.left(position);
    m_suffixText = text.mid(position);
    return position;
}

void AgentInlineDictation::start(AgentComposerPort& agent, RealtimeTextAnimationHandler::Formatter formatter,
                                 std::optional<qsizetype> cursor)
{
    const qsizetype position = split(agent.pendingMessage(), cursor);
    logDebug("[InlineDict] start — cursor:", position, "prefix:", inlineTail(m_prefixText, 20),
             "suffix:", inlineHead(m_suffixText, 20));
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
    logDebug("[InlineDict] startCursorTracking — cursor:", position, "prefix:", inlineTail(m_prefixText, 20),
             "suffix:", inlineHead(m_suffixText, 20));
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
    m_lastWrittenRealtimeText = realtime;
    m_lastWrittenFullText = m_prefixText + realtime + m_suffixText;
    agent.setPendingMessage(m_lastWrittenFullText);
}

void AgentInlineDictation::handleUpdate(const QString& confirmedText, const QString& hypothesisText,
                                        AgentComposerPort& agent)
{
    logDebug(QStringLiteral("[InlineDict] handleUpdate — confirmed(%1):").arg(confirmedText.size()),
             inlineTail(confirmedText, 30), "hypothesis:", inlineTail(hypothesisText, 30));
    if (confirmedText.isEmpty() && hypothesisText.isEmpty()) {
        m_voidedText.clear();
        m_lastComposedText.clear();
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
    m_voidedText.clear();
    m_lastComposedText = composed;
    const RealtimeAnimationResult result = m_animation.processComposed(composed);
    if (!result.changed)
        return;
    const QString realtime = result.stableText + result.animatingText;
    if (realtime == m_lastWrittenRealtimeText)
        return;
    logDebug("[InlineDict] handleUpdate — writing: prefix:", inlineTail(m_prefixText, 20),
             "+ realtime:", inlineTail(realtime, 30), "+ suffix:", inlineHead(m_suffixText, 20));
    write(agent, realtime);
}

void AgentInlineDictation::reanchor(const QString& text, std::optional<qsizetype> cursor, RealtimeStreamControl& engine)
{
    const qsizetype position = split(text, cursor);
    m_lastWrittenFullText = text;
    engine.clearRealtimeAccumulatedState();
    if (!m_lastComposedText.isEmpty())
        m_voidedText = m_lastComposedText;
    m_lastComposedText.clear();
    m_animation.clear();
    m_lastWrittenRealtimeText.clear();
    logDebug("[InlineDict] reanchor — cursor:", position, "prefix:", inlineTail(m_prefixText, 20),
             "suffix:", inlineHead(m_suffixText, 20));
    if (m_reanchorRestart)
        m_reanchorRestart->cancel();
    m_reanchorRestart = m_scheduler.schedule(kReanchorDebounceSeconds, [this, &engine] {
        m_reanchorRestart.reset();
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
    logDebug("[InlineDict] finalize — finalText:", inlineTail(finalText, 40), "prefix:", inlineTail(m_prefixText, 20),
             "suffix:", inlineHead(m_suffixText, 20));
    if (!finalText.isEmpty()) {
        m_lastWrittenFullText = m_prefixText + finalText + m_suffixText;
        logDebug("[InlineDict] finalize — writing fullText:", inlineTail(m_lastWrittenFullText, 60));
        agent.setPendingMessage(m_lastWrittenFullText);
    }
    m_lastWrittenRealtimeText.clear();
    m_voidedText.clear();
    m_lastComposedText.clear();
}

} // namespace velm
