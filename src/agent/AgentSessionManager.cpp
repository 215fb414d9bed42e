/*
 * Keeps the queue of agent requests and carries each answer back to the hook program through a
 * response file. Payloads from the inbox become records in m_active, with a shortened copy in
 * m_sessions and on disk; one request is displayed and the others wait in m_activeOrder. Answers
 * are written directly, or through the message queue when that fails or when bypass mode approves
 * by itself. Nearly every ending passes through clearSessions, which shows the next request or
 * closes the window. Since that changes the displayed id, callers copy the id and test for the
 * last request beforehand.
 */
#include "agent/AgentSessionManager.h"

#include "agent/AgentCompanionHost.h"
#include "agent/AgentReplyPhrases.h"
#include "agent/HookProcessWatcher.h"
#include "agent/HookTerminal.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace velm {

namespace {

// The ids for a log line: a flood of requests must not make every line as long as the queue.
QString bracketed(const QStringList& ids)
{
    // Twelve ids give the first ten in quotes followed by "… 12 in all"; ten or fewer are listed
    // in full.
    constexpr qsizetype kShown = 10;
    QStringList quoted;
    for (qsizetype i = 0; i < ids.size() && i < kShown; ++i)
        quoted.append(u'"' + ids.at(i) + u'"');
    QString text = u'[' + quoted.join(QStringLiteral(", "));
    if (ids.size() > kShown)
        text += QStringLiteral(", \u2026 %1 in all").arg(ids.size());
    return text + u']';
}

// Both limits apply to ended requests alone; expireEndedSessions enforces whichever is reached
// first. Seven days make 604800 seconds.
constexpr qsizetype kKeptEndedSessions = 50;
constexpr qint64 kEndedSessionLifetimeSeconds = 7 * 24 * 3600;

// The stores live in the agent folder only when it is a real folder of the
// user's own; otherwise the companion keeps its state in memory.
QString storePath(const QString& dataFolder, const QString& name)
{
    // The inbox folder is prepared even though the store lies beside it, because that call is also
    // what judges the agent folder. An empty path is the result on refusal.
    QString reason;
    if (!AgentInbox::prepareFolders(QDir(dataFolder).filePath(QStringLiteral("inbox")), &reason)) {
        logErrorMessage("Agent stores are not kept on disk:", reason);
        return {};
    }
    return QDir(dataFolder).filePath(name);
}

// Must accept the same words as asksPermission in the display code, or a request shown as a
// permission would not be approved in bypass mode.
bool isPermissionStatus(const QString& status)
{
    return status == QLatin1String("permission") || status == QLatin1String("permission-needed");
}

} // namespace

const QStringList AgentSessionManager::kNavigationShortcuts{
    QStringLiteral("navigateUp"), QStringLiteral("navigateDown"), QStringLiteral("firstMode"),
    QStringLiteral("secondMode"), QStringLiteral("thirdMode"),    QStringLiteral("fourthMode"),
    QStringLiteral("fifthMode"),  QStringLiteral("sixthMode"),    QStringLiteral("seventhMode"),
    QStringLiteral("eighthMode"), QStringLiteral("ninthMode"),    QStringLiteral("tenthMode")};

// The parameter is moved from first, so the later initialisers read m_dependencies and not
// `dependencies`. This needs m_dependencies to be declared before the stores, the inbox and the
// queue.
AgentSessionManager::AgentSessionManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_sessionsFile(storePath(m_dependencies.dataFolder, QStringLiteral("sessions.json"))),
      m_inbox(std::make_unique<AgentInbox>(QDir(m_dependencies.dataFolder).filePath(QStringLiteral("inbox")),
                                           m_dependencies.exchange)),
      m_queue(std::make_unique<MessageQueue>(storePath(m_dependencies.dataFolder, QStringLiteral("message-queue.json")),
                                             m_dependencies.clock))
{
    // The queue calls back for two things: deliverQueued writes the answer and returns an error
    // text or nothing, and replyAwaited tells whether anybody still waits for it.
    m_queue->setDelivery(
        [this](const QString& requestId, const QString& content) { return deliverQueued(requestId, content); });
    m_queue->setRequestCheck([this](const MessageQueue::PendingMessage& message) { return replyAwaited(message); });
    connect(m_queue.get(), &MessageQueue::gaveUp, this, [this](const MessageQueue::PendingMessage& message) {
        // The record may have expired by the time the queue gives up, hence the fallback name.
        const auto record = session(message.requestId);
        emit replyUndelivered(record ? record->agent : QStringLiteral("unknown"));
    });
    // A dismissal names a session, which can cover several requests, while an update describes a
    // single one.
    connect(m_inbox.get(), &AgentInbox::payloadReceived, this, [this](const AgentInboxItem& item) {
        if (item.payload.kind == AgentInboxPayload::Kind::dismiss)
            handleDismiss(item.payload.sessionId);
        else
            handleUpdate(item);
    });
}

AgentSessionManager::~AgentSessionManager()
{
    // The inbox's worker may still post payloads: stop it before the state goes.
    m_inbox.reset();
}

