// The run's regional-service dispatch as the application wires it: the real
// mode manager and catalogue decide whether the mode's language model runs on
// the server; the service itself is a scripted function. The prompt context
// is gathered by the real renderer over scripted screen and user sources.
#include "DictationFakes.h"
#include "app/DictationAdapters.h"
#include "catalog/ModelManager.h"
#include "dictation/TranscriptionRun.h"
#include "dictation/VoiceModelChoice.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "processing/PromptRenderer.h"
#include "processing/RunnerLeaseManager.h"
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

/// A mail window in front whose focused field holds a draft.
class ScriptedScreen final : public ScreenContextSource {
public:
    // The third member marks a password field. It is false here, and the last test swaps in an
    // element with true to check that its text stays out of the prompt.
    std::optional<FocusedElementInfo> element =
        FocusedElementInfo{QStringLiteral("text area \"Message\""), QStringLiteral("Dear Ann, the draft"), false};

    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() override
    {
        co_return WorkspaceApplication::make(QStringLiteral("Mailbird"), std::nullopt);
    }
    std::optional<FocusedElementInfo> focusedElement() override { return element; }
    // This name appears in no other scripted source, so finding it in a prompt would prove that
    // the UI trees were used.
    QCoro::Task<QStringList> fetchUITrees() override { co_return QStringList{QStringLiteral("Annika")}; }
};

// A fixed user, so that a test can look for the full name in the prompt whatever account runs it.
class ScriptedUser final : public UserInfoSource {
public:
    QCoro::Task<UserInfo> info() override
    {
        UserInfo user;
        user.fullName = QStringLiteral("Rosa Tester");
        user.localeID = QStringLiteral("de_DE");
        user.timeZoneID = QStringLiteral("Europe/Berlin");
        user.loginName = QStringLiteral("rosa");
        co_return user;
    }
};

// Members are declared in dependency order: each is built from ones above it and destroyed before
// them. Moving one can hand a constructor an object that does not exist yet.
class K4DictationRunTest : public ::testing::Test {
protected:
    // The members, the mode manager among them, are built before this body runs, so the mode file
    // and the active key appear only afterwards. The first test asserts that the manager still
    // sees them.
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

