/*
 * Turns links opened on the application into calls on the environment. openUrls() strips the
 * scheme, stamps the activation time and passes each link to handle(), whose false result drops
 * the rest of the batch. Record links go through judgeRecordLink(), which tells real presses from
 * a held key's repeats by their times. It shares two pieces of state with the timer: the series of
 * equal links seen last, and at most one press still waiting to be confirmed.
 */
#include "app/DeepLinkHandler.h"

#include "app/DeepLinkEnvironment.h"
#include "dictation/ApplicationState.h"
#include "dictation/DictationPorts.h"
#include "util/Logger.h"
#include "util/StepLog.h"
#include "util/RuntimeFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace velm {

namespace {

const char* const kRepeatIgnored =
    "Deeplink: the same record link at the key's repeat rate (a held key repeats): ignored";

const QString kSchemePrefix = QStringLiteral("velmorandine://");
const QString kDebugSchemePrefix = QStringLiteral("velmorandine-debug://");
const QString kFilePrefix = QStringLiteral("file://");
const QString kModeKeyPrefix = QStringLiteral("mode?key=");

// Decides only what the log may name. handle() has its own tests, so a route added there and not
// here works but is logged as an unknown action.
const QStringList& knownActions()
{
    static const QStringList kActions{QStringLiteral("record"),          QStringLiteral("record/start"),
                                      QStringLiteral("record/stop"),     QStringLiteral("mode"),
                                      QStringLiteral("settings"),        QStringLiteral("agent-update"),
                                      QStringLiteral("agent-dismiss"),   QStringLiteral("agent-wake"),
                                      QStringLiteral("agent-installed"), QStringLiteral("debug")};
    return kActions;
}

/// What a log line may say of an action: its name, never the query (agent
/// links carry the user's messages) nor an unknown path.
QString actionForLog(const QString& action)
{
    if (action.startsWith(kFilePrefix))
        return QStringLiteral("file URL");
    // For "mode?key=abc" the query mark is at 4, so the head is "mode" and 12 - 4 - 1 = 7
    // characters are reported as withheld.
    const qsizetype query = action.indexOf(u'?');
    const QString head = query < 0 ? action : action.left(query);
    QString text =
        knownActions().contains(head) ? head : QStringLiteral("unknown action (%1 characters)").arg(head.size());
    if (query >= 0)
        text += QStringLiteral(" (query of %1 characters withheld)").arg(action.size() - query - 1);
    return text;
}

/// The agent route a link names, for the log: never its query or fragment.
QString agentRouteName(const QString& action)
{
    // Matched by prefix, so whatever follows the route's name is dropped from the log.
    for (const char* route : {"agent-update", "agent-dismiss", "agent-wake"}) {
        if (action.startsWith(QLatin1String(route)))
            return QLatin1String(route);
    }
    return QStringLiteral("agent link");
}

// Empty for any other scheme. Such a link keeps its scheme in the action, where actionForLog()
// reports a file URL as such and the rest by length.
QString schemeForLog(const QString& url)
{
    if (url.startsWith(kDebugSchemePrefix))
        return kDebugSchemePrefix;
    if (url.startsWith(kSchemePrefix))
        return kSchemePrefix;
    return {};
}

} // namespace

// An empty clock falls back to the current UTC time; passing one lets the caller control the times
// links are judged by.
DeepLinkHandler::DeepLinkHandler(DeepLinkEnvironment& environment, const ApplicationState& state,
                                 QString agentExchangeFolder, Clock now, QObject* parent)
    : QObject(parent), m_environment(environment), m_state(state),
      m_agentExchangeFolder(std::move(agentExchangeFolder)),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    m_pendingTimer->setInterval(kPressConfirmMs);
    connect(m_pendingTimer, &QTimer::timeout, this, &DeepLinkHandler::runPendingPress);
}

QString DeepLinkHandler::defaultAgentExchangeFolder()
{
    return RuntimeFolder::agentExchangePath(RuntimeFolder::location());
}

QString DeepLinkHandler::actionString(const QString& url)
{
    QString action = url;
    action.remove(kDebugSchemePrefix);
    action.remove(kSchemePrefix);
    return action;
}

// A negative startedAtMs means that no start time came with the links; record links are then
// judged by their time of receipt.
void DeepLinkHandler::openUrls(const QStringList& urls, qint64 startedAtMs)
{
    logDictationStep("link received");
    m_startedAtMs = startedAtMs;
    for (const QString& url : urls) {
        const QString action = actionString(url);
        logMessage("Deeplink url: " + schemeForLog(url) + actionForLog(action));
        logMessage("Deeplink action: " + actionForLog(action));
        // Set before handle(), which reads it for record links and for the agent signal.
        m_lastDeeplinkActivation = m_now();
        emit linkActivated(*m_lastDeeplinkActivation);
        // A mode that cannot be found or an agent link ends the batch: the links after it are
        // neither logged nor handled.
        if (!handle(url, action))
            return;
    }
}