// Loads the history before the queue and the inbox start, because replies kept by the queue are
// checked against records found through session(). A second call does nothing.
void AgentSessionManager::start()
{
    if (m_started)
        return;
    m_started = true;
    bool dropped = false;
    for (const AgentSession& stored : m_sessionsFile.load()) {
        // A debug window's request never belongs in the store: one left by
        // an older build is dropped.
        if (isSimulatedRequest(stored.requestId)) {
            dropped = true;
            continue;
        }
        // An id that occurs twice keeps its first place in the order, while the later record
        // replaces the earlier one.
        if (!m_sessions.contains(stored.requestId))
            m_sessionStoreOrder.append(stored.requestId);
        m_sessions.insert(stored.requestId, stored.storedForm());
    }
    // Counted after the simulated requests were left out, so `dropped` has to report those
    // separately.
    const qsizetype loaded = m_sessions.size();
    // What the store holds has ended: the newest stay, oldest first in line to go.
    std::stable_sort(m_sessionStoreOrder.begin(), m_sessionStoreOrder.end(), [this](const QString& a, const QString& b) {
        // Equal timestamps keep the order of the file, since the sort is stable.
        return m_sessions.value(a).timestamp < m_sessions.value(b).timestamp;
    });
    m_endedOrder = m_sessionStoreOrder;
    expireEndedSessions();
    // The file is rewritten only if a record was dropped or has expired; otherwise it stays as
    // loaded.
    if (dropped || m_sessions.size() != loaded) {
        QList<AgentSession> records;
        for (const QString& id : std::as_const(m_sessionStoreOrder))
            records.append(m_sessions.value(id));
        m_sessionsFile.replaceAll(records);
    }
    // The inbox comes last: by then history, order and queue are ready for the first payload.
    m_queue->start();
    m_inbox->start();
}

void AgentSessionManager::scheduleInboxProcessing()
{
    m_inbox->scheduleProcessing();
}

// The active record wins because it holds the whole message; m_sessions has the shortened form.
// The result is a copy, so it outlives a later clearSessions.
std::optional<AgentSession> AgentSessionManager::session(const QString& requestId) const
{
    if (const auto it = m_active.constFind(requestId); it != m_active.constEnd())
        return *it;
    if (const auto it = m_sessions.constFind(requestId); it != m_sessions.constEnd())
        return *it;
    return std::nullopt;
}

// ---- Links

// Any program can open a link, and the hook program never sends these: a
// link only wakes the inbox, where requests and their withdrawals come from.
// What the link says is not read, nor logged.
void AgentSessionManager::handleAgentUpdateLink(const QUrl&)
{
    logMessage("agent-update link: only wakes the inbox");
    scheduleInboxProcessing();
}

void AgentSessionManager::handleAgentDismissLink(const QUrl&)
{
    logMessage("agent-dismiss link: only wakes the inbox");
    scheduleInboxProcessing();
}

// Touches no request and does not wake the inbox; the agent's name goes straight to the listeners
// of pluginInstalled.
void AgentSessionManager::handleAgentInstalledLink(const QString& agent)
{
    logMessage("Agent installed deeplink received:", agent);
    emit pluginInstalled(agent);
}

// ---- Updates

bool AgentSessionManager::terminalIsFrontmost(qint32 hookPid) const
{
    // Without a usable process id nothing can be compared, and the request is shown as usual.
    if (!m_dependencies.frontmost || hookPid <= 0)
        return false;
    const auto front = m_dependencies.frontmost->frontmostApplication();
    if (!front || front->processIdentifier <= 0 ||
        front->processIdentifier == qint32(QCoreApplication::applicationPid()))
        return false;
    // The hook is a descendant of the terminal and not the terminal itself. If terminal 100
    // started shell 200 and that started hook 300, the test asks whether 300 descends from 100.
    return HookTerminal::hasAncestor(hookPid, front->processIdentifier);
}

std::optional<QString> AgentSessionManager::responseFileOf(const QString& requestId,
                                                           const std::optional<QString>& named) const
{
    // A missing and an empty name are treated alike. Any other name is put to the exchange
    // together with the request id, both on arrival and again right before an answer is written.
    if (!named || named->isEmpty())
        return std::nullopt;
    return m_dependencies.exchange.responseFileOf(requestId, *named);
}

// Answers a hook with an empty response, without creating a record. True means the file was really
// written, and handleUpdate skips the request only then.
bool AgentSessionManager::releaseHook(const AgentInboxPayload& payload)
{
    const auto file = responseFileOf(payload.requestId.value_or(QString()), payload.responseFile);
    if (!file)
        return false;
    QString error;
    if (!m_dependencies.exchange.writeWhole(*file, QByteArray(), &error)) {
        logErrorMessage("releaseHook: Failed to write", *file, ":", error);
        return false;
    }
    return true;
}

