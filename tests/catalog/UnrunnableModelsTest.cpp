// Models in Apple-only formats: every way to install, preload or mark one
// ready fails with its engine's message, and none of them becomes ready.
#include "DownloadFixture.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelInstaller.h"
#include "catalog/ModelManager.h"
#include "util/FileUtilities.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Creates the parent folders first, so a file can be placed in an install folder that does not
// exist yet.
void put(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, data);
}

// One engine that cannot run here, with the exact text its error must show; the name only labels
// failures.
struct UnrunnableCase {
    const char* name;
    EngineType engine;
    const char* message;
};

const UnrunnableCase kCases[] = {
    {"argmax", EngineType::argmax, "Core ML speech models are not available on Linux"},
    {"mlx", EngineType::mlx, "Cohere Transcribe is not available on Linux"},
    {"coreml", EngineType::coreml, "Core ML models are not available on Linux"},
};

class UnrunnableModelsTest : public DownloadFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // Every request gets a valid body and is counted, so a refusal that comes too late shows
        // up as a nonzero count.
        server.setHandler([this](const FileServer::Request&) {
            ++requests;
            FileServer::Response response;
            response.body = "weights";
            return response;
        });
    }

    /// A model served by the loopback server, so a download that wrongly
    /// starts would really complete.
    Model servedModel(const UnrunnableCase& c) const
    {
        Model model = singleFileModel(QStringLiteral("apple-only-") + QLatin1String(c.name),
                                      server.url(QStringLiteral("/model.bin")));
        // The model is otherwise an ordinary single-file download, which leaves the engine as the
        // reason for refusing it.
        model.engine = c.engine;
        return model;
    }

    /// The error ensureDownloaded ended with; none when it succeeded.
    std::optional<QString> ensure(ModelManager& manager, const QList<Model>& models)
    {
        // Held by shared pointer because the coroutine writes to it too, so the target lives as
        // long as either side needs it.
        auto result = std::make_shared<std::optional<QString>>();
        bool done = false;
        // The lambda captures nothing and takes its inputs as parameters: parameters are copied
        // into the coroutine frame, while captures would vanish with the temporary lambda at the
        // first suspension.
        QCoro::connect(
            [](ModelManager* m, QList<Model> list, auto out) -> QCoro::Task<> {
                try {
                    co_await m->ensureDownloaded(std::move(list), 300);
                } catch (const Error& error) {
                    *out = error.localizedDescription();
                }
            }(&manager, models, result),
            &manager, [&] { done = true; });
        // Fails at once: no waiting out the 300 s limit.
        EXPECT_TRUE(waitUntil([&] { return done; }, 3000));
        return *result;
    }

    FileServer server;
    // Counts requests across a whole test; the install test expects it to stay at zero.
    int requests = 0;
};

TEST_F(UnrunnableModelsTest, EachEngineHasItsMessageAndTheOthersRun)
{
    for (const UnrunnableCase& c : kCases) {
        const auto error = unavailableEngineError(c.engine);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->localizedDescription(), QLatin1String(c.message));
        EXPECT_EQ(error->code(), 6);
        EXPECT_FALSE(isEngineAvailable(c.engine));
    }
    for (EngineType engine : {EngineType::cloud, EngineType::ggml, EngineType::velmovocab})
        EXPECT_TRUE(isEngineAvailable(engine));
    // A runnable model that depends on an Apple-only one cannot run either.
    Model whisper;
    whisper.engine = EngineType::ggml;
    Model companion;
    companion.engine = EngineType::argmax;
    // Checked before and after the dependency is added, so the companion is the only thing that
    // can change the answer. The error then carries the domain of the companion's engine, not that
    // of the ggml model.
    EXPECT_FALSE(unavailableEngineError(whisper));
    whisper.dependencies = {companion};
    EXPECT_EQ(unavailableEngineError(whisper)->domain(), QStringLiteral("CoreMLSpeech"));
}

