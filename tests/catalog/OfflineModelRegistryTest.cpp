// The offline model manifest, its stores, artifact verification and the
// registry's manifest-driven installs and updates over HTTPS on loopback.
#include "DownloadFixture.h"

#include "catalog/OfflineModelManifestStore.h"
#include "catalog/OfflineModelRegistryError.h"
#include "catalog/OfflineModelRegistryManager.h"
#include "util/FileUtilities.h"

#include <QCoroTask>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Well formed as a digest, 64 lowercase hex characters, for tests where the form matters and no
// content is compared with it.
const QString kDigest = QString(64, QLatin1Char('a'));

TEST(OfflineModelReleaseTest, CompletenessAndTrust)
{
    // Exposes the fields the checks depend on; the version stays fixed because no case here varies
    // it.
    auto release = [](qint64 revision, std::optional<qint64> bytes, std::optional<QString> sha, const char* url) {
        return OfflineModelRelease{QStringLiteral("1.0"), revision, QUrl(QString::fromLatin1(url)), bytes, sha};
    };
    const char* good = "https://models.example/a.bin";
    EXPECT_TRUE(release(1, 5, kDigest, good).isComplete());
    // Each entry spoils one field of the complete release above: revision or size of zero, a
    // missing size or digest, a digest one character too short or too long, and one in uppercase.
    for (const auto& incomplete :
         {release(0, 5, kDigest, good), release(1, 0, kDigest, good), release(1, std::nullopt, kDigest, good),
          release(1, 5, std::nullopt, good), release(1, 5, QString(63, QLatin1Char('a')), good),
          release(1, 5, QString(65, QLatin1Char('a')), good), release(1, 5, QString(64, QLatin1Char('A')), good)})
        EXPECT_FALSE(incomplete.isComplete()) << incomplete.url.toString().toStdString();
    const QString host = QStringLiteral("models.example");
    // Trust rests on the https scheme and the host. Another port, path or query does not matter.
    for (const char* trusted : {"https://models.example/a.bin", "https://models.example:8443/x/y?z=1"})
        EXPECT_TRUE(release(1, 5, kDigest, trusted).hasTrustedURL(host)) << trusted;
    // One reason for refusal per address: plain http, a different host, no host, and a relative
    // address.
    for (const char* untrusted :
         {"http://models.example/a.bin", "https://other.example/a.bin", "https:///a.bin", "a.bin"})
        EXPECT_FALSE(release(1, 5, kDigest, untrusted).hasTrustedURL(host)) << untrusted;
}

TEST(OfflineModelManifestTest, DecodesLenientlyButWhole)
{
    // The unknown keys "extra" and "x" and the empty "beta" channel are there to be ignored, and a
    // null digest decodes as an absent one.
    const QByteArray good = R"({"schemaVersion":1,"generatedAt":"2025-01-31T08:00:00Z","extra":1,
        "models":{"m":{"stable":{"version":"1","revision":2,"url":"https://h/m","bytes":3,"sha256":null,"x":0},"beta":{}}}})";
    const auto manifest = OfflineModelManifest::fromServedJson(good);
    // The decoded map leads from the model id straight to its stable release; the channel level of
    // the JSON is gone.
    EXPECT_EQ(manifest.models.value(QStringLiteral("m")).revision, 2);
    EXPECT_FALSE(manifest.models.value(QStringLiteral("m")).sha256.has_value());
    EXPECT_EQ(OfflineModelManifest::fromCachedJson(manifest.toCachedJson()), manifest);
    // One broken release fails the whole manifest instead of being skipped: the second body lacks
    // only the address and size of a single model. Fractional seconds and a missing generation
    // time are refused too.
    for (
        const QByteArray& bad :
        {QByteArray(R"({"schemaVersion":1,"generatedAt":"2025-01-31T08:00:00.5Z","models":{}})"),
         QByteArray(
             R"({"schemaVersion":1,"generatedAt":"2025-01-31T08:00:00Z","models":{"m":{"stable":{"version":"1","revision":2}}}})"),
         QByteArray(R"({"schemaVersion":1,"models":{}})"), QByteArray("not json")})
        EXPECT_THROW(OfflineModelManifest::fromServedJson(bad), Error) << bad.toStdString();
}

