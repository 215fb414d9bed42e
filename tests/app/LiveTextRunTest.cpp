// A live-text mode's run as the application wires it: the engine holds what
// the realtime stream published, and the engine choice must take that text
// instead of sending the recording to the voice model a second time.
#include "DictationEngineFixture.h"
#include "app/DictationAdapters.h"
#include "catalog/ModelManager.h"
#include "dictation/VoiceModelChoice.h"
#include "history/RecordingSessionRegistry.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "transcription/VoiceModelStage.h"
#include "util/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// Cloud engines that count the uploads and answer each with a fixed text.
class CountingCloudEngines final : public VoiceModelCloudEngines {
public:
    // Every engine override adds one here, while the key lookup does not, so 0 means that no
    // recording reached an engine and 1 means that exactly one engine call was made.
    int uploads = 0;

    QCoro::Task<QString> deepgramKey() override { co_return QStringLiteral("key"); }
    QCoro::Task<EngineTranscript> deepgram(const std::vector<float>&, QString, bool, QString, QStringList, QString,
                                           std::optional<QByteArray>) override
    {
        ++uploads;
        // This text differs from what the tests publish as live text, so a result's text alone
        // tells which way it came.
        co_return EngineTranscript{QStringLiteral("from the upload"), {}};
    }
    QCoro::Task<EngineTranscript> elevenLabs(const std::vector<float>&, QString, bool, QStringList,
                                             std::optional<QByteArray>) override
    {
        ++uploads;
        co_return EngineTranscript{QStringLiteral("from the upload"), {}};
    }
    // Counts like the others but answers with an empty output, so a run that ended here would show
    // in the count and not in the text.
    QCoro::Task<VoiceModelStageOutput> openAICompatible(std::vector<float>, const Mode&, const Model&,
                                                        QStringList, std::optional<QString>, bool) override
    {
        ++uploads;
        co_return VoiceModelStageOutput{};
    }
    QCoro::Task<K4StageResult> k4(const std::vector<float>&, QString, QStringList, bool, QString,
                                  std::optional<QByteArray>, bool) override
    {
        ++uploads;
        co_return K4StageResult{};
    }
};

class LiveTextRunTest : public test::DictationEngineTest {
protected:
    // Builds a real mode on disk and activates it, since the mode manager reads modes from files.
    // The order matters: the file must be complete before loadModes, and the mode loaded before
    // activateMode can find its key. A failed ASSERT in SetUp keeps GoogleTest from running the
    // test body, so no test runs on a half-built mode.
    void SetUp() override
    {
        test::DictationEngineTest::SetUp();
        Mode mode = Mode::builtInDefault();
        mode.key = mode.name = QStringLiteral("live");
        mode.type = ModeType::voice;
        mode.languageModelID.clear();
        mode.voiceModelID = QStringLiteral("vl-deepgram-nova-3");
        mode.realtimeOutput = true;
        QFile file(QDir(folders.appSubfolder(QStringLiteral("modes"))).filePath(QStringLiteral("live.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(mode.toJson()).toJson());
        // Closing writes out what QFile still buffers. Left to the destructor, that would happen
        // only at the end of SetUp, after loadModes has read the file.
        file.close();
        modes.loadModes();
        modes.activateMode(QStringLiteral("live"), false);
        // Proves the precondition of both tests: without a streaming mode, an upload would say
        // nothing about how live text is treated.
        ASSERT_TRUE(modes.activeModeUsesDeepgramStreaming());
        // The services are built with the fixture, before SetUp runs, so the engine is handed over
        // here; realtimeTranscriptText() can then give the text the engine holds.
        services.attachEngine(&engine());
    }

    /// The engine choice over the application's run services.
    VoiceModelResult transcribe()
    {
        VoiceModelChoice choice(services, m_leases, m_clock);
        VoiceModelRequest request;
        // The samples are silence because the fake engines ignore them and answer with fixed
        // values.
        request.samples = std::vector<float>(16000, 0.0f);
        // Waits for the coroutine to finish before returning, which it must do because `choice` is
        // a local of this method.
        return test::waitForValue(choice.transcribe(std::move(request)));
    }

    // Members are built in the order of declaration and destroyed in reverse. The directory comes
    // first because the folders take their paths from it, and each later member names only earlier
    // ones or those of the base fixture; keep that order when adding one.
    test::TempDir temp;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, m_notifications, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{m_notifications, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, m_notifications, folders, models, settings}};
    CountingCloudEngines cloud;
    VoiceModelStage stage{VoiceModelStage::Engines{&cloud}};
    RecordingRunState runState;
    DictationRunServices services{DictationRunServices::Dependencies{
        modes, models, settings, defaults, m_notifications, m_registry, stage, m_recorder, runState, {}}};
};

TEST_F(LiveTextRunTest, TheStreamsLiveTextIsTheResultWithoutASecondTranscription)
{
    // The two parts come out joined by one space: "Meet me at" and "noon" are read back as "Meet
    // me at noon".
    engine().publishRealtimeText(QStringLiteral("Meet me at"), QStringLiteral("noon"), true);
    settle();

    // Checked before the transcription, so that a failure shows whether the text never reached the
    // services or the choice passed it over.
    EXPECT_EQ(services.realtimeTranscriptText(), QStringLiteral("Meet me at noon"));
    const VoiceModelResult result = transcribe();
    EXPECT_EQ(cloud.uploads, 0) << "the recording went to the voice model again";
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.text, QStringLiteral("Meet me at noon"));
}

TEST_F(LiveTextRunTest, WithoutLiveTextTheRecordingIsTranscribed)
{
    // Text was published here, but it is blank: two spaces and an empty second part must count as
    // no live text, so that the recording is not lost to an empty result.
    engine().publishRealtimeText(QStringLiteral("  "), QString(), true);
    settle();

    const VoiceModelResult result = transcribe();
    EXPECT_EQ(cloud.uploads, 1);
    EXPECT_EQ(result.text, QStringLiteral("from the upload"));
}

} // namespace
} // namespace velm
