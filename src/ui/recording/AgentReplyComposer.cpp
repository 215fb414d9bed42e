/*
 * Keeps the composer's text and the port's draft in step, and turns the submit key into a stored
 * answer, a step to the next question or a send request. Typing comes in through userEdited, and
 * draft changes made elsewhere through followExternalDraftChange; both compare with
 * m_editedMessage first, which stops a change from echoing back and forth. While inline dictation
 * is active, user edits and navigation keys re-anchor it. The port and the dictation are held by
 * reference and must outlive this object; the engine may be null, and re-anchoring and stopping
 * are then skipped.
 */
#include "ui/recording/AgentReplyComposer.h"

#include "ui/recording/AgentComposerPort.h"
#include "ui/recording/AgentInlineDictation.h"
#include "ui/recording/AgentReplyRules.h"
#include "util/Logger.h"

#include <QStringList>

#include <algorithm>

namespace velm {

namespace {

// The answers and the draft are the user's and the agent's words: the log
// holds only how many there are and how long they are.
QString describeAnswers(const QMap<int, QSet<QString>>& answers)
{
    QStringList items;
    for (auto it = answers.begin(); it != answers.end(); ++it)
        items << QStringLiteral("%1: %2 answer(s)").arg(it.key()).arg(it.value().size());
    return u'{' + items.join(QStringLiteral(", ")) + u'}';
}

} // namespace

AgentReplyComposer::AgentReplyComposer(AgentComposerPort& agent, AgentInlineDictation& dictation,
                                       RealtimeStreamControl* engine, QObject* parent)
    : QObject(parent), m_agent(agent), m_dictation(dictation), m_engine(engine)
{
}

QString AgentReplyComposer::placeholderText() const
{
    return composerPlaceholder(currentQuestion(m_agent.elicitation(), m_agent.elicitationQuestionIndex()),
                               m_agent.hasPermission());
}

void AgentReplyComposer::showText(const QString& text, qsizetype caret)
{
    // Stored before the signal, so that a userEdited call caused by it with the same text returns
    // at once.
    m_editedMessage = text;
    emit editedMessageChanged(text, std::clamp<qsizetype>(caret, 0, text.size()));
}

void AgentReplyComposer::appear()
{
    const QString draft = m_agent.pendingMessage();
    if (draft != m_editedMessage)
        showText(draft, draft.size());
    // Emitted after the text, so the end is that of the current draft. Reading the flag also uses
    // it up, so a later appear gets false unless focus is asked for again.
    emit focusAtEndRequested(m_agent.takeAutoFocusInputOnAppear());
}

void AgentReplyComposer::userEdited(const QString& text, std::optional<qsizetype> caret)
{
    if (text == m_editedMessage)
        return;
    m_editedMessage = text;
    if (m_agent.inlineDictationActive()) {
        // The dictation's own write coming back through the field. Taking it for an edit would
        // re-anchor and restart the stream on every update.
        if (text == m_dictation.lastWrittenFullText())
            return;
        const qsizetype position = draftSplitPosition(text, caret);
        logDebug(QStringLiteral("[InlineDict] onChange(editedMessage) — external edit detected, reanchoring at %1 "
                                "of %2 characters.")
                     .arg(position)
                     .arg(text.size()));
        // Goes before the port update, so that the dictation already holds the new split and full
        // text if the port announces the change.
        if (m_engine)
            m_dictation.reanchor(text, position, *m_engine);
        m_agent.updatePendingMessage(text);
        return;
    }
    m_agent.updatePendingMessage(text);
    // Reached only outside inline dictation; blank text leaves the option focus unchanged.
    if (!isBlankDraft(text))
        m_agent.setOptionFocusIndex(-1);
}

void AgentReplyComposer::navigationKeyMoved(std::optional<qsizetype> caret)
{
    if (!m_agent.inlineDictationActive() || !m_engine)
        return;
    // The dictated words so far become ordinary draft text on either side of the caret. The
    // position isn't compared with the old one, so a key that leaves the caret in place re-anchors
    // as well.
    const QString text = m_agent.pendingMessage();
    const qsizetype position = draftSplitPosition(text, caret);
    logDebug(QStringLiteral("[InlineDict] navigation key, reanchoring at %1").arg(position));
    m_dictation.reanchor(text, position, *m_engine);
}

void AgentReplyComposer::followExternalDraftChange()
{
    const QString draft = m_agent.pendingMessage();
    if (draft == m_editedMessage)
        return;
    // During dictation the caret follows the spoken words, not the end of the draft: with prefix
    // "Hi ", dictated "there" and suffix " Bob" it goes to 8, not 12.
    const qsizetype caret = m_agent.inlineDictationActive() ? m_dictation.insertionEnd() : draft.size();
    showText(draft, caret);
}

void AgentReplyComposer::submitOrAdvance(bool recording)
{
    if (m_agent.inlineDictationActive() && recording) {
        logMessage("submitOrAdvance: stopping active recording before send");
        // Commits the words still being animated before the recording stops, so that they are part
        // of what is submitted.
        m_dictation.finalize(m_agent);
        // finalize writes to the port, while the steps below read m_editedMessage, so the draft
        // has to be taken over here.
        const QString draft = m_agent.pendingMessage();
        if (draft != m_editedMessage)
            showText(draft, m_dictation.insertionEnd());
        if (m_engine)
            m_engine->stopRecording();
    }
    const std::optional<ElicitationData> elicitation = m_agent.elicitation();
    if (elicitation) {
        const int index = m_agent.elicitationQuestionIndex();
        const QString text = trimmedDraft(m_editedMessage);
        logMessage(QStringLiteral("submitOrAdvance: idx=%1, text of %2 characters").arg(index).arg(text.size()));
        // Text that resolves to option labels is stored as those labels, and any other text as a
        // single answer. Without text, the selections already made for this question stand, and
        // with none of those the submit ends here.
        const std::optional<QStringList> labels = resolveOptionLabels(currentQuestion(elicitation, index), text);
        if (labels) {
            logMessage(QStringLiteral("submitOrAdvance: resolved to %1 option label(s)").arg(labels->size()));
            m_agent.setElicitationAnswers(index, QSet<QString>(labels->begin(), labels->end()));
        } else if (text.isEmpty()) {
            const QSet<QString> existing = m_agent.elicitationAnswers().value(index);
            if (existing.isEmpty()) {
                logMessage("submitOrAdvance: nothing entered, returning");
                return;
            }
            logMessage(QStringLiteral("submitOrAdvance: using %1 existing selection(s)").arg(existing.size()));
        } else {
            logMessage("submitOrAdvance: freeform text answer");
            m_agent.setElicitationAnswers(index, {text});
        }
        logMessage(QStringLiteral("submitOrAdvance: elicitationAnswers after save = %1")
                       .arg(describeAnswers(m_agent.elicitationAnswers())));
        // The field is emptied before the port, so a change announced by the port finds both texts
        // equal and isn't shown twice.
        showText(QString(), 0);
        m_agent.setPendingMessage(QString());
        // Read again because the port calls above may have changed the question set. With three
        // questions, index 1 advances to 2, while index 2 fails 3 < 3 and goes on to send.
        const std::optional<ElicitationData> still = m_agent.elicitation();
        if (still && index + 1 < still->questions.size()) {
            logMessage(QStringLiteral("submitOrAdvance: advancing to question %1").arg(index + 1));
            m_agent.setElicitationQuestionIndex(index + 1);
            m_agent.setSelectedOptions({});
            return;
        }
        logMessage("submitOrAdvance: last question, sending all answers");
    } else {
        // A recording stopped above can still end here, if it left the draft blank.
        if (isBlankDraft(m_editedMessage)) {
            logMessage("submitOrAdvance: empty message, ignoring");
            return;
        }
        logMessage("submitOrAdvance: no elicitation, sending normally");
    }
    // In the question case the answers are in the port and the draft is already empty; otherwise
    // the draft is still in place for the receiver.
    emit sendRequested();
}

} // namespace velm