class OfflineStoresTest : public DownloadFixture {};

TEST_F(OfflineStoresTest, ReleaseStoreRecordsReplacesAndSurvivesDamage)
{
    // A damaged file reads as no releases at all, and the next record replaces it, so damage costs
    // the history but does not block later installs.
    writeFileAtomically(releaseStore.fileURL(), "not json");
    EXPECT_TRUE(releaseStore.installedReleases().isEmpty());
    releaseStore.recordInstalledRelease(QStringLiteral("a"), QStringLiteral("1.0"), 1);
    releaseStore.recordInstalledRelease(QStringLiteral("b"), QStringLiteral("2.0"), 2);
    // Recording an id again replaces its entry, so "a" ends at version 1.1, revision 3, and the
    // count stays at two.
    releaseStore.recordInstalledRelease(QStringLiteral("a"), QStringLiteral("1.1"), 3);
    const auto releases = releaseStore.installedReleases();
    EXPECT_EQ(releases.size(), 2);
    EXPECT_EQ(releases.value(QStringLiteral("a")), (InstalledOfflineModelRelease{QStringLiteral("1.1"), 3}));
    releaseStore.removeInstalledRelease(QStringLiteral("a"));
    EXPECT_EQ(releaseStore.installedReleases().keys(), QStringList{QStringLiteral("b")});
}

TEST_F(OfflineStoresTest, VerifyArtifactChecksSizeThenDigest)
{
    const QByteArray data("model weights");
    const QString file = temp.filePath(QStringLiteral("artifact.bin"));
    writeFileAtomically(file, data);
    // The digest is right and the size is one too large, 14 against 13 real bytes, so the failure
    // must come from the size check.
    OfflineModelRelease release{QStringLiteral("1"), 1, QUrl(QStringLiteral("https://h/a")), data.size() + 1,
                                sha256Hex(data)};
    // Caught by hand, since the kind and the message are inspected. FAIL() covers the case where
    // nothing is thrown.
    try {
        OfflineModelRegistryManager::verifyArtifact(file, release);
        FAIL() << "size mismatch accepted";
    } catch (const OfflineModelRegistryError& error) {
        EXPECT_EQ(error.kind(), OfflineModelRegistryError::Kind::byteCountMismatch);
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("received %1").arg(data.size())));
    }
    release.bytes = data.size();
    EXPECT_NO_THROW(OfflineModelRegistryManager::verifyArtifact(file, release));
    // The comparison is exact: the same digest in uppercase is refused.
    release.sha256 = sha256Hex(data).toUpper();
    EXPECT_THROW(OfflineModelRegistryManager::verifyArtifact(file, release), OfflineModelRegistryError);
    release.sha256 = sha256Hex("other");
    try {
        OfflineModelRegistryManager::verifyArtifact(file, release);
        FAIL() << "digest mismatch accepted";
    } catch (const OfflineModelRegistryError& error) {
        EXPECT_EQ(error.kind(), OfflineModelRegistryError::Kind::sha256Mismatch);
        // The message names the digest computed from the file, which helps to tell a damaged
        // download from a wrong manifest.
        EXPECT_TRUE(error.localizedDescription().contains(sha256Hex(data)));
    }
}

/// A manager and a registry against an HTTPS model host on loopback.
class RegistryTest : public DownloadFixture {
protected:
    // The base fixture is constructed before the members, so supportFolder() can be used here.
    RegistryTest() : server(true), manifestStore(supportFolder()) {}

