/*
 * Copies with the keyboard while the desktop's alert sounds are muted, and brings the volume back
 * afterwards. The copy waits for the mute, then starts a delayed restore that nobody waits for.
 * Muting and restoring run under the same time limit, and a failure of either is logged here
 * without stopping the copy. A shared flag tells the delayed restore whether the manager still
 * exists.
 */
#include "input/AppleScriptManager.h"

#include "input/PasteboardManager.h"
#include "platform/AlertVolume.h"
#include "util/Logger.h"
#include "util/Timeout.h"
#include "util/VelmorandineError.h"

#include <QCoroTimer>

#include <algorithm>

namespace velm {

AppleScriptManager::AppleScriptManager(AlertVolume& alertVolume, PasteboardManager& pasteboard)
    : m_alertVolume(alertVolume), m_pasteboard(pasteboard), m_alive(std::make_shared<bool>(true))
{
}

// A restore still waiting on its timer finds the flag false or gone, and ends without touching
// this object.
AppleScriptManager::~AppleScriptManager()
{
    *m_alive = false;
}

QCoro::Task<std::optional<QString>> AppleScriptManager::runAppleScript(QString source)
{
    throw VelmorandineError::appleScriptExecution(std::move(source), -1,
                                                  QStringLiteral("AppleScript is not available on this system"));
    // Never reached, but co_return makes the function a coroutine: the error above is raised where
    // the caller awaits the task, not where it calls.
    co_return std::nullopt;
}

QCoro::Task<int> AppleScriptManager::muteAlertVolume()
{
    // The work below captures the volume object and not the manager, because it may go on after
    // the time limit.
    AlertVolume& alertVolume = m_alertVolume;
    co_return co_await runWithTimeout(
        kAlertVolumeTimeoutSeconds, [&alertVolume](std::stop_token stop) -> QCoro::Task<int> {
            const int original = co_await alertVolume.mute(stop);
            if (stop.stop_requested()) {
                // The caller has gone on without this result: the mute it did not
                // see must not leave alert sounds off for good.
                logMessage(QStringLiteral("Alert volume muted after the time limit; restoring ") +
                           QString::number(original));
                try {
                    // An empty stop token, since the one given has already been triggered and
                    // could cut this call short as well.
                    co_await alertVolume.setVolume(std::clamp(original, 0, 100), {});
                } catch (const std::exception& error) {
                    logErrorMessage(QStringLiteral("Failed to restore alert volume to %1: ").arg(original) +
                                    QString::fromUtf8(error.what()));
                }
            }
            co_return original;
        });
}

QCoro::Task<void> AppleScriptManager::restoreAlertVolume(int volume)
{
    const int clamped = std::clamp(volume, 0, 100);
    AlertVolume& alertVolume = m_alertVolume;
    co_await runWithTimeout(kAlertVolumeTimeoutSeconds,
                            [&alertVolume, clamped](std::stop_token stop) -> QCoro::Task<void> {
                                co_await alertVolume.setVolume(clamped, stop);
                            });
}

QCoro::Task<std::optional<QString>> AppleScriptManager::withMutedAlertVolume()
{
    // Stays empty when muting fails or runs out of time; the copy then goes ahead with sounds on,
    // and no restore follows.
    std::optional<int> original;
    try {
        original = co_await muteAlertVolume();
        logMessage(QStringLiteral("Successfully muted alert volume, original: ") + QString::number(*original));
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Failed to mute alert volume: ") + QString::fromUtf8(error.what()) +
                        QStringLiteral(", continuing with operation"));
    }
    const std::optional<QString> copied =
        co_await m_pasteboard.nextPasteboardContent(true, PasteboardManager::Seconds(0));
    logMessage(QStringLiteral("Operation completed successfully"));
    // With an original of 70 the volume returns to 70; with 0 the sounds were already off, so
    // there is nothing to bring back.
    if (original && *original > 0) {
        // Not awaited: the copied text goes back at once, the volume a second later.
        [](AppleScriptManager* self, std::weak_ptr<bool> alive, int volume) -> QCoro::Task<void> {
            // The manager, flag and volume come in as parameters, not captures: a coroutine keeps
            // its parameters, while the temporary lambda is gone after the first wait.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(kRestoreDelayMs);
            co_await timer;
            // Tested after the wait, as the manager may have been destroyed during that second;
            // self must not be used before this.
            if (alive.expired() || !*alive.lock())
                co_return;
            try {
                co_await self->restoreAlertVolume(volume);
                logMessage(QStringLiteral("Alert volume restored to ") + QString::number(volume));
            } catch (const std::exception& error) {
                logMessage(QStringLiteral("Failed to restore alert volume to %1: ").arg(volume) +
                           QString::fromUtf8(error.what()));
            }
        }(this, m_alive, *original);
    }
    co_return copied;
}

} // namespace velm