// Turns one payload into a record, saves it and, if it is the displayed request, draws it. It
// stops early in three cases: the terminal is in front, the request is queued behind another, or a
// dictation holds the screen.
void AgentSessionManager::handleUpdate(const AgentInboxItem& item)
{
    const AgentInboxPayload& payload = item.payload;
    const QString status = payload.status.value_or(QStringLiteral("completed"));
    // The order matters: releaseHook writes the empty answer, so it may run only once the terminal
    // is known to be in front. If writing fails, the request is shown normally.
    if (payload.hookPid && terminalIsFrontmost(*payload.hookPid) && releaseHook(payload)) {
        logMessage(QStringLiteral("Agent session's terminal is frontmost, skipping popup for %1 (%2)")
                       .arg(payload.requestId.value_or(QStringLiteral("unknown")), status));
        // Nothing was saved up to here, so a released request appears neither in the queue nor in
        // the history.
        m_activationPending = false;
        playUpdateSound(status);
        return;
    }
    AgentSession record;
    record.agent = payload.agent.value_or(QStringLiteral("unknown"));
    record.status = status;
    record.summary = payload.summary.value_or(QString());
    // A payload without a session id gets a random one, and one without a request id uses the
    // session id. With session "abc" alone, both become "abc".
    record.sessionId = payload.sessionId.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    record.requestId = payload.requestId.value_or(record.sessionId);
    // Text the inbox supplied beside the payload goes before the payload's own message.
    record.lastMessage = item.messageText.value_or(payload.message.value_or(QString()));
    record.timestamp = m_dependencies.clock.now();
    // The summary is the request's heading: its start is all the panel shows.
    const AgentSession capped = record.storedForm();
    // Just the summary is taken from the shortened form. lastMessage must stay whole, because the
    // permission and question parsers read it as JSON.
    record.summary = capped.summary;
    record.summaryCut = capped.summaryCut;
    // The answer goes only to the request's own response file, the one the
    // hook program reads; any other file a payload names is never written.
    record.responseFile = responseFileOf(record.requestId, payload.responseFile);
    // Logged only when a name was given and refused. The request is still saved and shown, but
    // without a file to answer into.
    if (payload.responseFile && !payload.responseFile->isEmpty() && !record.responseFile)
        logErrorMessage("Agent update: refused a response file that is not the request's own");
    // Zero or a negative id is left out, so replyAwaited treats the request as one without a hook
    // process.
    if (payload.hookPid && *payload.hookPid > 0)
        record.hookPid = payload.hookPid;
    record.cwd = payload.cwd;
    record.project = payload.project;
    record.branch = payload.branch;
    record.title = payload.title;
    logMessage(QStringLiteral("Agent update received: %1 - %2, project: %3, branch: %4")
                   .arg(record.agent, status, record.project.value_or(QStringLiteral("unknown")),
                        record.branch.value_or(QStringLiteral("none"))));

    // Read before saveSession, which makes this request the displayed one if there was none. Read
    // afterwards, a first request would look like an update of itself.
    const std::optional<QString> previous = m_displayedId;
    saveSession(record);
    const QString& id = record.requestId;
    if (payload.hookPid && *payload.hookPid > 0)
        watchHook(id, *payload.hookPid);
    // An id that is displayed but no longer active would keep every newer request waiting, so the
    // new one takes its place.
    if (m_displayedId && *m_displayedId != id && !m_active.contains(*m_displayedId) && m_active.contains(id)) {
        logMessage("Displayed request", *m_displayedId, "no longer active, promoting", id);
        displaySession(id);
    }
    playUpdateSound(status);
    // Reached by waiting requests and by those saveSession approved itself. Listeners are told,
    // but the panel of the displayed request stays untouched.
    if (m_displayedId != id) {
        logMessage("Request", id, "queued (not displayed), skipping UI update");
        m_activationPending = false;
        emit stateChanged();
        return;
    }
    // The request remains displayed by id and active; showDeferredSession draws it later.
    if (deferForDictation(id)) {
        m_activationPending = false;
        emit stateChanged();
        return;
    }
    // The panel is drawn from this request alone: nothing another request
    // left (its command, its options, its choices) stays; a draft typed for
    // this same request does.
    if (previous && *previous != id)
        logMessage(QStringLiteral("Request switch detected: %1 \u2192 %2, clearing UI state").arg(*previous, id));
    // Taken before the reset wipes the prompt. An empty `previous` never equals an id, so a first
    // request begins with no draft.
    const QString draft = previous == id ? m_prompt.pendingMessage : QString();
    resetPromptState(false, false);
    m_prompt.pendingMessage = draft;
    m_shownRequest = ++m_lastShownRequest;
    // Follows the reset, which has just cleared the hint.
    m_layoutHint = AgentLayoutHint::forSession(record);
    m_agentName = record.agent;
    m_agentProject = record.project.value_or(QString());
    m_agentBranch = record.branch.value_or(QString());
    m_agentTitle = record.title.value_or(QString());
    m_summaryText = record.lastMessage.isEmpty() ? record.summary : record.lastMessage;
    // Comes after m_summaryText is set, since a parsed permission replaces that text with its
    // details.
    applyStatus(record, true);
    m_activationPending = false;
    // Now that the request is being drawn, a pending deferral timer finds no id and returns.
    m_deferredId.reset();
    m_pendingShowOnWindowClose = false;
    noteFrontmostChange();
    emit stateChanged();
    // The display state first: the window decides by it whether the request
    // is shown (the recorder pill gives way to the window only for a request).
    presentDisplayedRequest();
    emit showRecordingView();
}