    void SetUp() override
    {
        // Must come first: the port is read into the registry's dependencies below and is known
        // once the server listens.
        ASSERT_TRUE(server.listen());
        manager = makeDownloadManager();
        // The model host is the one that release addresses are checked against, and the additional
        // certificate lets the client accept the loopback server's own certificate.
        registry = std::make_unique<OfflineModelRegistryManager>(OfflineModelRegistryManager::Dependencies{
            .modelManager = *manager,
            .releaseStore = releaseStore,
            .manifestStore = manifestStore,
            .network = network,
            .folders = folders,
            .modelHost = QStringLiteral("localhost"),
            .manifestPort = server.port(),
            .extraCaCertificates = {ThrowAwayCertificate::shared().certificate},
        });
        // Connects the two directions: the registry was built on the manager, and the manager now
        // asks the registry where a download comes from. The manager receives a raw pointer;
        // ownership stays with the fixture.
        manager->setDownloadResolver(registry.get());
        k4Mini = *manager->model(QStringLiteral("k4-mini"));
    }

    // Builds a manifest with one model. The first argument fills both %1 markers, so revision 2
    // gives version "v2", revision 2 and an address ending in k4-mini-r2.gguf. An empty digest
    // means the real one of the file; passing another makes verification fail while the size still
    // matches.
    QByteArray manifestBody(qint64 revision, const QByteArray& file, const QString& digest = {}) const
    {
        return QStringLiteral(R"({"schemaVersion":1,"generatedAt":"2025-01-31T08:00:00Z","models":{"k4-mini":{"stable":
            {"version":"v%1","revision":%1,"url":"%2","bytes":%3,"sha256":"%4"}}}})")
            .arg(revision)
            .arg(server.url(QStringLiteral("/k4-mini-r%1.gguf").arg(revision)).toString())
            .arg(file.size())
            .arg(digest.isEmpty() ? sha256Hex(file) : digest)
            .toUtf8();
    }

    /// Serves the manifest (with an ETag) and the release files.
    void serve(qint64 revision, const QByteArray& file, const QString& digest = {}, int manifestStatus = 200,
               int chunkMs = 0)
    {
        // Replaces the previous handler as a whole, so a test can call serve() again to change the
        // answers. The arguments are captured by value because requests arrive after serve() has
        // returned.
        server.setHandler([=, this](const FileServer::Request& request) {
            FileServer::Response response;
            if (request.path == "/manifest.json") {
                response.status = manifestStatus;
                if (manifestStatus == 200) {
                    response.body = manifestBody(revision, file, digest);
                    response.headers.append({"ETag", "\"r" + QByteArray::number(revision) + "\""});
                }
            } else if (request.path.startsWith("/k4-mini-r")) {
                response.body = file;
                // With an interval set, the file goes out in pieces of 8 KiB. 2 MiB at 50 ms is
                // 256 pieces, about 12.8 seconds, long enough to act on a download in progress.
                response.chunkBytes = chunkMs ? 8 * 1024 : 0;
                response.chunkIntervalMs = chunkMs;
            } else {
                response.status = 404;
            }
            return response;
        });
    }

    // Runs a coroutine from ordinary test code and returns its value or its exception, while
    // waitUntil() keeps the event loop turning. After 20 seconds without a result it records a
    // failure and returns a null exception pointer.
    template <typename T> std::variant<T, std::exception_ptr> run(QCoro::Task<T> task)
    {
        std::optional<std::variant<T, std::exception_ptr>> result;
        QCoro::connect(
            [](QCoro::Task<T> inner, auto* out) -> QCoro::Task<> {
                try {
                    out->emplace(co_await inner);
                } catch (...) {
                    out->emplace(std::current_exception());
                }
            }(std::move(task), &result),
            manager.get(), [] {});
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(std::exception_ptr());
    }

    // Gives a task without a value a dummy result, since a variant cannot hold void, and reuses
    // run(). A null return means success; a timeout also returns null, but run() has then already
    // recorded a failure.
    std::exception_ptr runVoid(QCoro::Task<> task)
    {
        auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<int> {
            co_await inner;
            co_return 0;
        };
        auto result = run(wrapped(std::move(task)));
        return std::holds_alternative<std::exception_ptr>(result) ? std::get<std::exception_ptr>(result) : nullptr;
    }

    // Returns empty both for success and for an exception of another type, so comparing the result
    // with a kind fails in either case.
    static std::optional<OfflineModelRegistryError::Kind> kindOf(std::exception_ptr error)
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const OfflineModelRegistryError& failure) {
            return failure.kind();
        } catch (...) {
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the registry goes before the manager, the
    // manifest store and the server it was set up with.
    FileServer server;
    OfflineModelManifestStore manifestStore;
    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<OfflineModelRegistryManager> registry;
    Model k4Mini;
};

