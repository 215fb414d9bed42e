// AgentSessionManager: what the reply screen shows of the displayed request,
// when it shows it, and where the focus goes afterwards.
#include "agent/AgentSessionManager.h"

#include "agent/AgentCompanionHost.h"
#include "agent/FocusedTextInput.h"
#include "platform/ApplicationActivation.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace velm {

namespace {

/// A dictation that completed this recently still holds the screen.
constexpr qint64 kJustCompletedMs = 2000;

// Both spellings count as the same request kind. The comparison is exact and case-sensitive, so
// any other spelling falls through to the later branches of applyStatus.
bool asksPermission(const QString& status)
{
    return status == QLatin1String("permission") || status == QLatin1String("permission-needed");
}

} // namespace

// The frontmost source has one change handler, which the accessibility
// manager owns: the application in front is read when a request is shown.
void AgentSessionManager::noteFrontmostChange()
{
    if (!m_dependencies.frontmost)
        return;
    const auto front = m_dependencies.frontmost->frontmostApplication();
    // With this process itself in front, the earlier application and its field stay recorded, so
    // restoreFocus still has somewhere to return to.
    if (!front || front->processIdentifier == qint32(QCoreApplication::applicationPid()))
        return;
    // Application and field are replaced together, so a recorded field belongs to the recorded
    // application. A front application without a text field leaves a null field, not the previous
    // one.
    m_lastExternal = front;
    // Read while that application still has the focus: an application in the
    // background may no longer report its focused field.
    m_lastExternalInput =
        m_dependencies.focusedElements ? focusedTextInput(*m_dependencies.focusedElements, front->processIdentifier) : nullptr;
}

// Runs last in showSession and near the end of handleUpdate, once prompt, summary and status
// describe the new request. Without a host it does nothing.
void AgentSessionManager::presentDisplayedRequest()
{
    if (!m_dependencies.host)
        return;
    m_dependencies.host->setAgentPendingSend(true);
    m_dependencies.host->setShortcutsActive(kNavigationShortcuts, false);
    m_dependencies.host->updateNavigationShortcuts();
}

// The status is reduced to one flag before the delay, so a later change of the displayed request
// cannot alter which sound is played. Anything but "error" gets the ordinary sound.
void AgentSessionManager::playUpdateSound(const QString& status)
{
    if (!m_dependencies.host)
        return;
    const bool isError = status == QLatin1String("error");
    QPointer<AgentSessionManager> self(this);
    QTimer::singleShot(m_dependencies.updateSoundDelayMs, this, [self, isError] {
        // The timer fires after updateSoundDelayMs, so the host is checked again at that moment.
        if (self && self->m_dependencies.host)
            self->m_dependencies.host->playUpdateSound(isError);
    });
}

// A request that arrives while the user dictates, or right after, would take
// the screen from the dictation's result: it waits until the dictation is over.
bool AgentSessionManager::deferForDictation(const QString& requestId)
{
    // Without a host there is no dictation to wait for, and the request is shown at once.
    if (!m_dependencies.host)
        return false;
    const bool active = m_dependencies.host->isDictationActive();
    const QDateTime completed = m_dependencies.host->lastCompletionTime();
    // A completion 1500 ms ago still holds the request back; one exactly 2000 ms ago does not. An
    // invalid time means there is no completion to wait for.
    const bool justCompleted =
        !active && completed.isValid() && completed.msecsTo(QDateTime::currentDateTimeUtc()) < kJustCompletedMs;
    if (!active && !justCompleted)
        return false;
    logMessage(QStringLiteral("Recording %1 (%2), deferring agent UI for request %3")
                   .arg(active ? QStringLiteral("active") : QStringLiteral("just completed"),
                        m_dependencies.host->dictationStateName(), requestId));
    // One id is held at a time. A later deferral replaces it, and the timer of the earlier one
    // then fails the comparison in showDeferredSession.
    m_deferredId = requestId;
    m_pendingShowOnWindowClose = true;
    // After a finished dictation no further state change may come, so the timer starts here. For a
    // running one the end is unknown, and dictationStateChanged starts it.
    if (justCompleted) {
        QPointer<AgentSessionManager> self(this);
        QTimer::singleShot(m_dependencies.deferredShowDelayMs, this, [self, requestId] {
            if (self)
                self->showDeferredSession(requestId);
        });
    }
    // True makes handleUpdate return before it draws anything; the request is already saved and
    // displayed by id.
    return true;
}

