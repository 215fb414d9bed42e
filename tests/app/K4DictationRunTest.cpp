// The run's regional-service dispatch as the application wires it: the real
// mode manager and catalogue decide whether the mode's language model runs on
// the server; the service itself is a scripted function.
#include "DictationFakes.h"
#include "app/DictationAdapters.h"
#include "catalog/ModelManager.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "transcription/K4Cloud.h"
#include "transcription/VoiceModelStage.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace velm;

namespace {

class K4DictationRunTest : public ::testing::Test {
protected:
    K4DictationRunTest()
    {
        Mode mode = Mode::builtInDefault();
        mode.key = mode.name = QStringLiteral("cloud");
        mode.type = ModeType::message;
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.languageModelID = QStringLiteral("kl-4");
        mode.language = QStringLiteral("de");
        writeMode(mode);
        defaults.setValue(QStringLiteral("activeModeKey"), QStringLiteral("cloud"));
        registry.setDictation(registry.startDictation([](RecordingSession&) { return true; }));
    }

    void writeMode(const Mode& mode) const
    {
        QFile file(QDir(folders.appSubfolder(QStringLiteral("modes"))).filePath(mode.key + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(mode.toJson()).toJson());
    }

    DictationRunServices& services()
    {
        if (!m_services) {
            m_services = std::make_unique<DictationRunServices>(DictationRunServices::Services{
                modes, models, settings, defaults, notifications, registry, stage, recorder, runState,
                [](const QString&) {},
                [this](K4TranscriptionRequest request) -> QCoro::Task<K4TranscriptionResult> {
                    sent = std::move(request);
                    co_return answer;
                },
                [] { return QJsonObject(); }});
        }
        return *m_services;
    }

    void useVoiceOnlyMode()
    {
        Mode mode = Mode::builtInDefault();
        mode.key = mode.name = QStringLiteral("cloud");
        mode.type = ModeType::voice;
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.languageModelID.clear();
        writeMode(mode);
        modes.activateMode(QStringLiteral("cloud"), false);
    }

    test::TempDir temp;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    NotificationCenter notifications;
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, notifications, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{notifications, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, notifications, folders, models, settings}};
    RecordingMetadataWriter writer;
    RecordingSessionRegistry registry{[this](RecordingSession::Kind kind) {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = temp.filePath(QStringLiteral("recordings"));
        return std::make_shared<RecordingSession>(std::move(options), writer, nullptr, nullptr);
    }};
    VoiceModelStage stage{VoiceModelStage::Engines{}};
    test::FakeRecorder recorder{registry};
    RecordingRunState runState;
    K4TranscriptionRequest sent;
    K4TranscriptionResult answer;
    std::unique_ptr<DictationRunServices> m_services;
};

TEST_F(K4DictationRunTest, ALanguageModelRunOnTheServerReachesTheSessionNotThePaste)
{
    ASSERT_TRUE(modes.activeModeUsesBundledLanguageModel());
    answer.transcription = QStringLiteral("hallo welt");
    answer.text = QStringLiteral("<think>plan</think>\n  Hallo, Welt!  ");
    answer.asrDuration = 0.25f;
    answer.llmDuration = 0.5f;

    const TranscriptPiece piece = test::waitForValue(
        services().transcribeWithK4Cloud(std::vector<float>(1600, 0.0f), {QStringLiteral("Welt")}, false));

    EXPECT_EQ(piece.text, QStringLiteral("hallo welt"));
    EXPECT_TRUE(sent.sendsPrompt);
    EXPECT_FALSE(sent.prompt.isEmpty());
    EXPECT_EQ(sent.language, QStringLiteral("de"));
    EXPECT_EQ(sent.vocabulary, QStringList{QStringLiteral("Welt")});
    EXPECT_TRUE(sent.silenceGate) << "no on-device pass ran, so the server drops silence";
    const std::shared_ptr<RecordingSession> session = registry.dictation();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->metadata().llmResult, QStringLiteral("Hallo, Welt!"));
    EXPECT_TRUE(session->usedBundledLanguageModelFlag());
    EXPECT_EQ(runState.serverASRDurationMs, 250);
    EXPECT_EQ(runState.serverLLMDurationMs, 500);
}

TEST_F(K4DictationRunTest, AVoiceOnlyModeSendsNoPromptAndReturnsTheServersText)
{
    useVoiceOnlyMode();
    ASSERT_FALSE(modes.activeModeUsesBundledLanguageModel());
    runState.onDeviceVADApplied = true;
    answer.text = QStringLiteral("only speech");

    const TranscriptPiece piece =
        test::waitForValue(services().transcribeWithK4Cloud(std::vector<float>(1600, 0.0f), {}, true));

    EXPECT_EQ(piece.text, QStringLiteral("only speech"));
    EXPECT_FALSE(sent.sendsPrompt);
    EXPECT_TRUE(sent.prompt.isEmpty());
    EXPECT_FALSE(sent.silenceGate) << "the on-device pass already removed the silence";
    EXPECT_FALSE(registry.dictation()->usedBundledLanguageModelFlag());
    EXPECT_FALSE(runState.serverLLMDurationMs);
}

} // namespace