TEST_F(RegistryTest, ManifestIsFetchedConditionallyAndCached)
{
    const QByteArray file("weights");
    serve(3, file);
    auto first = run(registry->loadManifest());
    ASSERT_TRUE(std::holds_alternative<OfflineModelManifest>(first));
    EXPECT_EQ(std::get<OfflineModelManifest>(first).models.value(QStringLiteral("k4-mini")).revision, 3);
    ASSERT_TRUE(manifestStore.cachedManifest());
    EXPECT_EQ(manifestStore.cachedManifest()->eTag, QStringLiteral("\"r3\""));
    // Kept to show below that a 304 answer leaves the stored copy as it is, time included.
    const QDateTime cachedAt = manifestStore.cachedManifest()->cachedAt;

    serve(3, file, {}, 304);
    auto unchanged = run(registry->loadManifest());
    ASSERT_TRUE(std::holds_alternative<OfflineModelManifest>(unchanged));
    // The stored ETag is sent back unchanged, quotes included.
    EXPECT_EQ(server.requests().last().headers.value("if-none-match"), "\"r3\"");
    EXPECT_EQ(manifestStore.cachedManifest()->cachedAt, cachedAt);

    for (int status : {404, 500}) {
        serve(3, file, {}, status);
        // Wrapped because runVoid() takes a task without a value. The registry is passed as a
        // parameter so that it stays reachable after the first suspension.
        EXPECT_EQ(kindOf(runVoid([](OfflineModelRegistryManager* r) -> QCoro::Task<> {
                      co_await r->fetchLiveManifest();
                  }(registry.get()))),
                  OfflineModelRegistryError::Kind::invalidHTTPResponse);
        // The two calls differ on a server error: fetchLiveManifest() reports it, while
        // loadManifest() falls back to the manifest cached earlier in this test.
        EXPECT_TRUE(std::holds_alternative<OfflineModelManifest>(run(registry->loadManifest()))) << status;
    }
}

TEST_F(RegistryTest, NothingStoredAndNotModifiedIsAnInvalidResponse)
{
    // A 304 refers to a copy the client already has. With an empty store there is nothing to use,
    // so the answer is an error here.
    serve(1, "x", {}, 304);
    EXPECT_EQ(kindOf(runVoid(
                  [](OfflineModelRegistryManager* r) -> QCoro::Task<> { co_await r->loadManifest(); }(registry.get()))),
              OfflineModelRegistryError::Kind::invalidHTTPResponse);
}

TEST_F(RegistryTest, ManagedFirstInstallComesFromTheManifest)
{
    const QByteArray file(200 * 1024, 'k');
    serve(2, file);
    manager->startDownload(k4Mini);
    // Waits for both conditions, because a state of 1.0 does not by itself say that the download
    // task has been released.
    ASSERT_TRUE(waitUntil(
        [&] { return manager->downloadState().value(k4Mini.id) == 1.0 && !manager->hasDownloadTask(k4Mini.id); },
        20000));
    EXPECT_EQ(readFileContents(k4Mini.localFileURL(supportFolder())), file);
    EXPECT_EQ(releaseStore.installedRelease(k4Mini.id), (InstalledOfflineModelRelease{QStringLiteral("v2"), 2}));
    // A first install also makes the model a favourite; the update test below expects none.
    EXPECT_EQ(favorites, QStringList{k4Mini.id});
    EXPECT_TRUE(server.requests().last().path.startsWith("/k4-mini-r2"));
}