TEST_F(UnrunnableModelsTest, InstallingFailsWithTheEngineMessageWhicheverWay)
{
    auto manager = makeDownloadManager();
    for (const UnrunnableCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Model model = servedModel(c);
        const QString alert = QStringLiteral("Could not download %1 | %2").arg(model.name, QLatin1String(c.message));

        // The alerts are compared as a complete list for each case, so those of the previous
        // engine must be gone.
        alerts.clear();
        manager->startDownload(model);
        manager->startDirectDownload(model);
        // The awaited call reports through its exception, so it adds no alert: four attempts give
        // three alerts.
        EXPECT_EQ(ensure(*manager, {model}), QLatin1String(c.message));
        Model managed = model;
        managed.manifestManaged = true;
        manager->installManifestModel(managed);
        // One alert for each way but the awaited one, which throws instead.
        EXPECT_TRUE(waitUntil([&] { return alerts.size() >= 3; }, 3000));
        // Keeps the event loop running after the third alert, so that a late fourth alert or a
        // late download would still be caught below.
        spinFor(300);
        // Joining both lists into one string checks count, order and text together, and a failure
        // prints all of them.
        EXPECT_EQ(alerts.join(QLatin1Char('\n')), QStringList({alert, alert, alert}).join(QLatin1Char('\n')));
        EXPECT_FALSE(manager->downloadState().contains(model.id));
        EXPECT_FALSE(manager->hasDownloadTask(model.id));
        EXPECT_FALSE(manager->isPendingPreload(model.id));
        EXPECT_FALSE(manager->isModelReady(model));

        // The installer itself refuses the file too.
        const QString downloaded = supportFolder() + QStringLiteral("/downloaded.bin");
        // The file really exists, so the installer cannot be throwing merely because its source is
        // missing.
        put(downloaded, "weights");
        EXPECT_THROW(ModelInstaller::install(downloaded, model, supportFolder(), false), DomainError);
        EXPECT_FALSE(QFileInfo::exists(model.localFileURL(supportFolder())));
    }
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(completions, 0);
}

TEST_F(UnrunnableModelsTest, ParakeetOfAModeSyncedFromAnotherMachineIsNeverReady)
{
    auto manager = makeDownloadManager();
    // A mode file from a Mac names Parakeet; its install folder came along.
    const Model parakeet = *manager->voiceModel(QStringLiteral("nvidia_parakeet-v2_476MB"));
    // Stops here if the catalog entry changes engine, since the remaining checks would then prove
    // nothing.
    ASSERT_EQ(parakeet.engine, EngineType::argmax);
    ASSERT_TRUE(parakeet.installDirectory(supportFolder()));
    // Fills the model's folder and those of its dependencies, so that on disk everything looks
    // installed.
    put(*parakeet.installDirectory(supportFolder()) + QStringLiteral("/weights.bin"), "w");
    for (const Model& dependency : parakeet.dependencies) {
        ASSERT_TRUE(dependency.installDirectory(supportFolder()));
        put(*dependency.installDirectory(supportFolder()) + QStringLiteral("/weights.bin"), "w");
    }
    const Model small = *manager->voiceModel(QStringLiteral("small"));
    put(supportFolder() + QLatin1Char('/') + small.localFileName(), "weights");

    manager->refreshInstalledStates();
    // The small model acts as the control: once its state reaches 1.0 the refresh has done its
    // work, and Parakeet's missing state is a decision rather than a matter of timing.
    ASSERT_TRUE(waitUntil([&] { return manager->downloadState().value(small.id) == 1.0; }, 3000));
    spinFor(100);
    EXPECT_FALSE(manager->downloadState().contains(parakeet.id));
    EXPECT_FALSE(manager->isModelReady(parakeet));

    // Whatever state is recorded, it does not become ready.
    manager->setDownloadState(parakeet.id, 1.0);
    // The dependencies are marked complete as well, so an unfinished one cannot be what keeps
    // Parakeet from being ready.
    for (const Model& dependency : parakeet.dependencies)
        manager->setDownloadState(dependency.id, 1.0);
    EXPECT_FALSE(manager->isModelReady(parakeet));
    // A recorded state of 1.0 does not count as already downloaded; the engine check still ends
    // the call with its message.
    EXPECT_EQ(ensure(*manager, {parakeet}), QStringLiteral("Core ML speech models are not available on Linux"));
    EXPECT_FALSE(manager->visibleVoiceModels().contains(parakeet));
    EXPECT_TRUE(manager->isModelReady(small));
}

} // namespace
} // namespace velm::test