    // The key is the file name, so writing "cloud" again replaces the earlier file. A failed
    // ASSERT leaves only this function; the caller goes on.
    void writeMode(const Mode& mode) const
    {
        QFile file(QDir(folders.appSubfolder(QStringLiteral("modes"))).filePath(mode.key + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(mode.toJson()).toJson());
    }

    DictationRunServices& services()
    {
        // Built once, on the first call, which comes from the initializer of `run`; later calls
        // return the same object.
        if (!m_services) {
            m_services = std::make_unique<DictationRunServices>(DictationRunServices::Dependencies{
                modes, models, settings, defaults, notifications, registry, stage, recorder, runState,
                [](const DictationFailure&) {},
                [this](K4TranscriptionRequest request) -> QCoro::Task<K4TranscriptionResult> {
                    // Keeps only the latest request. The answer is copied when the call happens,
                    // so a test must fill it in before it starts the dispatch.
                    sent = std::move(request);
                    co_return answer;
                },
                &prompts});
            // On the first call `run` has an address but is not constructed yet, so attaching may
            // keep the pointer but must not use the object.
            m_services->attachRun(&run);
            // Takes the services by dereference, so it can only follow their creation.
            choice = std::make_unique<VoiceModelChoice>(*m_services, leases, clock);
        }
        return *m_services;
    }

    /// The message mode with the given context switches, its language model on the server.
    void useContextMode(bool fromApplication)
    {
        Mode mode = Mode::builtInDefault();
        mode.key = mode.name = QStringLiteral("cloud");
        mode.type = ModeType::message;
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.languageModelID = QStringLiteral("kl-4");
        mode.contextFromClipboard = true;
        mode.contextFromSelection = true;
        mode.contextFromActiveApplication = fromApplication;
        // The file is replaced before the mode is activated, so that the new switches are on disk
        // by then.
        writeMode(mode);
        modes.activateMode(QStringLiteral("cloud"), false);
    }

    /// One whole dictation through the run, as the engine starts it.
    void dictate()
    {
        services();
        answer.transcription = QStringLiteral("reply yes");
        answer.text = QStringLiteral("Yes.");
        // The run comes in as a parameter, not a capture, so the coroutine does not depend on the
        // lambda object staying alive.
        auto whole = [](TranscriptionRun& run) -> QCoro::Task<bool> {
            // A default stop token has no stop source behind it, so this run cannot be cancelled.
            auto running = run.run(std::vector<float>(16000, 0.0f), std::nullopt, false, std::stop_token());
            co_await std::move(running);
            // Gives waitForValue something to wait for. It says that the run ended, not that it
            // succeeded; the tests judge that by what was sent and stored.
            co_return true;
        };
        ASSERT_TRUE(test::waitForValue(whole(run)));
    }

    // Replaces the constructor's mode under the same key. Without a language model ID nothing is
    // left for the server to run after the transcription.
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

    // Declared first and so destroyed last: the folders and the recordings below point into this
    // directory.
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
    // Runs when a session is started, not here. It reads `temp` and `writer`, which are both
    // declared above and outlive the registry.
    RecordingSessionRegistry registry{[this](RecordingSession::Kind kind) {
        RecordingSession::Options options;
        options.kind = kind;
        options.baseDirectory = temp.filePath(QStringLiteral("recordings"));
        return std::make_shared<RecordingSession>(std::move(options), writer, nullptr, nullptr);
    }};
    // No engine is supplied, so the text these tests see comes from the scripted answer.
    VoiceModelStage stage{VoiceModelStage::Engines{}};
    test::FakeRecorder recorder{registry};
    RecordingRunState runState;
    K4TranscriptionRequest sent;
    K4TranscriptionResult answer;
    ScriptedScreen screen;
    ScriptedUser user;
    CapturedTexts captured{QStringLiteral("the copied order number 4711"), QStringLiteral("the chosen words")};
    // The lambda returns the captured texts by value at each call, so a change to `captured` would
    // reach the next prompt.
    PromptRenderer prompts{PromptRenderer::Dependencies{&screen, &user, nullptr, [this] { return captured; }, {}, {}}};
    RunnerLeaseManager leases;
    SystemDictationClock clock;
    std::unique_ptr<DictationRunServices> m_services;
    std::unique_ptr<VoiceModelChoice> choice;
    // Braces evaluate their arguments from left to right: services() creates `choice`, and only
    // then is it dereferenced. Swapping the order, or declaring `run` above the two pointers,
    // would break this.
    TranscriptionRun run{services(), *choice, runState};
};

TEST_F(K4DictationRunTest, ALanguageModelRunOnTheServerReachesTheSessionNotThePaste)
{
    ASSERT_TRUE(modes.activeModeUsesBundledLanguageModel());
    // With a language model on the server the answer carries two texts: the raw transcription,
    // which becomes the piece, and the model's output, which goes to the session.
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
    // The thinking block and the outer spaces are gone: "<think>plan</think>\n  Hallo, Welt!  " is
    // stored as "Hallo, Welt!".
    EXPECT_EQ(session->metadata().llmResult, QStringLiteral("Hallo, Welt!"));
    EXPECT_TRUE(session->usedBundledLanguageModelFlag());
    // The server reports seconds and the run state keeps milliseconds: 0.25 becomes 250 and 0.5
    // becomes 500. Both are exact in binary, so rounding plays no part.
    EXPECT_EQ(runState.serverASRDurationMs, 250);
    EXPECT_EQ(runState.serverLLMDurationMs, 500);
}

TEST_F(K4DictationRunTest, AVoiceOnlyModeSendsNoPromptAndReturnsTheServersText)
{
    useVoiceOnlyMode();
    ASSERT_FALSE(modes.activeModeUsesBundledLanguageModel());
    // Set by hand in place of an on-device pass; the request's silence gate is expected to be its
    // opposite.
    runState.onDeviceVADApplied = true;
    // The transcription stays empty, so the piece can only take its words from this field.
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

TEST_F(K4DictationRunTest, TheDictationsContextReachesTheServersPrompt)
{
    useContextMode(true);
    dictate();

    ASSERT_TRUE(sent.sendsPrompt);
    // One string from each source: clipboard, selection, application name, focused field and user.
    for (const char* expected :
         {"the copied order number 4711", "the chosen words", "Mailbird", "Dear Ann, the draft", "Rosa Tester"})
        EXPECT_TRUE(sent.prompt.contains(QString::fromUtf8(expected))) << expected;
    // What was sent and what is kept differ: the clipboard and the selection reached the prompt
    // above but must be missing from the stored context.
    const std::optional<QJsonObject> stored = registry.dictation()->metadata().promptContext;
    ASSERT_TRUE(stored);
    const PromptContext kept = PromptContext::fromJson(*stored);
    EXPECT_EQ(kept.applicationContext.name, QStringLiteral("Mailbird"));
    EXPECT_FALSE(kept.systemContext.clipboard) << "the recording keeps no copy of the clipboard";
    EXPECT_FALSE(kept.applicationContext.selectedText);
}

TEST_F(K4DictationRunTest, TheSwitchOffSendsNoApplicationContextAndPasswordsNeverLeave)
{
    useContextMode(false);
    dictate();

    ASSERT_TRUE(sent.sendsPrompt);
    EXPECT_TRUE(sent.prompt.contains(QStringLiteral("the copied order number 4711")))
        << "the clipboard has its own switch";
    // The application switch also governs the UI trees and the user's name, not just the window in
    // front.
    for (const char* absent : {"Mailbird", "Dear Ann", "Annika", "Rosa Tester"})
        EXPECT_FALSE(sent.prompt.contains(QString::fromUtf8(absent))) << absent;

    screen.element = FocusedElementInfo{QStringLiteral("password field"), QStringLiteral("hunter2"), true};
    useContextMode(true);
    dictate();
    // Shows that application context was gathered this time, so the missing password is not merely
    // the result of an empty context.
    EXPECT_TRUE(sent.prompt.contains(QStringLiteral("Mailbird")));
    EXPECT_FALSE(sent.prompt.contains(QStringLiteral("hunter2")));
}

} // namespace