// Keeps at most one watcher per request and withdraws the request when its hook process ends. The
// files are removed as well if the id ends in that process: for pid 4321, "abc-4321" qualifies and
// "abc" does not.
void AgentSessionManager::watchHook(const QString& requestId, qint32 pid)
{
    if (!HookProcessWatcher::processExists(pid))
        return;
    // The watcher of an earlier use of this id is taken out of the map first, so a late signal
    // from it no longer matches. deleteLater lets a signal in progress finish.
    if (auto* old = m_hookWatchers.take(requestId))
        old->deleteLater();
    auto* watcher = new HookProcessWatcher(pid, this);
    // Nothing is connected yet, so a watcher that failed to start can be deleted directly.
    if (!watcher->isWatching()) {
        delete watcher;
        return;
    }
    m_hookWatchers.insert(requestId, watcher);
    connect(watcher, &HookProcessWatcher::exited, this, [this, requestId, watcher, pid](qint32 exitedPid) {
        // A replaced watcher may still report; its exit says nothing about the request that has
        // the id now.
        if (m_hookWatchers.value(requestId) != watcher)
            return;
        m_hookWatchers.remove(requestId);
        watcher->deleteLater();
        // The request was answered or dismissed before its hook ended, so there is nothing left to
        // withdraw.
        if (!m_active.contains(requestId))
            return;
        // The hook is gone (killed, or ended by the agent at its timeout): its
        // request is withdrawn as if the hook had said so, panel and all.
        logMessage("[PID Watch] Hook", exitedPid, "exited, dismissing session", requestId);
        // A hook killed outright could not remove the files of its request.
        // Only a request keyed by this hook's process is its alone; a fixed
        // key's files belong to the next request of that key.
        if (requestId.endsWith(u'-' + QString::number(pid)))
            m_dependencies.exchange.removeRequestFiles(requestId);
        // Decided before clearSessions, which removes the request and moves the displayed id on.
        // If others wait, the windows stay open for the next one.
        if (m_displayedId == requestId && isLastRequest(requestId))
            closeAgentUi();
        clearSessions({requestId});
    });
}

// ---- Queue

void AgentSessionManager::saveSession(const AgentSession& record)
{
    // Stores the record in the history and then either approves it in bypass mode or adds it to
    // the active requests. It draws nothing: the caller decides that from m_displayedId.
    const QString& id = record.requestId;
    // A request id used again (a session's Stop) is the newest request once more.
    if (m_sessions.contains(id))
        m_sessionStoreOrder.removeOne(id);
    m_sessionStoreOrder.append(id);
    // The stored form is kept for the history; the active request keeps its whole text.
    m_sessions.insert(id, record.storedForm());
    m_sessionsFile.upsert(record);
    // m_bypassMode describes the displayed session, so a request is approved without asking only
    // if it belongs to that same session.
    if (m_bypassMode && isPermissionStatus(record.status) && m_displayedId) {
        const auto displayed = session(*m_displayedId);
        // Falls back to the request id where no record is found, the same rule as markerKey.
        const QString displayedSession = displayed ? displayed->sessionId : *m_displayedId;
        if (record.sessionId == displayedSession) {
            logMessage("[BYPASS] Incoming permission session", id, "auto-approved (bypass active)");
            // The history entry made above is needed here, because deliverQueued finds the
            // response file through it. Queuing comes before noteEnded so that the expiry sees the
            // waiting reply and keeps the record.
            m_queue->enqueue(QStringLiteral("allow"), id, false, record.hookPid);
            noteEnded({id});
            return;
        }
    }
    // A reused id keeps its place in the waiting order, while its record is replaced.
    if (!m_active.contains(id))
        m_activeOrder.append(id);
    m_active.insert(id, record);
    // An active request must not stand in the line of ended ones.
    m_endedOrder.removeOne(id);
    // The first request takes the screen; later ones wait until clearSessions reaches them.
    if (!m_displayedId) {
        m_displayedId = id;
        logMessage("[QUEUE] saveSession:", id, "is now DISPLAYED");
    } else {
        logMessage(QStringLiteral("[QUEUE] saveSession: %1 QUEUED (displayed: %2)").arg(id, *m_displayedId));
    }
    logMessage("[QUEUE] Active sessions (ordered):", bracketed(m_activeOrder));
    // The marker files are looked up again on every save of the displayed request, which picks up
    // markers created or removed since.
    if (m_displayedId == id) {
        refreshBypassMode(id);
        refreshDisabledState(id);
    }
    expireEndedSessions();
}

// Moves the ids to the newest end of the ended line. Callers take them out of m_active first, as
// ids that are still active are skipped.
void AgentSessionManager::noteEnded(const QStringList& requestIds)
{
    for (const QString& id : requestIds) {
        if (m_active.contains(id) || !m_sessions.contains(id))
            continue;
        // Removing before appending keeps each id in the line once, even if it is reported as
        // ended twice.
        m_endedOrder.removeOne(id);
        m_endedOrder.append(id);
    }
    expireEndedSessions();
}

