/*
 * Extends the catalog fixture so that tests can run downloads against a loopback server and
 * observe the results. Managers from makeDownloadManager trust the throw-away certificate and
 * report added favourites to the fixture, while alerts and completion notifications arrive through
 * handlers installed in the constructor. A typical test builds a model for a server address,
 * starts the download, waits with waitForTaskEnd and then reads the recorded lists and the
 * counter.
 */
#pragma once

#include "CatalogFixture.h"
#include "DownloadTestSupport.h"
#include "catalog/OfflineModelReleaseStore.h"
#include "support/EventLoop.h"
#include "util/CriticalAlert.h"

namespace velm::test {

/// A model manager with download settings, a release store, recorded
/// favourites, alerts and completion notifications.
class DownloadFixture : public CatalogFixture {
protected:
    // The base class is complete at this point, so supportFolder() already points into the
    // temporary directory.
    DownloadFixture() : releaseStore(supportFolder())
    {
        setCriticalAlertPresenter([this](const QString& message, const QString& informative) {
            // Joins both texts into one entry, so an alert "A" with the detail "B" is compared as
            // "A | B".
            alerts.append(message + QStringLiteral(" | ") + informative);
        });
        notifications.addObserver(QStringLiteral("modelDownloadComplete"), nullptr,
                                  [this](const Notification&) { ++completions; });
    }
    // The presenter is set through a free function and captures this fixture, so it has to be
    // cleared before the fixture goes away.
    ~DownloadFixture() override { setCriticalAlertPresenter({}); }

    std::unique_ptr<ModelManager> makeDownloadManager(int transferTimeoutMs = 10000)
    {
        ModelManager::Dependencies dependencies = fixtureDependencies(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        dependencies.signedHeaders = [] { return QList<std::pair<QByteArray, QByteArray>>{}; };
        dependencies.removeFavoriteModel = [](const QString&) {};
        dependencies.addFavoriteModel = [this](const QString& id) { favorites.append(id); };
        dependencies.modelDownloadHost = QStringLiteral("localhost");
        // This is the certificate that FileServer presents when constructed with tls set.
        dependencies.downloadOptions = {transferTimeoutMs, {ThrowAwayCertificate::shared().certificate}};
        // Passed by address, so the manager must be gone before the fixture's store is destroyed.
        dependencies.releaseStore = &releaseStore;
        return std::make_unique<ModelManager>(std::move(dependencies));
    }

    /// A single-file whisper.cpp voice model served at `url`.
    static Model singleFileModel(const QString& id, const QUrl& url)
    {
        // Fields not assigned here keep their defaults; a test that depends on another one sets it
        // on the returned model.
        Model model;
        model.id = id;
        model.name = id + QStringLiteral(" name");
        model.engine = EngineType::ggml;
        model.type = ModelType::voice;
        model.hostURL = url.toString();
        return model;
    }

    /// An archive model installed into models/velmovocab/<id>.
    static Model archiveModel(const QString& id, const QUrl& url)
    {
        Model model = singleFileModel(id, url);
        // Differs from the single-file model in the engine alone.
        model.engine = EngineType::velmovocab;
        return model;
    }

    /// Waits until the manager holds no task for the model.
    bool waitForTaskEnd(const ModelManager& manager, const QString& id, int timeoutMs = 15000)
    {
        // True means that no task is held, whether the download succeeded or failed, so tests must
        // check the outcome separately.
        return waitUntil([&] { return !manager.hasDownloadTask(id); }, timeoutMs);
    }

    OfflineModelReleaseStore releaseStore;
    QStringList favorites;
    QStringList alerts;
    int completions = 0;
};

} // namespace velm::test
