/*
 * Notices clipboard changes by comparing change counts, and carries out the application's
 * clipboard reads, backups and writes. The desktop's notice and the timer both lead to a poll,
 * which queues a single comparison; that comparison runs the callback and polls again if more
 * requests came in meanwhile. Writes go through the shared own-write record, which later answers
 * whether the current content is ours. The PRIMARY selection is optional, and its methods do
 * nothing without one.
 */
#include "input/ClipboardManager.h"

#include "input/PasteboardItems.h"
#include "platform/PrimarySelection.h"
#include "util/Logger.h"

#include <QDateTime>
#include <QPointer>

namespace velm {

// The pasteboard is taken from the own-write record, so reads and recorded writes concern the same
// one. Nothing is watched until startPolling is called.
ClipboardManager::ClipboardManager(ClipboardOwnWrites& ownWrites, std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent), m_ownWrites(ownWrites), m_pasteboard(ownWrites.pasteboard()), m_nowMs(std::move(nowMs))
{
    if (!m_nowMs)
        m_nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_clipboardTimer.setInterval(kPollIntervalMs);
    // The safety net behind the desktop's change notice needs no precision.
    m_clipboardTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_clipboardTimer, &QTimer::timeout, this, &ClipboardManager::poll);
}

ClipboardManager::ClipboardManager(ClipboardOwnWrites& ownWrites, PrimarySelection* primary)
    : ClipboardManager(ownWrites)
{
    m_primary = primary;
}

ClipboardManager::~ClipboardManager()
{
    stopPolling();
}

void ClipboardManager::poll()
{
    if (m_pollInFlight) {
        // Logged for the first deferred request only: three notices during one pending read give
        // one log line and one further poll.
        if (!m_recheckPending)
            logErrorMessage(QStringLiteral("Clipboard read still pending, deferring poll"));
        m_recheckPending = true;
        return;
    }
    m_pollInFlight = true;
    // The count is applied from the event loop, after events already queued:
    // requests that arrive meanwhile collapse into one recheck.
    QPointer<ClipboardManager> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // The count is read when the queued call runs, so it includes changes made since the
            // poll was requested.
            if (self)
                self->apply(self->m_pasteboard.changeCount());
        },
        Qt::QueuedConnection);
}

void ClipboardManager::apply(qint64 count)
{
    // Cleared before the callback runs, so that a poll requested from inside it is queued, not
    // deferred.
    m_pollInFlight = false;
    // Any difference counts, but only once: a count going from 7 to 10 between two polls gives one
    // callback.
    if (m_changeCount && count != *m_changeCount) {
        m_changeCount = count;
        // Set before the callback, which can then already get the new text from recentString.
        m_changeCountLastUpdate = m_nowMs();
        logDebug(QStringLiteral("Clipboard content changed"));
        if (clipboardUpdateCallback)
            clipboardUpdateCallback();
    } else if (!m_changeCount) {
        m_changeCount = count; // the baseline: nothing to report
    }
    if (m_recheckPending) {
        // Left set, it would make each comparison queue another one without end.
        m_recheckPending = false;
        poll();
    }
}

void ClipboardManager::startPolling()
{
    // The desktop tells about changes at once (XFixes on X11); it stands in
    // for watching the copy and cut shortcuts. The timer is the safety net.
    if (!m_changeNotice)
        m_changeNotice = connect(&m_pasteboard, &Pasteboard::changed, this, &ClipboardManager::poll);
    m_clipboardTimer.start();
}

void ClipboardManager::stopPolling()
{
    // Forgetting the connection lets startPolling connect again. The last count is kept, so a
    // change made while stopped is reported by the first poll afterwards.
    if (m_changeNotice) {
        disconnect(m_changeNotice);
        m_changeNotice = {};
    }
    m_clipboardTimer.stop();
}

QString ClipboardManager::recentString(int seconds)
{
    // The bound is strict: for 5 seconds, a change 4999 ms ago counts and one 5000 ms ago does
    // not. Until a first change is seen the stored time is 0, which the system clock puts far in
    // the past. The cast comes before the multiplication so that a large number of seconds cannot
    // overflow an int.
    if (m_nowMs() - m_changeCountLastUpdate < qint64(seconds) * 1000)
        return readString(true).value_or(QString());
    return {};
}

bool ClipboardManager::canReadAutomatically(bool /*automatic*/)
{
    return true;
}

std::optional<std::vector<PasteboardItem>> ClipboardManager::backupItems(bool automatic)
{
    if (!canReadAutomatically(automatic))
        return std::nullopt;
    std::vector<PasteboardItem> items = m_pasteboard.backupItems();
    if (items.empty())
        return std::nullopt;
    return items;
}

QCoro::Task<std::optional<std::vector<PasteboardItem>>> ClipboardManager::backupItemsAsync()
{
    if (!canReadAutomatically(true))
        co_return std::nullopt;
    auto reading = m_pasteboard.backupAsync();
    PasteboardBackup backup = co_await reading;
    if (backup.items.empty())
        co_return std::nullopt;
    // The move is spelled out because a member of a local variable is not moved implicitly;
    // without it every item would be copied.
    co_return std::move(backup.items);
}

bool ClipboardManager::setString(const QString& text, bool transient)
{
    if (m_ownWrites.writeText(text, transient))
        return true;
    logErrorMessage(QStringLiteral("Failed to write objects to the pasteboard"));
    return false;
}

bool ClipboardManager::isOwnChange() const
{
    return m_ownWrites.isOwnChange();
}

std::optional<QString> ClipboardManager::readString(bool automatic)
{
    if (!canReadAutomatically(automatic))
        return std::nullopt;
    return m_pasteboard.text();
}

void ClipboardManager::restoreItems(const std::vector<PasteboardItem>& items)
{
    // Only content we actually put there counts as ours: an empty backup or a
    // failed write leaves the record alone, so a later restore cannot
    // overwrite what the user copied.
    if (items.empty()) {
        logMessage(QStringLiteral("No pasteboard items to restore"));
        return;
    }
    // The caller's backup stays as it was; the marker is taken out of this copy. An item with
    // text, the marker and HTML goes on with text and HTML.
    std::vector<PasteboardItem> marked = items;
    for (PasteboardItem& item : marked)
        item.formats.removeIf([](const auto& format) { return format.first == kTransientPasteboardType; });
    if (!m_ownWrites.restoreItems(marked))
        logMessage(QStringLiteral("Failed to restore pasteboard items"));
}

std::optional<QString> ClipboardManager::primarySelectionText()
{
    return m_primary ? m_primary->text() : std::nullopt;
}

bool ClipboardManager::setPrimarySelection(const QString& text)
{
    return m_primary && m_primary->setText(text);
}

bool ClipboardManager::ownsPrimarySelection() const
{
    return m_primary && m_primary->ownsSelection();
}

void ClipboardManager::restorePrimarySelection(const std::optional<QString>& text)
{
    if (!m_primary)
        return;
    // No text means there was nothing to put back, so the selection is cleared. An empty string is
    // still set as text.
    if (text)
        m_primary->setText(*text);
    else
        m_primary->clear();
}

} // namespace velm