void AgentSessionManager::expireEndedSessions()
{
    // The oldest ended requests go first: beyond the newest kept ones, or
    // older than a week. Only the front of the list is looked at, so an
    // update costs the same however long the history is.
    const QDateTime oldest = m_dependencies.clock.now().addSecs(-kEndedSessionLifetimeSeconds);
    QStringList expired;
    // With 53 recent ended requests, three are taken from the front and the loop stops at 50. If
    // the front one is too old, it goes even when fewer than 50 remain.
    while (!m_endedOrder.isEmpty()) {
        // This reference ends with takeFirst below, so from there on the copy `taken` is used. The
        // iterator stays valid because m_sessions is not changed inside the loop.
        const QString& id = m_endedOrder.first();
        const auto it = m_sessions.constFind(id);
        if (it != m_sessions.constEnd() && m_endedOrder.size() <= kKeptEndedSessions && it->timestamp >= oldest)
            break;
        // An id kept by the next test still leaves this line; noteEnded puts it back when its
        // request ends or its reply is delivered.
        const QString taken = m_endedOrder.takeFirst();
        // A request shown again, or one whose reply is still on its way, stays.
        if (it == m_sessions.constEnd() || m_active.contains(taken) || m_queue->hasMessageFor(taken))
            continue;
        expired.append(taken);
    }
    if (expired.isEmpty())
        return;
    // Records are removed after the loop, and the file is changed once for the whole batch.
    for (const QString& id : expired) {
        m_sessions.remove(id);
        m_sessionStoreOrder.removeOne(id);
    }
    m_sessionsFile.remove(expired);
}

// Asked by the queue about a reply it holds. Example: a reply for hook 4321 is refused once the
// record names hook 5000, even though the request id is the same.
bool AgentSessionManager::replyAwaited(const MessageQueue::PendingMessage& message) const
{
    const auto record = session(message.requestId);
    if (!record)
        return false;
    // A later request of the same id (a session's Stop reuses its file) is another request.
    if (record->hookPid != message.hookPid)
        return false;
    // The hook reads the answer itself, so a reply has a reader just as long as that process
    // exists.
    if (message.hookPid)
        return HookProcessWatcher::processExists(*message.hookPid);
    // Without a hook process to ask, only a reply of this run is known to be awaited.
    return !message.fromEarlierRun;
}

// Ends the given requests and, if the displayed one is among them, shows the next or closes the
// window. An empty list changes nothing and emits nothing.
void AgentSessionManager::clearSessions(const QStringList& requestIds)
{
    if (requestIds.isEmpty())
        return;
    logMessage("[QUEUE] clearSessions:", bracketed(requestIds));
    // Worked out before the loop and kept, as the code below moves m_displayedId on.
    const bool clearedDisplayed = m_displayedId && requestIds.contains(*m_displayedId);
    for (const QString& id : requestIds) {
        // Without its entry in the map, a watcher that still reports is ignored.
        if (auto* watcher = m_hookWatchers.take(id))
            watcher->deleteLater();
        m_active.remove(id);
        m_activeOrder.removeAll(id);
    }
    // Placed after the loop because noteEnded skips ids that are still in m_active.
    noteEnded(requestIds);
    logMessage(QStringLiteral("[QUEUE] After: displayed=%1, active=%2")
                   .arg(m_displayedId.value_or(QStringLiteral("nil")), bracketed(m_activeOrder)));
    if (clearedDisplayed) {
        if (!m_activeOrder.isEmpty() && m_active.contains(m_activeOrder.first())) {
            // The longest waiting request is next, as m_activeOrder is in order of arrival.
            const QString next = m_activeOrder.first();
            // Must be set before refreshBypassMode, which may approve the other waiting requests
            // of this session and compares them with the displayed id.
            m_displayedId = next;
            refreshBypassMode(next);
            refreshDisabledState(next);
            logMessage("[QUEUE] Showing next session:", next);
            m_prompt.pendingMessage.clear();
            // showSession keeps this hint and does not compute one, so it has to be right
            // beforehand.
            m_layoutHint = AgentLayoutHint::forSession(m_active.value(next));
            showSession(m_active.value(next));
            emit showNextQueuedSession(m_active.value(next));
        } else {
            logMessage("[QUEUE] No more sessions, closing window");
            // The state is emptied before the window is told to close, so whatever the signal
            // triggers finds no request.
            m_displayedId.reset();
            // Nothing waits: nothing of the ended request may be drawn or answered.
            resetPromptState(false, false);
            m_status = AgentStatus::idle;
            m_bypassMode = false;
            m_sessionDisabled = false;
            m_deferredId.reset();
            if (m_dependencies.host)
                m_dependencies.host->setAgentPendingSend(false);
            emit closeRecordingWindow();
        }
    }
    m_prompt.pendingMessage.clear();
    emit stateChanged();
}

// Changes the displayed id and the two marker flags and draws nothing; handleUpdate goes on to
// fill the panel. An id that is not active is refused, so the panel cannot end up on an ended
// request.
void AgentSessionManager::displaySession(const QString& requestId)
{
    if (!m_active.contains(requestId)) {
        logErrorMessage("AgentSessionManager: Attempted to display non-active session", requestId);
        return;
    }
    m_displayedId = requestId;
    refreshBypassMode(requestId);
    refreshDisabledState(requestId);
    logMessage("AgentSessionManager: Now displaying session", requestId);
}

// Takes the reply display away and empties the prompt, but leaves m_active and m_displayedId
// alone. Ending the requests is up to the caller, through clearSessions.
void AgentSessionManager::closeAgentUi()
{
    // A minimised recorder shows the request in its own panel beside the pill.
    if (m_dependencies.host && m_dependencies.host->isRecorderMinimized())
        m_dependencies.host->hideMinimizedRecorder();
    else
        emit dismissAgentWindows();
    resetPromptState(false, false);
    if (m_dependencies.host)
        m_dependencies.host->setAgentPendingSend(false);
}