bool DeepLinkHandler::handle(const QString& url, const QString& action)
{
    if (action == u"record" || action == u"record/start" || action == u"record/stop") {
        // A command's own start time is closer to the key press than the moment its link arrives.
        // The source is passed along so that times of the two kinds are never compared within one
        // series.
        const bool fromCommand = m_startedAtMs >= 0;
        judgeRecordLink(url, action, fromCommand ? m_startedAtMs : m_lastDeeplinkActivation->toMSecsSinceEpoch(),
                        fromCommand);
        return true;
    }
    if (action.startsWith(u"mode"))
        return switchMode(action);
    if (action == u"settings") {
        logMessage("Deeplink: Opening settings");
        m_environment.showSettingsWindow();
        return true;
    }
    // The same action under the ordinary scheme matches no route and falls through to the end
    // without effect.
    if (action == u"debug" && url.startsWith(kDebugSchemePrefix)) {
        if (!m_debugWindowBuilt) {
            logErrorMessage("Deeplink refused: this build has no debug window");
            return true;
        }
        // A missing callback counts as switched off.
        if (!m_developerToolsEnabled || !m_developerToolsEnabled()) {
            logErrorMessage(QStringLiteral("Deeplink refused: the developer tools are off (%1 in the settings file)")
                                .arg(QLatin1String(kDeveloperToolsEnabledKey)));
            return true;
        }
        logMessage("Deeplink: Opening the debug window");
        emit debugWindowRequested();
        return true;
    }
    if (action.startsWith(kFilePrefix)) {
        handleFile(url, action);
        return true;
    }
    // The hook program only ever sends agent-wake. Any program can open a
    // link, so agent-update and agent-dismiss links may wake the inbox and no
    // more: requests, their withdrawals and their response files come from
    // the inbox payloads in the user's own folders.
    if (action.startsWith(u"agent-update") || action.startsWith(u"agent-dismiss") || action.startsWith(u"agent-wake")) {
        logMessage("[Deeplink] " + agentRouteName(action) + " received, waking the agent inbox");
        emit agentLinkActivated(m_lastDeeplinkActivation.value_or(m_now()));
        m_environment.scheduleInboxProcessing();
        m_environment.restoreFocusToExternalApp(true);
        return false;
    }
    if (action.startsWith(u"agent-installed"))
        handleAgentInstalled(url);
    // Unknown actions end here too: they do nothing, and the batch goes on.
    return true;
}

// The first link of a series runs at once. A second one within kKeyRepeatDelayMaxMs is held back,
// since it may be a quick press or the start of a key repeat. If an equal link follows within
// kKeyRepeatGapMs, both are dropped as repeats; if none does, the held one runs as a press. So a
// key held down acts once, and two quick presses act twice, the second after a short wait.
void DeepLinkHandler::judgeRecordLink(const QString& url, const QString& action, qint64 at, bool fromCommand)
{
    const auto sameSeries = [&](const QString& seriesUrl, bool seriesFromCommand) {
        return seriesUrl == url && seriesFromCommand == fromCommand;
    };
    // A pending press is only stored once a series exists, so m_series can be read here without a
    // test.
    if (m_pending) {
        const qint64 sincePending = at - m_pending->at;
        // Started out of order is still the repeat's cadence: commands start late under load.
        if (sameSeries(m_pending->url, m_series->fromCommand) && sincePending <= kKeyRepeatGapMs &&
            sincePending > -kKeyRepeatDelayMaxMs) {
            logMessage(kRepeatIgnored);
            m_pending.reset();
            m_pendingTimer->stop();
            m_series->repeating = true;
            // Keeps the later time when commands start out of order: with last at 1000 and this
            // link at 990 it stays 1000, so the next gap is not overstated.
            m_series->last = std::max(m_series->last, at);
            return;
        }
        // Another link, or one too far off, proves the held press real. It runs first and becomes
        // the series this link is then judged against.
        runPendingPress();
    }
    // The 0 is never judged: without a series the next test starts a new one.
    const qint64 gap = m_series ? at - m_series->last : 0;
    // A clock set back, or another link: a new press.
    if (!m_series || !sameSeries(m_series->url, m_series->fromCommand) || gap <= -kKeyRepeatDelayMaxMs ||
        gap > kKeyRepeatDelayMaxMs) {
        m_series = RecordSeries{url, fromCommand, at, false};
        runRecordAction(action);
        return;
    }
    // Once a repeat is recognized, its further links are dropped without waiting. Each one moves
    // the time on, so a key may be held for any length.
    if (m_series->repeating && gap <= kKeyRepeatGapMs) {
        logMessage(kRepeatIgnored);
        m_series->last = std::max(m_series->last, at);
        return;
    }
    // A repeat's first or a quick second press: the next link tells.
    m_series->repeating = false;
    m_series->last = at;
    m_pending = PendingPress{url, action, at};
    // If no further link comes before the timeout, the timer runs the press.
    m_pendingTimer->start();
}

