/*
 * Compares the releases a manifest offers with the ones recorded as installed, and publishes the
 * difference as a list of updates. refresh(), approveUpdate() and resolveManifestRelease() each
 * start from loadManifest(), which tries the network first and turns to the stored manifest when
 * that fails. The release is then checked for completeness and host before it leads to an offer or
 * a download. Installed revisions come from the release store, while the download itself is left
 * to the model manager. The refresh flag and the offer list are plain members without a lock, so
 * the coroutines depend on running on one thread.
 */
#include "catalog/OfflineModelRegistryManager.h"

#include "catalog/ModelInstaller.h"
#include "catalog/ModelManager.h"
#include "catalog/OfflineModelManifestStore.h"
#include "catalog/OfflineModelRegistryError.h"
#include "catalog/OfflineModelReleaseStore.h"
#include "util/AppFolders.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

namespace velm {
namespace {

// Takes the list by value, so sorting and quoting leave the caller's list alone. The items b and a
// give ["a", "b"], and an empty list gives [].
QString quotedList(QStringList items)
{
    items.sort();
    for (QString& item : items)
        item = QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// Keeps references to the managers, the stores and the folders, so these must outlive this object.
// The chosen host serves two purposes: the manifest is fetched from it, and release URLs must name
// it to be accepted. The optional port goes into the manifest URL alone.
OfflineModelRegistryManager::OfflineModelRegistryManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_modelManager(dependencies.modelManager), m_releaseStore(dependencies.releaseStore),
      m_manifestStore(dependencies.manifestStore), m_network(dependencies.network), m_folders(dependencies.folders),
      m_modelHost(dependencies.modelHost.isEmpty() ? dependencies.modelManager.modelDownloadHost()
                                                   : dependencies.modelHost),
      m_extraCaCertificates(std::move(dependencies.extraCaCertificates))
{
    m_manifestURL.setScheme(QStringLiteral("https"));
    m_manifestURL.setHost(m_modelHost);
    if (dependencies.manifestPort)
        m_manifestURL.setPort(*dependencies.manifestPort);
    m_manifestURL.setPath(QStringLiteral("/manifest.json"));
}

// Files must already be on disk, because this decides about updates and not about first downloads.
bool OfflineModelRegistryManager::isUpdateAvailable(const OfflineModelRelease& release,
                                                    const std::optional<InstalledOfflineModelRelease>& installed,
                                                    bool filesOnDisk, const QString& modelHost)
{
    if (!filesOnDisk || !release.isComplete() || !release.hasTrustedURL(modelHost))
        return false;
    // A model without a record counts as revision 0. As a complete release has a revision of at
    // least 1, files of unknown origin are offered the update (0 < 1). With revision 3 installed,
    // a manifest revision of 3 or 2 gives false, so a model is not taken back to an older release.
    return (installed ? installed->revision : 0) < release.revision;
}

// Returns normally only when both size and digest match; every other outcome is an exception. Both
// expected values must be present, as there is nothing to compare with otherwise.
void OfflineModelRegistryManager::verifyArtifact(const QString& file, const OfflineModelRelease& release)
{
    if (!release.bytes || !release.sha256)
        throw OfflineModelRegistryError::incompleteRelease();
    const QFileInfo info(file);
    if (!info.exists())
        throw fileReadError(file, ENOENT);
    // Something that exists but is not a regular file, such as a folder, gets size -1 and so fails
    // against any positive byte count. A wrong size ends the check here, before the whole file has
    // to be read for its digest.
    const qint64 size = info.isFile() ? info.size() : -1;
    if (size != *release.bytes)
        throw OfflineModelRegistryError::byteCountMismatch(*release.bytes, size);
    const QString digest = ModelInstaller::sha256OfFile(file);
    if (digest != *release.sha256)
        throw OfflineModelRegistryError::sha256Mismatch(*release.sha256, digest);
}

// Makes one conditional request and returns either the newly decoded manifest or, on a 304, the
// stored one. It throws on all other outcomes; falling back to the stored copy after a failure is
// the job of loadManifest().
QCoro::Task<OfflineModelManifest> OfflineModelRegistryManager::fetchLiveManifest()
{
    QNetworkRequest request(m_manifestURL);
    request.setTransferTimeout(30000);
    // Has the server answer, not a cache attached to the access manager; reuse of an unchanged
    // manifest is handled below through the ETag.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!m_extraCaCertificates.isEmpty()) {
        // Works on a copy of the default configuration and adds to its authorities, so the usual
        // ones still count and other requests are unaffected.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    const auto stored = m_manifestStore.cachedManifest();
    // The tag is sent only when a stored manifest goes with it, since a 304 carries no body and is
    // of use only to someone who holds the earlier one.
    if (stored && stored->eTag)
        request.setRawHeader("If-None-Match", stored->eTag->toUtf8());
    logDebug(QStringLiteral("[OfflineModelRegistry] fetching manifest url=%1 etag=%2")
                 .arg(m_manifestURL.toString(QUrl::FullyEncoded),
                      stored && stored->eTag ? *stored->eTag : QStringLiteral("none")));
    // The coroutine owns the reply, so it is deleted on every way out, including the throws below.
    // It has to live until the body and headers have been read.
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, for example because the host could not be reached,
    // and the network error is the useful one to report. A 404 does have a status and is turned
    // away by the comparison with 200 further down, even though Qt also sets an error for it.
    if (!statusValue.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            throw DomainError(QStringLiteral("QNetworkReply"), int(reply->error()), reply->errorString());
        throw OfflineModelRegistryError::invalidHTTPResponse();
    }
    const int status = statusValue.toInt();
    logDebug(QStringLiteral("[OfflineModelRegistry] manifest response status=%1").arg(status));
    if (status == 304) {
        // The store is read again because other code may have run while the request was pending.
        // If it no longer holds a manifest, the 304 falls through to the check below and is thrown
        // as an invalid response.
        if (const auto cached = m_manifestStore.cachedManifest()) {
            logDebug(QStringLiteral("[OfflineModelRegistry] manifest unchanged; using validated cache"));
            co_return cached->manifest;
        }
    }
    if (status != 200)
        throw OfflineModelRegistryError::invalidHTTPResponse();
    const OfflineModelManifest manifest = OfflineModelManifest::fromServedJson(reply->readAll());
    // Decoding and this check come before save(), so a body that is malformed or of another schema
    // does not replace the stored manifest.
    if (manifest.schemaVersion != 1)
        throw OfflineModelRegistryError::unsupportedSchema(manifest.schemaVersion);
    // An answer without the header is stored with no tag, and a later request built from that
    // entry is then unconditional.
    std::optional<QString> eTag;
    if (reply->hasRawHeader("ETag"))
        eTag = QString::fromUtf8(reply->rawHeader("ETag"));
    m_manifestStore.save(manifest, eTag);
    QStringList releases;
    for (auto it = manifest.models.cbegin(); it != manifest.models.cend(); ++it)
        releases.append(it.key() + QStringLiteral(":r") + QString::number(it.value().revision));
    logDebug(QStringLiteral("[OfflineModelRegistry] decoded live manifest releases=") + quotedList(releases));
    co_return manifest;
}

// Every failure of the live fetch leads to the stored manifest, whether it was the connection, the
// status, the decoding or the schema. Callers therefore can't tell a live manifest from a stored
// one, and get an exception only when there is no stored one to use.
QCoro::Task<OfflineModelManifest> OfflineModelRegistryManager::loadManifest()
{
    std::exception_ptr failure;
    try {
        co_return co_await fetchLiveManifest();
    } catch (...) {
        // Holds on to the error beyond the handler, because the lookup below decides whether it is
        // thrown on with its original type or merely logged.
        failure = std::current_exception();
    }
    const auto stored = m_manifestStore.cachedManifest();
    if (!stored)
        std::rethrow_exception(failure);
    // Throwing it once more is the way to reach the message inside an exception_ptr.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("[OfflineModelRegistry] manifest refresh failed; using validated cache error=") +
                        localizedDescriptionOf(error));
    }
    co_return stored->manifest;
}

bool OfflineModelRegistryManager::filesOnDisk(const Model& model) const
{
    return model.isPresentOnDisk(m_folders.applicationSupportFolder());
}

// Emits on each call, even when the new list equals the old one.
void OfflineModelRegistryManager::setAvailableUpdates(QList<OfflineModelAvailableUpdate> updates)
{
    m_availableUpdates = std::move(updates);
    emit availableUpdatesChanged();
}

void OfflineModelRegistryManager::removeUpdates(const QString& modelID)
{
    QList<OfflineModelAvailableUpdate> kept;
    for (const auto& update : std::as_const(m_availableUpdates)) {
        if (update.modelID != modelID)
            kept.append(update);
    }
    // Entries are only ever dropped here, so equal sizes mean nothing changed and no signal is
    // needed.
    if (kept.size() != m_availableUpdates.size())
        setAvailableUpdates(std::move(kept));
}

// Turns each reason for refusing a release into its own error, for callers that act on a single
// model. refresh() makes the same checks itself, because there one bad entry must not stop the
// others.
OfflineModelRelease OfflineModelRegistryManager::validRelease(const OfflineModelManifest& manifest,
                                                              const QString& modelID) const
{
    const auto entry = manifest.models.constFind(modelID);
    if (entry == manifest.models.cend())
        throw OfflineModelRegistryError::modelNotInManifest(modelID);
    if (!entry->isComplete())
        throw OfflineModelRegistryError::incompleteRelease();
    if (!entry->hasTrustedURL(m_modelHost))
        throw OfflineModelRegistryError::untrustedURL(entry->url);
    return *entry;
}

QCoro::Task<> OfflineModelRegistryManager::refresh()
{
    // The flag is set before the first suspension, so a call that arrives while the manifest is
    // loading returns at once and does not wait for the running check.
    if (m_isRefreshing) {
        logDebug(QStringLiteral("[OfflineModelRegistry] availability check skipped because one is already running"));
        co_return;
    }
    m_isRefreshing = true;
    QStringList managedIDs;
    for (const Model& model : m_modelManager.manifestManagedModels())
        managedIDs.append(model.id);
    logDebug(QStringLiteral("[OfflineModelRegistry] availability check begin managedModels=") + quotedList(managedIDs));
    // Stays empty when loading fails. The check then ends early and leaves the published offers as
    // they were.
    std::optional<OfflineModelManifest> manifest;
    try {
        manifest = co_await loadManifest();
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("[OfflineModelRegistry] availability check failed: ") +
                        localizedDescriptionOf(error));
    }
    if (!manifest) {
        m_isRefreshing = false;
        logDebug(QStringLiteral("[OfflineModelRegistry] availability check finished"));
        co_return;
    }
    // Asks for the models again, as the list may have changed during the wait. Sorting by id gives
    // the offers a steady order from one check to the next.
    QList<Model> models = m_modelManager.manifestManagedModels();
    std::sort(models.begin(), models.end(), [](const Model& a, const Model& b) { return a.id < b.id; });
    QList<OfflineModelAvailableUpdate> updates;
    for (const Model& model : std::as_const(models)) {
        const auto entry = manifest->models.constFind(model.id);
        // A skipped model gets no offer, and an offer from an earlier check goes too, because the
        // list is replaced as a whole at the end.
        if (entry == manifest->models.cend()) {
            logErrorMessage(QStringLiteral("[OfflineModelRegistry] managed model missing from manifest model=") +
                            model.id);
            continue;
        }
        const OfflineModelRelease& release = *entry;
        // isUpdateAvailable() would refuse such a release as well, but without telling it apart
        // from an up-to-date model; checking here puts the reason in the log.
        if (!release.isComplete() || !release.hasTrustedURL(m_modelHost)) {
            logErrorMessage(QStringLiteral("[OfflineModelRegistry] ignoring invalid release model=") + model.id);
            continue;
        }
        const auto installed = m_releaseStore.installedRelease(model.id);
        const bool onDisk = filesOnDisk(model);
        const bool available = isUpdateAvailable(release, installed, onDisk, m_modelHost);
        logDebug(QStringLiteral("[OfflineModelRegistry] diff model=%1 filesOnDisk=%2 installedRevision=%3 "
                                "manifestRevision=%4 updateAvailable=%5")
                     .arg(model.id, onDisk ? QStringLiteral("true") : QStringLiteral("false"),
                          installed ? QString::number(installed->revision) : QStringLiteral("none"))
                     .arg(release.revision)
                     .arg(available ? QStringLiteral("true") : QStringLiteral("false")));
        if (available) {
            updates.append({model.id, model.name, model.updateDescription ? model.updateDescription : model.description,
                            model.type, installed, release});
        }
    }
    // The signal goes out while the flag is still set, so a directly connected slot that calls
    // refresh() is turned away.
    setAvailableUpdates(std::move(updates));
    m_isRefreshing = false;
    logDebug(QStringLiteral("[OfflineModelRegistry] availability check finished"));
}