void AgentSessionManager::handleDismiss(const std::optional<QString>& sessionId)
{
    // Without a session id, only the displayed request is withdrawn; others stay in the queue.
    if (!sessionId) {
        if (m_displayedId)
            clearSessions({*m_displayedId});
        m_prompt.pendingMessage.clear();
        closeAgentUi();
        emit stateChanged();
        return;
    }
    // The ids are collected first, because clearSessions changes m_activeOrder.
    QStringList ids;
    for (const QString& id : std::as_const(m_activeOrder)) {
        if (m_active.value(id).sessionId == *sessionId)
            ids.append(id);
    }
    if (ids.isEmpty())
        return;
    // The windows close only if these are all the active requests. With two of three dismissed
    // they stay, and clearSessions shows the third.
    if (m_displayedId && ids.contains(*m_displayedId) && ids.size() >= m_active.size())
        closeAgentUi();
    clearSessions(ids);
}

// ---- Markers

QString AgentSessionManager::markerKey(const QString& requestId) const
{
    // Markers belong to a session and not to a single request, so all requests of one session
    // share them. An unknown request falls back to its own id.
    const auto record = session(requestId);
    return record ? record->sessionId : requestId;
}

// The marker file decides, and the flag is a copy of it. The waiting requests are approved only
// when the flag turns from off to on; later arrivals are handled in saveSession.
void AgentSessionManager::refreshBypassMode(const QString& requestId)
{
    const bool was = m_bypassMode;
    const auto marker = m_dependencies.exchange.bypassMarker(markerKey(requestId));
    m_bypassMode = marker && QFileInfo::exists(*marker);
    if (!was && m_bypassMode)
        autoApproveQueuedPermissions();
}

// Has no effect on the queue: the flag merely reflects whether the marker file exists.
void AgentSessionManager::refreshDisabledState(const QString& requestId)
{
    const auto marker = m_dependencies.exchange.disabledMarker(markerKey(requestId));
    m_sessionDisabled = marker && QFileInfo::exists(*marker);
}

// Approves the waiting permission requests of the displayed session. Those of other sessions, and
// questions or messages of this one, keep waiting.
void AgentSessionManager::autoApproveQueuedPermissions()
{
    if (!m_displayedId)
        return;
    const QString key = markerKey(*m_displayedId);
    QStringList approved;
    for (const QString& id : std::as_const(m_activeOrder)) {
        // The displayed request is left for the user to answer.
        if (id == *m_displayedId)
            continue;
        const AgentSession& record = m_active[id];
        if (record.sessionId == key && isPermissionStatus(record.status)) {
            logMessage("[BYPASS] Auto-approving queued permission session", id);
            approved.append(id);
        }
    }
    // A separate pass, since removing ids while walking m_activeOrder would disturb the loop
    // above.
    for (const QString& id : approved) {
        m_active.remove(id);
        m_activeOrder.removeAll(id);
    }
    // The active records are gone by now, so the hook's process id comes from the history. As in
    // saveSession, the replies are queued before noteEnded so that the expiry keeps their records.
    for (const QString& id : approved)
        m_queue->enqueue(QStringLiteral("allow"), id, false, m_sessions.value(id).hookPid);
    noteEnded(approved);
}

void AgentSessionManager::revokeBypassMode()
{
    if (!m_displayedId)
        return;
    const QString key = markerKey(*m_displayedId);
    if (const auto marker = m_dependencies.exchange.bypassMarker(key))
        QFile::remove(*marker);
    // Looked up again after the removal: if the file could not be deleted, bypass is still in
    // force and the flag says so.
    const auto marker = m_dependencies.exchange.bypassMarker(key);
    m_bypassMode = marker && QFileInfo::exists(*marker);
    logMessage("AgentSessionManager: Revoked bypass mode for session", key);
    emit stateChanged();
}

void AgentSessionManager::disableForCurrentSession()
{
    if (!m_displayedId)
        return;
    const QString key = markerKey(*m_displayedId);
    const auto marker = m_dependencies.exchange.disabledMarker(key);
    // This text is logged when the id yields no marker path at all; a failed write puts its own
    // reason in its place.
    QString error = QStringLiteral("the session id cannot name a file");
    if (!marker || !m_dependencies.exchange.writeWhole(*marker, QByteArray(), &error))
        logErrorMessage("AgentSessionManager: Cannot write the disabled marker for session", key, ":", error);
    // The flag follows the file the hook program will actually see.
    m_sessionDisabled = marker && QFileInfo::exists(*marker);
    if (m_sessionDisabled)
        logMessage("AgentSessionManager: Disabled Velmorandine for session", key);
    emit stateChanged();
}

// ---- Replies

void AgentSessionManager::setPendingMessage(const QString& text)
{
    // An unchanged text emits nothing, so a listener that writes back the same draft does not
    // start another round.
    if (m_prompt.pendingMessage == text)
        return;
    m_prompt.pendingMessage = text;
    emit stateChanged();
}