void AgentSessionManager::dictationStateChanged()
{
    // Held back by a running dictation: shown a moment after it ends, so the
    // dictation's own result is seen first.
    if (!m_deferredId || !m_dependencies.host || m_dependencies.host->isDictationActive())
        return;
    // The timer carries its own copy of the id, since m_deferredId may be cleared or replaced
    // before it fires. Several state changes may start several timers: the first to show the
    // request clears m_deferredId, and the others return early.
    const QString requestId = *m_deferredId;
    QPointer<AgentSessionManager> self(this);
    QTimer::singleShot(m_dependencies.deferredShowDelayMs, this, [self, requestId] {
        if (self)
            self->showDeferredSession(requestId);
    });
}

void AgentSessionManager::showDeferredSession(const QString& requestId)
{
    // An empty m_deferredId compares unequal to any id, so this covers a cleared deferral as well
    // as a replaced one.
    if (m_deferredId != requestId)
        return; // shown meanwhile
    if (!m_active.contains(requestId) || m_displayedId != requestId) {
        m_deferredId.reset();
        return; // answered or dismissed meanwhile; the queue shows what is next
    }
    // m_deferredId stays set here, which lets the next dictationStateChanged start a new timer.
    if (m_dependencies.host && m_dependencies.host->isDictationActive())
        return; // another dictation began: wait for its end
    // A copy, because showSession emits signals and the entry in m_active may change while they
    // are handled.
    const AgentSession record = m_active.value(requestId);
    // Set before showSession, which resets the prompt but keeps the layout hint it finds.
    m_layoutHint = AgentLayoutHint::forSession(record);
    showSession(record);
    emit showRecordingView();
}

// Runs after resetPromptState and after m_summaryText is set, because the parsers fill the fresh
// prompt and a parsed permission replaces the summary. `onUpdate` matters for "idle" alone:
// handleUpdate gets idle, while showSession gets completed.
void AgentSessionManager::applyStatus(const AgentSession& record, bool onUpdate)
{
    const QString& status = record.status;
    if (status == QLatin1String("completed")) {
        m_status = AgentStatus::completed;
    } else if (asksPermission(status)) {
        m_status = AgentStatus::permissionNeeded;
        parsePermission(record.lastMessage);
    } else if (status == QLatin1String("question")) {
        // A question has no status of its own; a filled m_prompt.elicitation is what tells it from
        // a plain completed message.
        m_status = AgentStatus::completed;
        parseElicitation(record.lastMessage);
    } else if (status == QLatin1String("error")) {
        m_status = AgentStatus::error;
    } else if (status == QLatin1String("idle")) {
        m_status = onUpdate ? AgentStatus::idle : AgentStatus::completed;
    } else {
        m_status = AgentStatus::completed;
    }
}

// Accepts a JSON array of permissions or a single object. An empty array, invalid JSON or an entry
// that cannot be read ends with the raw text as summary.
void AgentSessionManager::parsePermission(const QString& text)
{
    m_prompt.permission.reset();
    m_prompt.permissionBatch.reset();
    m_prompt.permissionIndex = 0;
    m_prompt.permissionReplies.clear();
    logMessage(QStringLiteral("Permission: Raw message (%1 chars)").arg(text.size()));
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray() && !document.array().isEmpty()) {
        QList<PermissionData> batch;
        for (const QJsonValue& value : document.array()) {
            const auto entry = value.isObject() ? PermissionData::fromJson(value.toObject()) : std::nullopt;
            // One unreadable entry discards the whole batch: with three entries and a bad second
            // one, nothing is offered and the raw message is shown, so no permission is left out
            // unnoticed.
            if (!entry) {
                batch.clear();
                break;
            }
            batch.append(*entry);
        }
        if (!batch.isEmpty()) {
            m_prompt.permissionBatch = batch;
            // The current permission is the batch's first, matching the index 0 set above.
            m_prompt.permission = batch.first();
            m_summaryText = batch.first().details;
            logMessage("Permission: Parsed batch of", batch.size(), "permission(s)");
            return;
        }
    }
    if (document.isObject()) {
        if (const auto single = PermissionData::fromJson(document.object())) {
            m_prompt.permission = single;
            m_summaryText = single->details;
            logMessage("Permission: Parsed single - tool:", single->toolName);
            return;
        }
    }
    logMessage("Permission: Parse error, showing raw message");
    m_summaryText = text;
}