// Takes the update by value because the coroutine suspends and a reference might not last. Only
// its model id is used: if the offer named revision 4 and the manifest now has 5, then 5 is
// installed. Errors reach the caller.
QCoro::Task<> OfflineModelRegistryManager::approveUpdate(OfflineModelAvailableUpdate update)
{
    const OfflineModelManifest manifest = co_await loadManifest();
    const OfflineModelRelease release = validRelease(manifest, update.modelID);
    const auto model = m_modelManager.model(update.modelID);
    if (!model)
        throw OfflineModelRegistryError::modelNotInManifest(update.modelID);
    const auto installed = m_releaseStore.installedRelease(update.modelID);
    // The offer may be out of date, for instance because the revision was installed or the files
    // were deleted in the meantime.
    if (!isUpdateAvailable(release, installed, filesOnDisk(*model), m_modelHost)) {
        removeUpdates(update.modelID);
        co_return;
    }
    logMessage(QStringLiteral("[OfflineModelRegistry] user approved update model=%1 fromRevision=%2 toRevision=%3")
                   .arg(update.modelID)
                   .arg(installed ? installed->revision : 0)
                   .arg(release.revision));
    // The offer is removed only after the download has finished. An exception from it skips the
    // removal, so the update stays on offer.
    co_await m_modelManager.downloadManifestRelease(*model, release);
    removeUpdates(update.modelID);
}