// Going from "" to "h" emits a change, while "h" to "he" is stored silently, and so is a change
// between two blank texts. Listeners therefore cannot count on a signal for every keystroke.
void AgentSessionManager::syncPendingMessage(const QString& text)
{
    if (m_prompt.pendingMessage == text)
        return;
    const bool wasBlank = AgentReplyPhrases::trimmed(m_prompt.pendingMessage).isEmpty();
    const bool isBlank = AgentReplyPhrases::trimmed(text).isEmpty();
    if (wasBlank == isBlank) {
        m_prompt.pendingMessage = text;
        return;
    }
    // setPendingMessage both stores the text and announces it.
    setPendingMessage(text);
}

// Held until the next handleDictatedReply uses them; the draft itself does not change yet, so no
// signal is emitted.
void AgentSessionManager::setDictationInsertion(const QString& prefix, const QString& suffix)
{
    m_insertPrefix = prefix;
    m_insertSuffix = suffix;
}

void AgentSessionManager::setSelectedOptions(const QSet<QString>& options)
{
    m_prompt.selectedOptions = options;
    emit stateChanged();
}

void AgentSessionManager::setElicitationQuestionIndex(int index)
{
    if (m_prompt.elicitationQuestionIndex == index)
        return;
    m_prompt.elicitationQuestionIndex = index;
    emit stateChanged();
}

void AgentSessionManager::setAttachments(const QStringList& paths)
{
    if (m_prompt.attachments == paths)
        return;
    m_prompt.attachments = paths;
    emit stateChanged();
}

void AgentSessionManager::setOptionFocusIndex(int index)
{
    if (m_prompt.optionFocusIndex == index)
        return;
    m_prompt.optionFocusIndex = index;
    emit stateChanged();
}

// New answers replace the earlier set for that question; other questions keep theirs.
void AgentSessionManager::setElicitationAnswers(int questionIndex, const QSet<QString>& answers)
{
    m_prompt.elicitationAnswers.insert(questionIndex, answers);
    emit stateChanged();
}

// Replies are kept per permission id, so answering again overwrites the earlier reply.
// parsePermission clears them all for a new request.
void AgentSessionManager::setPermissionReply(const QString& permissionId, const QString& reply)
{
    m_prompt.permissionReplies.insert(permissionId, reply);
    emit stateChanged();
}

// Puts the dictated text into the draft and brings the reply screen up. Nothing is sent here: that
// takes sendPendingMessage.
void AgentSessionManager::handleDictatedReply(const QString& text)
{
    // The flag holds for one dictation and is cleared as it is used, so the next one reaches the
    // draft again.
    if (m_inlineDictationActive) {
        logMessage("Inline dictation handled this recording, skipping completion write");
        m_inlineDictationActive = false;
        return;
    }
    // With prefix "Please", text "run it" and suffix "now", the draft becomes "Please run it now".
    // With both parts empty, the dictated text replaces the whole draft.
    if (m_displayedId && (!m_insertPrefix.isEmpty() || !m_insertSuffix.isEmpty())) {
        QString draft = m_insertPrefix;
        if (!draft.isEmpty() && !draft.endsWith(u' '))
            draft += u' ';
        draft += text;
        if (!m_insertSuffix.isEmpty() && !m_insertSuffix.startsWith(u' '))
            draft += u' ';
        draft += m_insertSuffix;
        // Used once: left in place, they would be wrapped around the next dictation too.
        m_insertPrefix.clear();
        m_insertSuffix.clear();
        setPendingMessage(draft);
    } else {
        setPendingMessage(text);
    }
    logMessage(
        QStringLiteral("Agent reply draft filled from dictation (%1 chars)").arg(m_prompt.pendingMessage.size()));
    emit showRecordingView();
}

// True when no other request waits, which includes an empty list.
bool AgentSessionManager::isLastRequest(const QString& key) const
{
    return std::all_of(m_activeOrder.begin(), m_activeOrder.end(), [&](const QString& id) { return id == key; });
}

// Writes the answer and, on success, ends the request. On return another request may already be
// displayed; on failure nothing has changed and the caller can still queue the answer.
bool AgentSessionManager::writeResponse(const QString& text, const QString& requestId)
{
    const auto record = session(requestId);
    const auto file = record ? responseFileOf(record->requestId, record->responseFile) : std::nullopt;
    if (!file) {
        logErrorMessage("writeResponse: No session or response file for", requestId);
        return false;
    }
    QString error;
    if (!m_dependencies.exchange.writeWhole(*file, text.toUtf8(), &error)) {
        logErrorMessage("writeResponse: Failed to write", *file, ":", error);
        return false;
    }
    logMessage(QStringLiteral("writeResponse: Wrote %1 chars to %2").arg(text.size()).arg(*file));
    // Only after the file is written, because ending the request first would lose an answer that
    // fails to write.
    clearSessions({requestId});
    return true;
}