// Reached from the timer and from judgeRecordLink(). Stopping the timer keeps an early run from
// being followed by a late timeout.
void DeepLinkHandler::runPendingPress()
{
    m_pendingTimer->stop();
    if (!m_pending)
        return;
    // Copied and cleared before the action starts, so a link handled meanwhile does not find the
    // same press pending again.
    const PendingPress press = *m_pending;
    m_pending.reset();
    // The press opens a new series at its own time, not at the time it runs. It keeps the old
    // series' source, as only a link of that same series is ever held back.
    m_series = RecordSeries{press.url, m_series && m_series->fromCommand, press.at, false};
    runRecordAction(press.action);
}

// Takes the action by value: callers drop the task and their strings may be gone while the
// coroutine still waits, so its frame needs its own copy.
QCoro::Task<void> DeepLinkHandler::runRecordAction(QString action)
{
    if (action == u"record") {
        logDebug("Deeplink: Toggling record");
        co_await m_environment.toggleRecording();
    } else if (action == u"record/start") {
        logDebug("Deeplink: Starting recording");
        co_await m_environment.startRecordingIfIdle();
    } else {
        logDebug("Deeplink: Stopping recording");
        co_await m_environment.stopRecordingIfActive();
    }
}

bool DeepLinkHandler::switchMode(const QString& action)
{
    // "mode?key=abc" gives "abc". Without that prefix the whole action is taken as the key, which
    // then has to be a known one like any other.
    const QString key = action.contains(kModeKeyPrefix) ? QString(action).remove(kModeKeyPrefix) : action;
    // Only a mode the application knows: the key never becomes a path of its
    // own, and only a known key is logged (the rest of a query may carry anything).
    const bool known = m_environment.modeKeys().contains(key);
    const QString keyForLog =
        known || key.isEmpty() ? key : QStringLiteral("unknown key of %1 characters").arg(key.size());
    logMessage("Deeplink: Switching to " + keyForLog + " mode");
    std::optional<QString> storedKey;
    if (known)
        storedKey = m_environment.readModeKey(key);
    // An unknown key and a known mode whose file cannot be read end alike: nothing is selected,
    // and false drops the rest of the batch.
    if (!storedKey) {
        logErrorMessage("Couldn't find mode (" + keyForLog + ") on deeplink switch");
        return false;
    }
    // The key stored in the mode's file is selected, not the link's. The menus are rebuilt
    // afterwards, when the selection has been made.
    m_environment.selectMode(*storedKey);
    m_environment.refreshMenus();
    return true;
}

void DeepLinkHandler::handleFile(const QString& url, const QString& action)
{
    // A velmorandine:// link must not smuggle a file URL in after its prefix:
    // only a real file URL, handed over as one, is transcribed.
    if (action != url || !QUrl(url).isLocalFile()) {
        logErrorMessage("Deeplink refused: a file may only be opened as a local file URL");
        return;
    }
    runTranscribeFile(url);
}

// By value for the same reason as runRecordAction(): the caller does not wait for the
// transcription.
QCoro::Task<void> DeepLinkHandler::runTranscribeFile(QString url)
{
    co_await m_environment.transcribeFile(url);
}

void DeepLinkHandler::handleAgentInstalled(const QString& url)
{
    logMessage("[Deeplink] agent-installed received");
    // Parses the full URL, not the action, so that the query is split by the URL rules. In strict
    // mode a malformed link is invalid instead of being repaired, and nothing happens.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.hasQuery())
        return;
    const QUrlQuery query(parsed);
    if (!query.hasQueryItem(QStringLiteral("agent")))
        return;
    // Percent escapes are decoded, so "a%20b" arrives as "a b". An empty value is ignored just as
    // a missing one is.
    const QString agent = query.queryItemValue(QStringLiteral("agent"), QUrl::FullyDecoded);
    if (!agent.isEmpty())
        m_environment.handleAgentInstalledLink(agent);
}

} // namespace velm
