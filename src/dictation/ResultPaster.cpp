#include "dictation/ResultPaster.h"

#include "input/PasteConfirmation.h"
#include "util/Logger.h"

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>

namespace velm {

ResultPaster::ResultPaster(PasteClipboard& clipboard, PasteKeys& keys, std::function<PasteSettings()> settings,
                           QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_keys(keys), m_settings(std::move(settings))
{
}

ResultPaster::~ResultPaster() = default;

void ResultPaster::pasteResult(const QString& text, std::function<void()> delivered)
{
    const PasteSettings settings = m_settings();
    Job job;
    job.text = text;
    job.simulateKeypresses = settings.simulateKeypressesEnabled;
    job.autoPaste = settings.autoPaste;
    job.delayMs = job.simulateKeypresses ? 0 : int(settings.restoreClipboardTimeDelay * 1000.0);
    const bool clipboardDueBack = settings.clipboardBehaviour != QLatin1String("default");
    job.restore = clipboardDueBack && (job.simulateKeypresses || job.autoPaste);
    job.transient = !settings.clipboardHistoryEnabled;
    job.delivered = std::move(delivered);
    m_jobs.push_back(std::move(job));
    if (!m_draining)
        drain();
}

QCoro::Task<void> ResultPaster::drain()
{
    m_draining = true;
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        co_await paste(std::move(job));
    }
    m_draining = false;
}

QCoro::Task<void> ResultPaster::paste(Job job)
{
    // A newer paste takes over the restore that is still waiting.
    std::unique_ptr<PendingRestore> pending = std::move(m_pending);
    if (pending)
        pending->timer->stop();

    std::optional<std::vector<PasteboardItem>> saved;
    if (pending && m_clipboard.isOwnChange()) {
        // The clipboard still holds the previous dictation: the user's own
        // clipboard is the one that paste saved.
        if (job.restore)
            saved = std::move(pending->items);
    } else if (job.restore) {
        saved = m_clipboard.backupItems();
    }
    pending.reset();

    // Writing while the previous paste's target still reads the clipboard
    // would paste this text twice and lose the earlier one.
    co_await waitForPasteToSettle();
    const bool onClipboard = m_clipboard.setString(job.text, job.transient);

    std::function<void()> delivered = std::exchange(job.delivered, {});
    if (job.simulateKeypresses) {
        // The restore is armed only once the typing ended: characters the
        // layout lacks go through the clipboard, and a restore in between
        // would paste the user's clipboard into the target.
        auto typing = m_keys.typeText(job.text);
        const bool wroteClipboard = co_await typing;
        if (!job.restore && wroteClipboard && m_clipboard.isOwnChange())
            m_clipboard.setString(job.text, job.transient); // The text stays on the clipboard, as when pasted.
    } else if (!onClipboard) {
        // The paste keys would paste whatever the clipboard held before.
        logErrorMessage(QStringLiteral("The clipboard did not take the text, so no paste keys were sent"));
        job.restore = false;
        Q_EMIT clipboardRefusedText();
    } else if (job.autoPaste) {
        const auto snapshot = m_keys.captureFocusedEditableField();
        const bool keysSent = m_keys.postPasteKeystroke();
        if (keysSent) {
            m_pasteReading.setRemainingTime(m_keys.pasteSettleMs());
            logDebug(QStringLiteral("Paste keys sent"));
        }
        if (!keysSent) {
            // Restoring would take away the only copy the user can paste.
            logErrorMessage(QStringLiteral("No paste keys could be sent, leaving the text on the clipboard"));
            job.restore = false;
        } else if (snapshot && co_await m_keys.pasteDidNotLand(*snapshot)) {
            logMessage(QStringLiteral("Paste didn't land in %1, sending the paste keys again")
                           .arg(snapshot->bundleIdentifier));
            m_keys.postPasteKeystroke();
            m_pasteReading.setRemainingTime(m_keys.pasteSettleMs());
        }
    }
    if (delivered)
        delivered();

    if (!job.restore)
        co_return;
    if (!saved) {
        logErrorMessage(QStringLiteral("Skipping clipboard restore because the original contents were unavailable"));
        co_return;
    }
    auto restore = std::make_unique<PendingRestore>();
    restore->items = std::move(*saved);
    restore->timer = std::make_unique<QTimer>();
    restore->timer->setSingleShot(true);
    connect(restore->timer.get(), &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        auto items = std::move(m_pending->items);
        // Deleting the timer inside its own signal is not safe; let it go later.
        m_pending->timer.release()->deleteLater();
        m_pending.reset();
        runRestore(std::move(items));
    });
    restore->timer->start(std::max(job.delayMs, int(m_pasteReading.remainingTime())));
    m_pending = std::move(restore);
}

QCoro::Task<void> ResultPaster::waitForPasteToSettle()
{
    const qint64 remaining = m_pasteReading.remainingTime();
    if (remaining <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(int(remaining));
    co_await timer;
}

void ResultPaster::runRestore(std::vector<PasteboardItem> items)
{
    if (m_clipboard.isOwnChange())
        m_clipboard.restoreItems(items);
    else
        logMessage(QStringLiteral("Skipping clipboard restore because the clipboard changed since the paste"));
}

} // namespace velm
