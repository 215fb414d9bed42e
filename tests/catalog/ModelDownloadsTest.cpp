// Downloads from a loopback server through the model manager: installs,
// refusals of bad transfers, cancel, time-outs, archives and waits.
#include "DownloadFixture.h"

#include "catalog/ModelManager.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>

namespace velm::test {
namespace {

class ModelDownloadsTest : public DownloadFixture {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QString fileOf(const Model& model) const { return model.localFileURL(supportFolder()); }

    /// No hidden temporary, staging or backup entry is left in the folder.
    QStringList leftovers() const
    {
        QStringList found;
        // Qt leaves dot files out unless QDir::Hidden is given, and those are the very entries
        // searched for. Subfolders are included because an install may work below the support
        // folder.
        QDirIterator it(supportFolder(), QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
                found.append(path);
        }
        return found;
    }

    FileServer server;
};

TEST_F(ModelDownloadsTest, SingleFileInstallsWithProgressAndStaysReady)
{
    // 3 MiB in chunks of 256 KiB makes 12 chunks, 40 ms apart, so the transfer takes almost half a
    // second and leaves time for progress values in between.
    const QByteArray body(3 * 1024 * 1024, 'w');
    server.setHandler([&](const FileServer::Request&) {
        FileServer::Response response;
        response.body = body;
        response.chunkBytes = 256 * 1024;
        response.chunkIntervalMs = 40;
        return response;
    });
    auto manager = makeDownloadManager();
    Model model = singleFileModel(QStringLiteral("tiny-test"), server.url(QStringLiteral("/tiny.bin")));
    // The digest and size match the body, so this install passes through the same checks that the
    // bad transfers fail.
    model.archiveSHA256 = sha256Hex(body);
    model.archiveBytes = body.size();

    QList<double> seen;
    // Records the state at each signal. A missing entry is stored as -1, so a state that vanished
    // after the install would show up in the checks on the list.
    QObject::connect(manager.get(), &ModelManager::downloadStateChanged, manager.get(),
                     [&] { seen.append(manager->downloadState().value(model.id, -1.0)); });
    manager->startDownload(model);
    // The state is set inside startDownload, before the event loop has run. The small value above
    // 0 marks a download as started although no byte has arrived.
    EXPECT_DOUBLE_EQ(manager->downloadState().value(model.id), 0.005);
    // Both conditions are needed: a state of 1.0 alone does not say that the task has finished its
    // remaining work.
    ASSERT_TRUE(waitUntil(
        [&] { return manager->downloadState().value(model.id) == 1.0 && !manager->hasDownloadTask(model.id); }, 15000));
    // Leaves time for late progress updates, which would show as a value below 1.0 after the first
    // installed one.
    spinFor(300);

    EXPECT_EQ(readFileContents(fileOf(model)), body);
    EXPECT_TRUE(manager->isModelReady(model));
    EXPECT_EQ(favorites, QStringList{model.id});
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    // Progress rose through the transfer, never above the single-file cap
    // until installed, and never dropped back once installed.
    const auto firstInstalled = std::find(seen.cbegin(), seen.cend(), 1.0);
    // Fatal, because the ranges below start or stop at this position.
    ASSERT_NE(firstInstalled, seen.cend());
    // The start value 0.005 is excluded, so real progress must have been shown. Values above 0.99
    // are kept for the installed state.
    EXPECT_TRUE(
        std::any_of(seen.cbegin(), firstInstalled, [](double value) { return value > 0.005 && value <= 0.99; }));
    EXPECT_TRUE(std::all_of(firstInstalled, seen.cend(), [](double value) { return value == 1.0; }));
    EXPECT_TRUE(manager->downloadBytes().isEmpty());
}

/// Any timer of the manager's that runs.
bool anyTimerRuns(const ModelManager& manager)
{
    // findChildren searches the whole tree of child objects, so timers owned by the manager's
    // helpers count as well, but not timers without a parent in that tree.
    const QList<QTimer*> timers = manager.findChildren<QTimer*>();
    return std::any_of(timers.cbegin(), timers.cend(), [](const QTimer* timer) { return timer->isActive(); });
}

// Idle, nothing wakes the main thread; each download still shows its progress.
TEST_F(ModelDownloadsTest, ProgressBatchesRunOnlyWhileADownloadRuns)
{
    // 2 MiB in chunks of 128 KiB gives 16 chunks, or roughly 600 ms, long enough to see the timer
    // at work.
    const QByteArray body(2 * 1024 * 1024, 'p');
    server.setHandler([&](const FileServer::Request&) {
        FileServer::Response response;
        response.body = body;
        response.chunkBytes = 128 * 1024;
        response.chunkIntervalMs = 40;
        return response;
    });
    auto manager = makeDownloadManager();
    // Handles events still pending from construction, so that the check for an idle manager is not
    // made too early.
    spinFor(0);
    EXPECT_FALSE(anyTimerRuns(*manager));
    // The second round proves that the timer starts again after it has been stopped once.
    for (const char* id : {"first-download", "second-download"}) {
        SCOPED_TRACE(id);
        Model model = singleFileModel(QString::fromLatin1(id), server.url(QStringLiteral("/%1.bin").arg(id)));
        model.archiveSHA256 = sha256Hex(body);
        model.archiveBytes = body.size();
        manager->startDownload(model);
        EXPECT_TRUE(anyTimerRuns(*manager));
        // Waiting for more than the start value shows that the running timer really publishes
        // progress.
        ASSERT_TRUE(waitUntil([&] { return manager->downloadState().value(model.id) > 0.005; }, 10000));
        ASSERT_TRUE(waitForTaskEnd(*manager, model.id));
        // The timer has to stop with the last task; if it went on, the idle application would keep
        // waking up.
        EXPECT_FALSE(anyTimerRuns(*manager));
        EXPECT_TRUE(manager->isModelReady(model));
    }
}

// One way in which a transfer can go wrong. Each case changes a single property, so the refusal
// can be traced to it.
struct BadTransfer {
    const char* name;
    int status;
    // -1 means that no particular length is announced. The truncated case announces 200 KiB for a
    // body of 64 KiB, so 136 KiB never arrive.
    qint64 declaredLength;
    bool wrongDigest;
};

class BadTransferTest : public ModelDownloadsTest, public ::testing::WithParamInterface<BadTransfer> {};

TEST_P(BadTransferTest, NothingIsInstalledAndTheUserIsTold)
{
    const BadTransfer bad = GetParam();
    const QByteArray body(64 * 1024, 'x');
    server.setHandler([&](const FileServer::Request&) {
        FileServer::Response response;
        response.status = bad.status;
        response.body = body;
        response.declaredLength = bad.declaredLength;
        return response;
    });
    auto manager = makeDownloadManager();
    Model model = singleFileModel(QStringLiteral("bad-test"), server.url(QStringLiteral("/bad.bin")));
    // For the wrong digest the expected hash is that of another text, while the size below stays
    // correct. Only the comparison of digests can then refuse the file.
    model.archiveSHA256 = sha256Hex(bad.wrongDigest ? QByteArray("other") : body);
    model.archiveBytes = body.size();

    manager->startDownload(model);
    ASSERT_TRUE(waitForTaskEnd(*manager, model.id));
    spinFor(300);

    EXPECT_FALSE(QFileInfo::exists(fileOf(model)));
    // The entry must be gone, not merely 0, so the model does not appear to be downloading.
    EXPECT_FALSE(manager->downloadState().contains(model.id));
    EXPECT_FALSE(manager->isModelReady(model));
    EXPECT_TRUE(favorites.isEmpty());
    EXPECT_EQ(completions, 0);
    // Exactly one alert: the failure must neither pass silently nor be reported twice. The check
    // is fatal because the next line reads the first alert.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("Error downloading bad-test name model")));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Transfers, BadTransferTest,
                         ::testing::Values(BadTransfer{"notFound", 404, -1, false},
                                           BadTransfer{"serverError", 500, -1, false},
                                           BadTransfer{"truncated", 200, 200 * 1024, false},
                                           BadTransfer{"wrongDigest", 200, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelDownloadsTest, CancelStopsTheTransferWithoutAlert)
{
    // 4 MiB in chunks of 16 KiB, one every 50 ms, would take about 13 seconds. The cancel
    // therefore always meets a transfer that is still running.
    const QByteArray body(4 * 1024 * 1024, 'c');
    server.setHandler([&](const FileServer::Request&) {
        FileServer::Response response;
        response.body = body;
        response.chunkBytes = 16 * 1024;
        response.chunkIntervalMs = 50;
        return response;
    });
    auto manager = makeDownloadManager();
    const Model model = singleFileModel(QStringLiteral("cancel-test"), server.url(QStringLiteral("/slow.bin")));
    manager->startDownload(model);
    // Cancelling only after real progress makes sure that there is partial data to clean up.
    ASSERT_TRUE(waitUntil([&] { return manager->downloadState().value(model.id) > 0.005; }, 10000));
    manager->cancelDownload(model);
    ASSERT_TRUE(waitForTaskEnd(*manager, model.id));
    spinFor(700); // later batches and the task's own end must change nothing

    EXPECT_FALSE(manager->downloadState().contains(model.id));
    EXPECT_FALSE(manager->downloadBytes().contains(model.id));
    EXPECT_FALSE(QFileInfo::exists(fileOf(model)));
    // Cancelling is the user's own wish, so unlike a failed transfer it raises no alert.
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ModelDownloadsTest, StalledTransferTimesOut)
{
    server.setHandler([&](const FileServer::Request&) {
        FileServer::Response response;
        response.body = QByteArray(1024, 't');
        // The answer is held back ten times longer than the limit of 500 given to the manager
        // below, so the limit must end the task first.
        response.delayMs = 5000;
        return response;
    });
    auto manager = makeDownloadManager(500);
    const Model model = singleFileModel(QStringLiteral("timeout-test"), server.url(QStringLiteral("/stall.bin")));
    manager->startDownload(model);
    ASSERT_TRUE(waitForTaskEnd(*manager, model.id, 10000));
    spinFor(100);
    EXPECT_FALSE(manager->downloadState().contains(model.id));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("timed out"))) << alerts.first().toStdString();
}

TEST_F(ModelDownloadsTest, ModelWithoutURLIsNotLeftDownloading)
{
    auto manager = makeDownloadManager();
    Model model = singleFileModel(QStringLiteral("no-url"), QUrl());
    // A missing address is different from an empty one; this makes the model have none at all.
    model.hostURL.reset();
    manager->startDownload(model);
    // Checked at once, without running the event loop: the start value must not remain when there
    // is nothing to fetch.
    EXPECT_FALSE(manager->downloadState().contains(model.id));
    EXPECT_DOUBLE_EQ(manager->downloadStatus(model), 0.0);
}

TEST_F(ModelDownloadsTest, ArchiveInstallsIntoItsFolder)
{
    // A name ending in a slash is a folder entry. Together with a nested and a top-level file, it
    // shows that the archive's own layout is kept inside the install folder.
    const QByteArray zip = makeZip({{QStringLiteral("weights/"), {}},
                                    {QStringLiteral("weights/a.bin"), QByteArray(300000, 'a')},
                                    {QStringLiteral("config.json"), "{}"}});
    server.setHandler([&](const FileServer::Request&) {
        FileServer::Response response;
        response.body = zip;
        return response;
    });
    auto manager = makeDownloadManager();
    const Model model = archiveModel(QStringLiteral("vocab-test"), server.url(QStringLiteral("/vocab.zip")));
    manager->startDownload(model);
    ASSERT_TRUE(waitUntil(
        [&] { return manager->downloadState().value(model.id) == 1.0 && !manager->hasDownloadTask(model.id); }, 15000));
    const QString folder = *model.installDirectory(supportFolder());
    EXPECT_EQ(readFileContents(folder + QStringLiteral("/weights/a.bin")).size(), 300000);
    EXPECT_EQ(readFileContents(folder + QStringLiteral("/config.json")), "{}");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/archive.sha256")));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ModelDownloadsTest, ArchiveEscapingItsFolderIsRefused)
{
    // Three ways out of the folder: a parent path after a harmless entry, an absolute path, and a
    // link to another folder followed by a file written through it.
    const QList<QList<std::pair<QString, QByteArray>>> archives{
        {{QStringLiteral("ok.txt"), "fine"}, {QStringLiteral("../escaped.txt"), "bad"}},
        {{QStringLiteral("/tmp/absolute-escape.txt"), "bad"}},
        {{QStringLiteral("link@link"), "/etc"}, {QStringLiteral("link/passwd"), "bad"}},
    };
    for (const auto& entries : archives) {
        const QByteArray zip = makeZip(entries);
        server.setHandler([&](const FileServer::Request&) {
            FileServer::Response response;
            response.body = zip;
            return response;
        });
        // The fixture gathers alerts across rounds, so they are cleared to keep the count of one
        // valid for each archive.
        alerts.clear();
        auto manager = makeDownloadManager();
        const Model model = archiveModel(QStringLiteral("escape-test"), server.url(QStringLiteral("/escape.zip")));
        manager->startDownload(model);
        ASSERT_TRUE(waitForTaskEnd(*manager, model.id));
        spinFor(100);
        const QString folder = *model.installDirectory(supportFolder());
        // The first archive also holds the harmless ok.txt, yet the folder must not exist: one
        // refused entry discards the whole archive.
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder).absolutePath() + QStringLiteral("/escaped.txt")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute-escape.txt")));
        EXPECT_FALSE(manager->downloadState().contains(model.id));
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.first().contains(QStringLiteral("Failed to extract"))) << alerts.first().toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ModelDownloadsTest, WaitsEndAsTheStateSays)
{
    auto manager = makeDownloadManager();
    const Model model = singleFileModel(QStringLiteral("wait-test"), server.url(QStringLiteral("/none")));
    struct Case {
        QList<std::optional<double>> states;
        std::optional<int> code; ///< none: success
    };
    // Code 10 means that the state vanished after having been above 0, as it does when a download
    // fails. Code 11 means that the time limit ran out. Reaching 1.0 ends the wait without an
    // error.
    const QList<Case> cases{
        {{0.005, 0.4, std::nullopt}, 10},
        {{0.005, 1.0}, std::nullopt},
        {{0.0, std::nullopt}, 11}, // never above 0: keeps waiting until the limit
    };
    for (const Case& testCase : cases) {
        // Removes what the previous case left behind; a remaining 1.0 would end the next wait at
        // once.
        manager->setDownloadState(model.id, std::nullopt);
        std::optional<int> code;
        bool done = false;
        QCoro::connect(
            [&]() -> QCoro::Task<> {
                try {
                    // The limit of 0.4 seconds lies well within the 3 seconds allowed below, so
                    // the third case can run into it.
                    co_await manager->waitForDownload(model.id, model.name, 0.4);
                } catch (const Error& error) {
                    code = error.code();
                    EXPECT_EQ(error.domain(), QStringLiteral("ModelManager"));
                }
            }(),
            manager.get(), [&] { done = true; });
        // The states follow each other without the event loop running in between. In the first
        // case the wait must have noticed the values above 0, or the final removal would lead to
        // 11 instead of 10.
        for (const auto& state : testCase.states)
            manager->setDownloadState(model.id, state);
        ASSERT_TRUE(waitUntil([&] { return done; }, 3000));
        EXPECT_EQ(code, testCase.code);
    }
}

/// Runs ensureDownloaded and keeps the code of the error it throws.
QCoro::Task<> ensureDownloadedCode(ModelManager* manager, QList<Model> models, double timeout,
                                   std::shared_ptr<std::optional<int>> code)
{
    try {
        // The coroutine owns its list and shares ownership of the code, so both stay valid while
        // it is suspended. On success the code is left empty.
        co_await manager->ensureDownloaded(std::move(models), timeout);
    } catch (const Error& error) {
        *code = error.code();
    }
}

TEST_F(ModelDownloadsTest, EnsureDownloadedStartsEachMissingModelOnceAndWaitsForAll)
{
    // Counts requests by path, which tells a model fetched once from one fetched twice or not at
    // all.
    QHash<QByteArray, int> requests;
    server.setHandler([&](const FileServer::Request& request) {
        ++requests[request.path];
        FileServer::Response response;
        if (request.path == "/missing.bin") {
            response.status = 404;
        } else {
            response.body = "weights of " + request.path;
            // The delay makes /slow.bin arrive well after the 404 for /missing.bin, which the last
            // part of the test relies on.
            response.delayMs = request.path == "/slow.bin" ? 800 : 0;
        }
        return response;
    });
    auto manager = makeDownloadManager();
    auto model = [&](const char* id, const char* path) {
        return singleFileModel(QString::fromLatin1(id), server.url(QString::fromLatin1(path)));
    };
    // Runs one call to its end and returns its error code, or nullopt on success. The 15 seconds
    // exceed every limit passed in, so a call that hits its own limit still returns here.
    auto ensure = [&](const QList<Model>& models, double timeout) {
        auto code = std::make_shared<std::optional<int>>();
        bool done = false;
        QCoro::connect(ensureDownloadedCode(manager.get(), models, timeout, code), manager.get(),
                       [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }, 15000));
        return *code;
    };
    auto state = [&](const Model& m) { return manager->downloadState().value(m.id, -1.0); };

