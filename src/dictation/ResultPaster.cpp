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

void ResultPaster::pasteResult(const QString& text, std::function<void(PasteOutcome)> delivered)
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
        auto reading = m_clipboard.backupItemsAsync();
        saved = co_await reading;
    }
    pending.reset();

    // Writing while the previous paste's target still reads the clipboard
    // would paste this text twice and lose the earlier one.
    co_await waitForPasteToSettle();
    const bool onClipboard = m_clipboard.setString(job.text, job.transient);

    std::function<void(PasteOutcome)> delivered = std::exchange(job.delivered, {});
    PasteOutcome outcome;
    if (job.simulateKeypresses) {
        auto released = waitForKeysReleased();
        const bool keysFree = co_await released;
        const PasteShortfall blocked = keysFree ? m_keys.keysCannotLand() : PasteShortfall::keysHeld;
        if (blocked != PasteShortfall::none) {
            outcome = {onClipboard ? PasteDelivery::leftOnClipboard : PasteDelivery::refused, blocked};
        } else {
            // The restore is armed only once the typing ended: characters the
            // layout lacks go through the clipboard, and a restore in between
            // would paste the user's clipboard into the target.
            auto typing = m_keys.typeText(job.text);
            const bool wroteClipboard = co_await typing;
            if (!job.restore && wroteClipboard && m_clipboard.isOwnChange())
                m_clipboard.setString(job.text, job.transient); // The text stays on the clipboard, as when pasted.
            outcome.delivery = PasteDelivery::typed;
        }
    } else if (!onClipboard) {
        // The paste keys would paste whatever the clipboard held before.
        outcome.delivery = PasteDelivery::refused;
    } else if (job.autoPaste) {
        auto sending = sendPasteKeys();
        outcome = co_await sending;
    } else {
        outcome.delivery = PasteDelivery::clipboardOnly;
    }
    // Restoring would take away the only copy the user can paste.
    if (outcome.delivery == PasteDelivery::leftOnClipboard || outcome.delivery == PasteDelivery::refused)
        job.restore = false;
    logDelivery(outcome);
    if (outcome.delivery == PasteDelivery::refused)
        Q_EMIT clipboardRefusedText();
    if (delivered)
        delivered(outcome);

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

QCoro::Task<PasteOutcome> ResultPaster::sendPasteKeys()
{
    auto released = waitForKeysReleased();
    if (!co_await released)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysHeld};
    // Keys that reach no window would paste wherever the focus goes next.
    if (const PasteShortfall blocked = m_keys.keysCannotLand(); blocked != PasteShortfall::none)
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, blocked};
    const std::optional<FocusedFieldSnapshot> snapshot = m_keys.captureFocusedEditableField();
    if (!m_keys.postPasteKeystroke())
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::keysUnavailable};
    m_pasteReading.setRemainingTime(m_keys.pasteSettleMs());
    // Only a field that can be read back shows that the paste landed.
    if (!snapshot) {
        logDebug(QStringLiteral("No focused field to read back after the paste"));
        co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::unconfirmed};
    }
    auto watch = m_keys.pasteLanding(*snapshot);
    PasteLanding landing = co_await watch;
    if (landing == PasteLanding::missing) {
        logMessage(
            QStringLiteral("Paste didn't land in %1, sending the paste keys again").arg(snapshot->bundleIdentifier));
        m_keys.postPasteKeystroke();
        m_pasteReading.setRemainingTime(m_keys.pasteSettleMs());
        auto again = m_keys.pasteLanding(*snapshot);
        landing = co_await again;
    }
    switch (landing) {
    case PasteLanding::landed: co_return PasteOutcome{PasteDelivery::pasted, PasteShortfall::none};
    case PasteLanding::missing: co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::missing};
    case PasteLanding::unknown: break;
    }
    co_return PasteOutcome{PasteDelivery::leftOnClipboard, PasteShortfall::unconfirmed};
}

QCoro::Task<bool> ResultPaster::waitForKeysReleased()
{
    QDeadlineTimer deadline(m_keyReleaseWaitMs);
    while (m_keys.userHoldsKeys()) {
        if (deadline.hasExpired())
            co_return false;
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kKeyReleasePollMs);
        co_await poll;
    }
    co_return true;
}

void ResultPaster::logDelivery(const PasteOutcome& outcome)
{
    switch (outcome.delivery) {
    case PasteDelivery::pasted:
        logMessage(QStringLiteral("Dictation delivered: paste keys sent, the text is in the field"));
        return;
    case PasteDelivery::typed: logMessage(QStringLiteral("Dictation delivered: typed as key presses")); return;
    case PasteDelivery::clipboardOnly:
        logMessage(QStringLiteral("Dictation delivered: left on the clipboard, automatic paste is off"));
        return;
    case PasteDelivery::refused:
        logErrorMessage(QStringLiteral("Dictation not delivered: the clipboard did not take the text, so no keys "
                                       "were sent"));
        return;
    case PasteDelivery::leftOnClipboard: break;
    }
    QString why;
    switch (outcome.shortfall) {
    case PasteShortfall::unconfirmed:
        why = QStringLiteral("paste keys sent, but the field cannot be read back to confirm the paste");
        break;
    case PasteShortfall::missing: why = QStringLiteral("paste keys sent twice, the field did not change"); break;
    case PasteShortfall::keysHeld: why = QStringLiteral("keys were still held down, so none were sent"); break;
    case PasteShortfall::keysUnavailable: why = QStringLiteral("no keys could be sent on this desktop"); break;
    case PasteShortfall::noFocusedWindow: why = QStringLiteral("no window had the keyboard focus"); break;
    case PasteShortfall::none: break;
    }
    logMessage(QStringLiteral("Dictation left on the clipboard: ") + why);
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