TEST_F(RegistryTest, UpdateIsOfferedApprovedAndInstalled)
{
    // The three steps together make an installed model: the file, its recorded release and the
    // completed state. The offer below depends on the file being present and on the recorded
    // revision being older than the served one.
    writeFileAtomically(k4Mini.localFileURL(supportFolder()), "old weights");
    releaseStore.recordInstalledRelease(k4Mini.id, QStringLiteral("v1"), 1);
    manager->setDownloadState(k4Mini.id, 1.0);
    const QByteArray file(100 * 1024, 'n');
    serve(2, file);
    runVoid(registry->refresh());
    ASSERT_EQ(registry->availableUpdates().size(), 1);
    // A copy, because the list is emptied once the update has been installed.
    const OfflineModelAvailableUpdate update = registry->availableUpdates().first();
    EXPECT_EQ(update.id(), QStringLiteral("k4-mini-r2"));
    EXPECT_EQ(update.installedRelease, (InstalledOfflineModelRelease{QStringLiteral("v1"), 1}));

    EXPECT_EQ(runVoid(registry->approveUpdate(update)), nullptr);
    EXPECT_EQ(readFileContents(k4Mini.localFileURL(supportFolder())), file);
    // The file is replaced and the release is recorded by the time approveUpdate() completes, so
    // neither needs a wait; the task may be released a little later.
    EXPECT_EQ(releaseStore.installedRelease(k4Mini.id)->revision, 2);
    EXPECT_TRUE(registry->availableUpdates().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !manager->hasDownloadTask(k4Mini.id); }, 5000));
    EXPECT_EQ(manager->downloadState().value(k4Mini.id), 1.0);
    // An update has a progress of its own, kept apart from the download state, which stays at 1.0
    // for the installed model.
    EXPECT_EQ(manager->modelUpdateDownloadState().value(k4Mini.id), 1.0);
    EXPECT_TRUE(favorites.isEmpty()); // an update of an installed model
}

TEST_F(RegistryTest, UpdateFailingVerificationKeepsTheInstalledRelease)
{
    writeFileAtomically(k4Mini.localFileURL(supportFolder()), "old weights");
    releaseStore.recordInstalledRelease(k4Mini.id, QStringLiteral("v1"), 1);
    manager->setDownloadState(k4Mini.id, 1.0);
    // The size in the manifest is the real one, so the download passes the size check and fails on
    // the digest.
    serve(2, QByteArray(1000, 'z'), sha256Hex("something else"));
    runVoid(registry->refresh());
    ASSERT_EQ(registry->availableUpdates().size(), 1);
    EXPECT_EQ(kindOf(runVoid(registry->approveUpdate(registry->availableUpdates().first()))),
              OfflineModelRegistryError::Kind::sha256Mismatch);
    // The old file survives because the new one is verified before it takes its place.
    EXPECT_EQ(readFileContents(k4Mini.localFileURL(supportFolder())), "old weights");
    EXPECT_EQ(releaseStore.installedRelease(k4Mini.id)->revision, 1);
    // The offer remains after the failure, so the update can be approved again.
    EXPECT_EQ(registry->availableUpdates().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !manager->hasDownloadTask(k4Mini.id); }, 5000));
    EXPECT_EQ(manager->downloadState().value(k4Mini.id), 1.0); // still the installed model
}

TEST_F(RegistryTest, CancellingAManagedInstallEndsItsWait)
{
    serve(2, QByteArray(2 * 1024 * 1024, 's'), {}, 200, 50);
    manager->startDownload(k4Mini);
    // Waits until both the managed wait and the transfer exist, so the cancellation has to end the
    // two of them.
    ASSERT_TRUE(
        waitUntil([&] { return manager->hasManagedUpdate(k4Mini.id) && manager->hasDownloadTask(k4Mini.id); }, 10000));
    manager->cancelDownload(k4Mini);
    ASSERT_TRUE(
        waitUntil([&] { return !manager->hasManagedUpdate(k4Mini.id) && !manager->hasDownloadTask(k4Mini.id); }, 5000));
    // Several pieces would have arrived in this time, so a late event that restored the state or
    // the file would show up in the checks below.
    spinFor(300);
    // The entry must be gone altogether, not merely set to zero.
    EXPECT_FALSE(manager->downloadState().contains(k4Mini.id));
    EXPECT_FALSE(QFileInfo::exists(k4Mini.localFileURL(supportFolder())));
    // Cancelling is the user's choice and not an error, so no alert appears.
    EXPECT_TRUE(alerts.isEmpty());
    // A new start is possible at once.
    EXPECT_DOUBLE_EQ(manager->downloadStatus(k4Mini), 0.0);
}