// Sends the draft or the chosen options for the displayed request, first directly and otherwise
// through the queue. An empty message is refused, since an empty response is what cancelAgentSend
// writes.
void AgentSessionManager::sendPendingMessage()
{
    const QString text = m_prompt.messageForSend();
    if (text.isEmpty()) {
        logErrorMessage("No pending message or selected options to send to agent");
        return;
    }
    if (!m_displayedId) {
        logErrorMessage("No active session to send message to");
        return;
    }
    // A copy, because a successful writeResponse moves or clears m_displayedId.
    const QString key = *m_displayedId;
    logMessage("sendPendingMessage: Sending for session", key);
    // Has to be asked before writing, which takes the request out of m_activeOrder.
    const bool last = isLastRequest(key);
    if (last)
        emit dismissAgentWindows();
    if (!writeResponse(text, key)) {
        logErrorMessage("sendPendingMessage: Direct write failed, falling back to MessageQueue");
        const auto record = session(key);
        // The request stays active until deliverQueued succeeds. The process id goes along so that
        // replyAwaited can tell this request from a later one with the same id.
        m_queue->enqueue(text, key, true, record ? record->hookPid : std::nullopt);
    }
    // With others waiting, clearSessions may already have filled the prompt for the next request;
    // a full reset would wipe it, so just the draft is cleared.
    if (last) {
        resetPromptState(false, false);
        m_status = AgentStatus::idle;
        if (m_dependencies.host)
            m_dependencies.host->setAgentPendingSend(false);
    } else {
        m_prompt.pendingMessage.clear();
    }
    emit stateChanged();
    // Forced, because otherwise waiting requests would keep restoreFocus from returning to the
    // user's application.
    restoreFocus(true);
}

// Guards an answer by the number of the showing it was made for. If the user answers showing 7
// while 8 is already on screen, the answer is dropped and does not reach the wrong request.
bool AgentSessionManager::stillShown(quint64 shownRequest, const char* what)
{
    if (shownRequest != 0 && shownRequest == m_shownRequest)
        return true;
    // The request the user answered has ended and another may be shown in
    // its place: the answer belongs to no request that waits now.
    logMessage(QStringLiteral("%1 for a request no longer shown, dropped").arg(QLatin1String(what)));
    // Lets the reply view read the current state again, as its own was out of date.
    emit stateChanged();
    return false;
}

void AgentSessionManager::sendPendingMessage(quint64 shownRequest)
{
    if (stillShown(shownRequest, "Reply"))
        sendPendingMessage();
}

void AgentSessionManager::cancelAgentSend(quint64 shownRequest)
{
    if (stillShown(shownRequest, "Cancel"))
        cancelAgentSend();
}

// An empty response tells the hook there is no answer. Whether other requests wait decides if the
// windows stay for the next one or everything is reset.
void AgentSessionManager::cancelAgentSend()
{
    logMessage("Cancelling agent send");
    const std::optional<QString> key = m_displayedId;
    if (key) {
        const bool last = isLastRequest(*key);
        // A reply still in the queue is withdrawn first, or it could be delivered after the
        // cancellation.
        m_queue->cancel(*key);
        // writeResponse already shows the next request, so the windows stay and only the draft is
        // cleared.
        if (!last) {
            writeResponse(QString(), *key);
            m_prompt.pendingMessage.clear();
            emit stateChanged();
            restoreFocus(true);
            return;
        }
    }
    emit dismissAgentWindows();
    if (key)
        writeResponse(QString(), *key);
    resetPromptState(false, false);
    m_status = AgentStatus::idle;
    if (m_dependencies.host)
        m_dependencies.host->setAgentPendingSend(false);
    if (!key) {
        clearSessions(m_activeOrder);
        m_prompt.pendingMessage.clear();
        emit closeRecordingWindow();
    }
    emit stateChanged();
    restoreFocus(true);
}

// Returns 0 if a queued reply for the displayed request is still on its way, leaving everything as
// it is, and 1 otherwise. In that second case the hook gets an empty response; if that cannot be
// written, the request is ended all the same.
int AgentSessionManager::resolvePendingRequestForClose()
{
    if (!m_displayedId)
        return 1;
    const QString key = *m_displayedId;
    if (m_queue->hasMessageFor(key))
        return 0;
    // The window closes without an answer: the hook asks in its terminal.
    if (!writeResponse(QString(), key))
        clearSessions({key});
    // After the request has ended, so that what clearSessions may have drawn for the next one is
    // emptied too.
    resetPromptState(false, false);
    if (m_dependencies.host)
        m_dependencies.host->setAgentPendingSend(false);
    return 1;
}

// The queue's way to write an answer: no value means delivered, a text is the reason for the
// failure.
std::optional<QString> AgentSessionManager::deliverQueued(const QString& requestId, const QString& content)
{
    // The record may come from the history, as automatically approved requests have already left
    // m_active.
    const auto record = session(requestId);
    if (!record) {
        logErrorMessage("[QUEUE] Request", requestId, "not found");
        return QStringLiteral("Session not found: %1").arg(requestId);
    }
    const auto file = responseFileOf(record->requestId, record->responseFile);
    if (!file) {
        logErrorMessage("No response file path for CLI agent (session:", record->sessionId, ")");
        return QStringLiteral("No response file path provided by agent");
    }
    QString error;
    if (!m_dependencies.exchange.writeWhole(*file, content.toUtf8(), &error)) {
        logErrorMessage("Failed to write response file:", error);
        return QStringLiteral("Failed to write response file: %1").arg(error);
    }
    logMessage("[QUEUE] Send SUCCESS for", requestId, ", calling clearSession");
    // Reached after a complete write, so a failed attempt leaves the request in place for another
    // try.
    clearSessions({requestId});
    return std::nullopt;
}

} // namespace velm