    // Nothing to do: no request goes out.
    const Model ready = model("ready", "/ready.bin");
    // Setting the state is enough to count as installed here; no file is needed.
    manager->setDownloadState(ready.id, 1.0);
    EXPECT_EQ(ensure({}, 5), std::nullopt);
    EXPECT_EQ(ensure({ready}, 5), std::nullopt);
    EXPECT_TRUE(requests.isEmpty());

    // A dependency shared by two models is fetched once.
    const Model shared = model("shared-dep", "/dep.bin");
    Model first = model("first", "/first.bin");
    Model second = model("second", "/second.bin");
    // Both models list the same dependency and are requested in one call, so the second must join
    // the download already under way.
    first.dependencies = {shared};
    second.dependencies = {shared};
    EXPECT_EQ(ensure({first, second}, 10), std::nullopt);
    EXPECT_EQ(requests.value("/dep.bin"), 1);
    EXPECT_EQ(state(first), 1.0);
    EXPECT_EQ(state(second), 1.0);
    EXPECT_EQ(state(shared), 1.0);

    // An installed model whose dependency is missing gets the dependency.
    const Model lostDependency = model("lost-dep", "/lost.bin");
    Model installed = model("installed", "/installed.bin");
    installed.dependencies = {lostDependency};
    manager->setDownloadState(installed.id, 1.0);
    EXPECT_EQ(ensure({installed}, 10), std::nullopt);
    EXPECT_EQ(requests.value("/lost.bin"), 1);
    // The installed model itself is not fetched again; only its dependency was missing.
    EXPECT_EQ(requests.value("/installed.bin"), 0);
    EXPECT_EQ(state(lostDependency), 1.0);