QCoro::Task<OfflineModelRelease> OfflineModelRegistryManager::resolveManifestRelease(QString modelID)
{
    logDebug(QStringLiteral("[OfflineModelRegistry] resolving new download model=") + modelID);
    const OfflineModelManifest manifest = co_await loadManifest();
    const OfflineModelRelease release = validRelease(manifest, modelID);
    logDebug(QStringLiteral("[OfflineModelRegistry] resolved manifest download model=%1 version=%2 revision=%3 url=%4")
                 .arg(modelID, release.version)
                 .arg(release.revision)
                 .arg(release.url.toString(QUrl::FullyEncoded)));
    co_return release;
}

// Prefers the manifest's release and otherwise uses the model's own URL. The fallback result is
// built from a URL alone, without a release's revision, size or digest.
QCoro::Task<OfflineModelDownloadResolution> OfflineModelRegistryManager::downloadResolution(Model model)
{
    std::exception_ptr failure;
    try {
        co_return OfflineModelDownloadResolution::manifest(co_await resolveManifestRelease(model.id));
    } catch (...) {
        failure = std::current_exception();
    }
    // The fallback must be a non-empty, strictly valid https URL. Failing that, the caller gets
    // the manifest error, which tells more than a complaint about the fallback would.
    const QUrl url(model.hostURL.value_or(QString()), QUrl::StrictMode);
    if (!model.hostURL || model.hostURL->isEmpty() || !url.isValid() || url.scheme() != QLatin1StringView("https"))
        std::rethrow_exception(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        logErrorMessage(
            QStringLiteral("[OfflineModelRegistry] manifest resolution failed model=%1 error=%2; using fallback=%3")
                .arg(model.id, localizedDescriptionOf(error), url.toString(QUrl::FullyEncoded)));
    }
    co_return OfflineModelDownloadResolution::fallback(url);
}

} // namespace velm