TEST_F(RegistryTest, RunningDownloadRefusesASecondRelease)
{
    serve(2, QByteArray(2 * 1024 * 1024, 's'), {}, 200, 50);
    manager->startDownload(k4Mini);
    ASSERT_TRUE(waitUntil([&] { return manager->hasDownloadTask(k4Mini.id); }, 10000));
    // Never fetched: the refusal comes from the download already running, before the size or
    // digest could matter.
    const OfflineModelRelease release{QStringLiteral("v9"), 9, server.url(QStringLiteral("/k4-mini-r9.gguf")), 5,
                                      kDigest};
    EXPECT_EQ(kindOf(runVoid(manager->downloadManifestRelease(k4Mini, release))),
              OfflineModelRegistryError::Kind::updateAlreadyInProgress);
    // Ends the slow transfer, which would otherwise run on for many seconds, and the wait makes
    // sure that it is over before the fixture is torn down.
    manager->deleteDownloadedModel(k4Mini);
    ASSERT_TRUE(waitUntil([&] { return !manager->hasManagedUpdate(k4Mini.id); }, 5000));
    spinFor(200);
}

TEST_F(RegistryTest, ResolutionFallsBackOnlyToHttps)
{
    serve(2, "x");
    Model other = k4Mini;
    other.id = QStringLiteral("not-in-manifest");
    other.hostURL = QStringLiteral("https://elsewhere.example/file.gguf");
    auto resolved = run(registry->downloadResolution(other));
    ASSERT_TRUE(std::holds_alternative<OfflineModelDownloadResolution>(resolved));
    // The model is missing from the manifest, so its own address is used. That address may be on a
    // different host from the model host, but it must be https.
    EXPECT_EQ(*std::get<OfflineModelDownloadResolution>(resolved).fallbackURL(), QUrl(*other.hostURL));
    other.hostURL = QStringLiteral("http://elsewhere.example/file.gguf");
    // The model is passed by value, so the coroutine keeps its own copy while it is suspended.
    EXPECT_EQ(kindOf(runVoid([](OfflineModelRegistryManager* r, Model m) -> QCoro::Task<> {
                  co_await r->downloadResolution(m);
              }(registry.get(), other))),
              OfflineModelRegistryError::Kind::modelNotInManifest);
}

TEST(OfflineModelUpdateRuleTest, OnlyNewerRevisionsOfFilesOnDisk)
{
    const OfflineModelRelease release{QStringLiteral("v3"), 3, QUrl(QStringLiteral("https://h/a")), 5, kDigest};
    const QString host = QStringLiteral("h");
    // With no file on disk there is nothing to update, whatever the manifest offers.
    EXPECT_FALSE(OfflineModelRegistryManager::isUpdateAvailable(release, std::nullopt, false, host));
    // A file without a recorded release has an unknown revision, so the update is offered.
    EXPECT_TRUE(OfflineModelRegistryManager::isUpdateAvailable(release, std::nullopt, true, host));
    // The offered revision 3 must be strictly greater: 2 gets the update, 3 is current, and 4 is
    // not downgraded. The version text "x" plays no part.
    for (const auto& [installed, offered] : QList<std::pair<qint64, bool>>{{2, true}, {3, false}, {4, false}})
        EXPECT_EQ(OfflineModelRegistryManager::isUpdateAvailable(
                      release, InstalledOfflineModelRelease{QStringLiteral("x"), installed}, true, host),
                  offered)
            << installed;
}

} // namespace
} // namespace velm::test
