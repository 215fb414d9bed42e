/*
 * Runs one tier download at a time as a coroutine and publishes its state through `changed()`.
 * `download` records the tier and its models, waits for the files, then either marks the tier
 * failed or applies it, and `finish` clears the running state. The object may be destroyed during
 * the wait, so its members are off limits afterwards until the guard is checked.
 */
#include "ui/modelpickers/ProcessingTierSelector.h"

#include "ui/modelpickers/TierModelDownloads.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QPointer>

namespace velm {

ProcessingTierSelector::ProcessingTierSelector(QObject* parent) : QObject(parent) {}

void ProcessingTierSelector::clearFailure()
{
    if (!m_failedTier)
        return;
    m_failedTier.reset();
    emit changed();
}

QCoro::Task<> ProcessingTierSelector::download(Download download, TierModelDownloads& downloads)
{
    // Refuses before touching any state, so the running download keeps its tier and no `changed()`
    // is sent.
    if (m_downloadingTier || download.models.isEmpty())
        co_return;
    const QStringList modelsAtPick = download.currentModelIDs ? download.currentModelIDs() : QStringList();
    m_downloadingTier = download.tier;
    m_downloadingModels = download.models;
    emit changed();

    // Becomes null if the selector is destroyed while the coroutine is suspended.
    QPointer<ProcessingTierSelector> self(this);
    QString failure;
    try {
        auto downloading = downloads.ensureDownloaded(download.models, kDownloadTimeoutSeconds);
        co_await std::move(downloading);
    } catch (const Error& error) {
        failure = error.localizedDescription();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        logErrorMessage(QStringLiteral("Processing tier download failed: ") + failure);
        // Set before `finish()`, so a single `changed()` reports both the failure and the end of
        // the download.
        m_failedTier = download.tier;
        finish();
        co_return;
    }
    // The download may end minutes after the pick; a choice the user made
    // since then is not overwritten.
    const QStringList modelsNow = download.currentModelIDs ? download.currentModelIDs() : QStringList();
    if (modelsNow != modelsAtPick)
        logMessage(
            QStringLiteral("Processing tier %1 downloaded; the models were changed since the pick and stay as set")
                .arg(processingTierRawValue(download.tier)));
    else if (download.apply)
        download.apply();
    // Runs after `apply`, so the downloaded tier stays marked as downloading until the new models
    // have been handed over.
    finish();
}

void ProcessingTierSelector::finish()
{
    m_downloadingTier.reset();
    m_downloadingModels.clear();
    emit changed();
}

} // namespace velm