// Unlike parsePermission this leaves m_summaryText alone, so text that is not a question stays
// visible as the caller set it.
void AgentSessionManager::parseElicitation(const QString& text)
{
    m_prompt.elicitation.reset();
    m_prompt.selectedOptions.clear();
    m_prompt.optionFocusIndex = -1;
    m_prompt.elicitationQuestionIndex = 0;
    m_prompt.elicitationAnswers.clear();
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const auto data = document.isObject() ? ElicitationData::fromJson(document.object()) : std::nullopt;
    if (!data) {
        logMessage("Elicitation: Message is not elicitation JSON, showing as text");
        return;
    }
    m_prompt.elicitation = data;
    logMessage("Elicitation: Parsed", data->questions.size(), "question(s)");
}

void AgentSessionManager::resetPromptState(bool keepSummary, bool keepLayout)
{
    const QString summary = m_summaryText;
    m_prompt = AgentPromptState{};
    // Zero is the number stillShown refuses, so replies are dropped until a new showing gets its
    // own number.
    m_shownRequest = 0;
    if (!keepSummary)
        m_summaryText.clear();
    else
        m_summaryText = summary;
    if (!keepLayout)
        m_layoutHint.reset();
}

// Draws a stored request afresh, for a deferred request or the next in the queue. The whole prompt
// is replaced, so a draft does not survive; handleUpdate carries one over itself.
void AgentSessionManager::showSession(const AgentSession& record)
{
    m_agentName = record.agent;
    m_agentProject = record.project.value_or(QString());
    m_agentBranch = record.branch.value_or(QString());
    m_agentTitle = record.title.value_or(QString());
    // The summary stands in only when there is no message.
    m_summaryText = record.lastMessage.isEmpty() ? record.summary : record.lastMessage;
    resetPromptState(true, true);
    // A new number for each showing, even of the same request, makes replies to an earlier showing
    // fail in stillShown.
    m_shownRequest = ++m_lastShownRequest;
    applyStatus(record, false);
    m_deferredId.reset();
    m_pendingShowOnWindowClose = false;
    noteFrontmostChange();
    emit stateChanged();
    presentDisplayedRequest();
}

// ---- Focus

void AgentSessionManager::restoreFocus(bool force)
{
    if (!m_dependencies.focusRestorer)
        return;
    if (!m_lastExternal) {
        logMessage("[AgentFocusRestore] Skipped — no external app to restore");
        return;
    }
    // While requests still wait, an unforced return would take the screen
    // from the next one.
    if (!force && !m_active.isEmpty())
        return;
    // The field the user was in when the request came, else whatever the
    // application names as focused now.
    AccessibleElementPtr input = m_lastExternalInput;
    // The fallback asks for the field focused now, which may differ from the one in use when the
    // request came.
    if (!input && m_dependencies.focusedElements)
        input = focusedTextInput(*m_dependencies.focusedElements, m_lastExternal->processIdentifier);
    const bool recording = m_dependencies.host && m_dependencies.host->isDictationActive();
    // An unforced return needs a running dictation or a known text field; with neither, the focus
    // stays where it is.
    if (!recording && !force && !input) {
        logMessage(QStringLiteral("[AgentFocusRestore] Skipped — not recording and no input focused (state=%1)")
                       .arg(m_dependencies.host ? m_dependencies.host->dictationStateName() : QStringLiteral("ready")));
        return;
    }
    const auto boolText = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    logMessage(QStringLiteral("[AgentFocusRestore] Restoring %1 — input=%2 recording=%3 force=%4")
                   .arg(m_lastExternal->bundleIdentifier.isEmpty() ? QStringLiteral("unknown")
                                                                   : m_lastExternal->bundleIdentifier,
                        boolText(bool(input)), boolText(recording), boolText(force)));
    // After the caller's own work, such as hiding the reply windows.
    const RunningApplication application = *m_lastExternal;
    QPointer<AgentSessionManager> self(this);
    // A zero delay runs on the next pass of the event loop. Application and field are captured by
    // value, so a request shown in between cannot redirect this return.
    QTimer::singleShot(0, this, [self, application, input] {
        if (!self || !self->m_dependencies.focusRestorer)
            return;
        // The application comes forward first, then its field is asked to take the focus. Without
        // a field, activation is all that happens.
        self->m_dependencies.focusRestorer->activate(application);
        if (input && input->grabFocus() != AccessibilityError::none)
            logMessage("[AgentFocusRestore] The text field could not take the focus back");
    });
}

} // namespace velm