    // One failure is thrown only after the other model has arrived.
    const Model failing = model("failing", "/missing.bin");
    const Model slow = model("slow", "/slow.bin");
    // The first 10 is the limit in seconds, the second the expected error code.
    EXPECT_EQ(ensure({failing, slow}, 10), 10);
    // Read directly after the call returned, so the call must have waited for the slow model
    // although the other had already failed.
    EXPECT_EQ(state(slow), 1.0);
}

TEST_F(ModelDownloadsTest, ScanMarksFilesFoundOnDiskAndNeverLowers)
{
    auto manager = makeDownloadManager();
    const Model small = *manager->voiceModel(QStringLiteral("small"));
    // Stored under the name the catalogue expects for this model, which is how the scan can match
    // it.
    writeFileAtomically(supportFolder() + QLatin1Char('/') + small.localFileName(), "weights");
    // No catalogue entry belongs to this file, so it must not produce a state.
    writeFileAtomically(supportFolder() + QStringLiteral("/unknown-model.gguf"), "x");
    // A state without any file behind it, to show that the scan only raises states and never takes
    // one back.
    manager->setDownloadState(QStringLiteral("gone-model"), 1.0);
    manager->refreshInstalledStates();
    // The scan may finish after the call returns, so the result is awaited. The two checks after
    // it then look at a completed scan.
    ASSERT_TRUE(waitUntil([&] { return manager->downloadState().value(small.id) == 1.0; }, 3000));
    EXPECT_EQ(manager->downloadState().value(QStringLiteral("gone-model")), 1.0);
    EXPECT_FALSE(manager->downloadState().contains(QStringLiteral("unknown-model")));
}

TEST_F(ModelDownloadsTest, ExtractionProgressScale)
{
    // Extraction fills the range from 0.9 to 0.99: a fraction of 0.5 gives 0.9 + 0.5 * 0.09 =
    // 0.945. Fractions outside 0 to 1 are clamped, so -1 gives 0.9 and 2 gives 0.99, and 1.0 stays
    // reserved for an installed model.
    const QList<std::pair<double, double>> cases{{-1, 0.9}, {0, 0.9}, {0.5, 0.945}, {1, 0.99}, {2, 0.99}};
    for (const auto& [fraction, shown] : cases)
        EXPECT_NEAR(ModelManager::extractionProgressValue(fraction), shown, 1e-12) << fraction;
}

} // namespace
} // namespace velm::test
