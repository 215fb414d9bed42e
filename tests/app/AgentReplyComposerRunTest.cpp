// The agent reply composer on its whole way: the hook program waits on a
// finished agent turn, the companion shows it, and the recording window's
// composer takes a voice reply streamed from a loopback WebSocket server or
// a typed one, sent with the submit key, back to the hook.
#include "AgentTestSupport.h"
#include "DictationEngineFixture.h"

#include "app/AgentComposerWiring.h"
#include "app/RecordingWindowContent.h"
#include "app/WaveFormHolder.h"
#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "dictation/CloudDictationStreams.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/LoopbackWebSocketServer.h"
#include "transcription/CloudSpeechHosts.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "ui/recording/AgentComposerField.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"
#include "util/AppFolders.h"
#include "util/NotificationNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace velm;

namespace {

// Builds one transcript message with the words laid end to end, 0.3 apart. {"Thanks,", "now"}
// gives the transcript "Thanks, now", with starts at 0 and 0.3 and ends at 0.3 and 0.6.
QString streamedWords(const QStringList& words, bool isFinal)
{
    QJsonArray entries;
    double start = 0;
    for (const QString& word : words) {
        entries.append(QJsonObject{{"word", word}, {"punctuated_word", word}, {"start", start}, {"end", start + 0.3}});
        start += 0.3;
    }
    const QJsonObject message{
        {"channel",
         QJsonObject{{"alternatives", QJsonArray{QJsonObject{{"transcript", words.join(' ')}, {"words", entries}}}}}},
        {"is_final", isFinal}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Runs the hook as a separate process and the rest inside the test. Spoken text goes from the
// loopback server through deepgramManager and streams into the engine's realtime text, and from
// there into the composer's draft; the answer leaves through manager to the hook's standard
// output.
class AgentReplyComposerRunTest : public test::DictationEngineTest {
protected:
    void SetUp() override
    {
        DictationEngineTest::SetUp();
        ASSERT_TRUE(server.listen());
        Mode streaming;
        streaming.key = QStringLiteral("streaming");
        streaming.name = QStringLiteral("Streaming");
        streaming.type = ModeType::voice;
        streaming.voiceModelID = QStringLiteral("vl-deepgram-nova-3");
        streaming.realtimeOutput = true;
        ASSERT_TRUE(modes.addMode(streaming));
        modes.selectMode(streaming.key);

        // Started here, before agentWaits launches the hook process whose turn it has to take.
        manager = std::make_unique<AgentSessionManager>(sandbox.dependencies(clock));
        manager->start();
        // As the companion's wiring answers the composer's notification.
        m_notifications.addObserver(QString(notifications::agentSendMessage), nullptr,
                                    [this](const Notification&) { manager->sendPendingMessage(); });

        content = std::make_unique<RecordingWindowContent>(appState, shortcuts, modes, waveForm, m_notifications);
        content->followEngine(engine());
        // Refers to the content and the manager, so both must exist by now.
        composerWiring = std::make_unique<AgentComposerWiring>(AgentComposerWiring::Dependencies{
            *content, *manager, host, appState, modes, shortcuts, m_notifications, pasteboard});
        composerWiring->followEngine(engine());
        window = std::make_unique<QWidget>();
        // The cast is unchecked and relies on the content making a RecordingView. The view is
        // created under the window, and this pointer does not own it.
        view = static_cast<RecordingView*>(content->createContent(window.get()));
        window->resize(RecordingView::kWidth, 300);

        // The address goes into hosts before the manager is built from them, so the stream
        // connects to the server in this process. The server has a url to give because it is
        // already listening.
        hosts.deepgramRealtimeBase = server.url();
        deepgramManager = std::make_unique<DeepgramWebSocketManager>(hosts);
        CloudDictationStreams::Dependencies deps;
        deps.deepgram = deepgramManager.get();
        deps.fetchKey = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("key"); };
        deps.language = [] { return QStringLiteral("auto"); };
        deps.useSystemAudio = [] { return false; };
        // Feeds the streamed text back into the engine, with confirmed words and the still
        // changing hypothesis kept apart, as a real dictation would publish them.
        deps.publish = [this](const QString& confirmed, const QString& hypothesis, bool fromFinal) {
            engine().publishRealtimeText(confirmed, hypothesis, fromFinal);
        };
        // Constant answers: the streams never see a stop under way, so they stay open until
        // TearDown closes them.
        deps.isStopping = [] { return false; };
        deps.stopRecording = [] {};
        deps.manualCommits = [] { return false; };
        streams = std::make_unique<CloudDictationStreams>(std::move(deps));
    }
    void TearDown() override
    {
        // Null when SetUp gave up early, since googletest still calls TearDown after a fatal
        // failure there.
        if (streams)
            streams->closeSessions();
        // The hook is still waiting if a test failed or, like the paste test, never sends its
        // reply. Waiting after the kill makes sure the process has ended before its QProcess is
        // destroyed.
        if (brontel.state() != QProcess::NotRunning) {
            brontel.kill();
            brontel.waitForFinished();
        }
    }

    /// The hook program waits on a finished agent turn; the window shows it.
    void agentWaits()
    {
        // Starts out empty, so the hook inherits nothing from the test's own environment. Its
        // home, runtime and data folders are the sandbox's, and the sandbox's programs come first
        // in PATH.
        QProcessEnvironment environment;
        environment.insert("HOME", sandbox.home());
        environment.insert("XDG_RUNTIME_DIR", sandbox.runtime());
        environment.insert("XDG_DATA_HOME", sandbox.data());
        environment.insert("PATH", sandbox.bin() + ":/usr/bin:/bin");
        brontel.setProcessEnvironment(environment);
        brontel.setWorkingDirectory(sandbox.home());
        brontel.start(BRONTEL_BINARY, {QStringLiteral("claude")});
        ASSERT_TRUE(brontel.waitForStarted());
        brontel.write(test::readAll(QStringLiteral(BRONTEL_FIXTURES "/claude/stop.json")));
        // Ends the hook's input once the JSON is written, so a reader that waits for the end of
        // input can go on.
        brontel.closeWriteChannel();
        // A displayed session shows that the turn has made it from the other process to the
        // manager. The long limit leaves room for that process to start, and its error output
        // explains a timeout.
        ASSERT_TRUE(test::waitUntil([&] { return !manager->displayedSessionId().isEmpty(); }, 15000))
            << brontel.readAllStandardError().toStdString();
        // The host is a fake here, so the test sets the display state itself and then waits for
        // the view to follow.
        appState.setDisplayState(ApplicationState::DisplayState::agentPendingSend);
        window->show();
        ASSERT_TRUE(test::waitUntil([&] { return view->display() == RecordingViewState::agentPendingSend; }));
        ASSERT_TRUE(view->agentComposer() && view->agentComposer()->isVisible());
    }
    // Reads the output only after the hook has exited, when the answer is complete. The wait uses
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    QByteArray hookAnswer()
    {
        EXPECT_TRUE(test::waitUntil([&] { return brontel.state() == QProcess::NotRunning; }, 15000));
        return brontel.readAllStandardOutput();
    }
    void openStream()
    {
        Model model;
        model.id = QStringLiteral("vl-deepgram-nova-3");
        streams->prepare(model);
        // The lambda captures nothing: a coroutine's captures die with the lambda object, while
        // parameters live in the coroutine's own frame. The model is copied there, and the streams
        // belong to the fixture and outlive the call.
        test::waitForValue([](CloudDictationStreams& s, Model m) -> QCoro::Task<int> {
            co_await s.start(m, {});
            co_return 0;
        }(*streams, model));
        // The connection must be up before a test sends text from the server.
        ASSERT_TRUE(test::waitUntil([&] { return deepgramManager->isConnected(); }));
    }
    // Valid only after agentWaits has found the composer, as the pointer is not checked here.
    AgentComposerField& field() const { return view->agentComposer()->field(); }

    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    test::FakeCompanionHost host;
    std::unique_ptr<AgentSessionManager> manager;
    QProcess brontel;

    test::TempDir temp;
    // Settings stay in memory and the folders below lie in a temporary directory, so a run does
    // not touch the user's own.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, m_notifications, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{m_notifications, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, m_notifications, folders, models, settings}};
    ApplicationState appState{defaults, m_notifications};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    WaveFormHolder waveForm;
    InMemoryPasteboard pasteboard;
    // Members are destroyed in reverse order: the window goes first, then the wiring that refers
    // to the content, then the content, all before the managers above that they use.
    std::unique_ptr<RecordingWindowContent> content;
    std::unique_ptr<AgentComposerWiring> composerWiring;
    std::unique_ptr<QWidget> window;
    RecordingView* view = nullptr;

    test::LoopbackWebSocketServer server;
    CloudSpeechHosts hosts;
    std::unique_ptr<DeepgramWebSocketManager> deepgramManager;
    std::unique_ptr<CloudDictationStreams> streams;
};

} // namespace

TEST_F(AgentReplyComposerRunTest, VoiceReplyStreamsIntoTheDraftAndTheSubmitKeySendsIt)
{
    agentWaits();
    startRecording();
    // Posted by hand. Inline dictation must be on by the time the post returns, as the next line
    // does not wait.
    m_notifications.post(QString(notifications::recordingInitialized));
    ASSERT_TRUE(manager->inlineDictationActive());
    openStream();

    // Final words must reach the manager's pending message, not just the field.
    server.sendText(0, streamedWords({"Thanks,", "now"}, true));
    ASSERT_TRUE(test::waitUntil([&] { return manager->pendingMessage() == QStringLiteral("Thanks, now"); }))
        << manager->pendingMessage().toStdString();
    // This word is not final, so the check is on the field, which shows it after the confirmed
    // words.
    server.sendText(0, streamedWords({"commit"}, false));
    ASSERT_TRUE(test::waitUntil([&] { return field().toPlainText() == QStringLiteral("Thanks, now commit"); }))
        << field().toPlainText().toStdString();

    // The composer answers the submit action with its own notification, which the observer from
    // SetUp turns into sendPendingMessage. The word that never became final must be part of the
    // reply.
    m_notifications.post(QString(notifications::actionSubmit));
    EXPECT_EQ(hookAnswer().toStdString(), R"({"decision":"block","reason":"Thanks, now commit"})");
}

TEST_F(AgentReplyComposerRunTest, APastedReplyIsReadFromTheApplicationsPasteboard)
{
    agentWaits();
    // The check mark lies outside Latin-1, so the comparison also fails if the text is narrowed on
    // its way.
    pasteboard.setForeignItems({textPasteboardItem(QStringLiteral("Ship \u2713 it"))});
    window->show();
    // A widget has keyboard focus only in an active window, and activation may take some turns of
    // the event loop, hence the waits before the key press.
    window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return field().isVisible(); }));
    field().setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field().hasFocus(); }));
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return manager->pendingMessage() == QStringLiteral("Ship \u2713 it"); }))
        << manager->pendingMessage().toStdString();
}

TEST_F(AgentReplyComposerRunTest, TypedReplySentWithTheSubmitKeyReachesTheHook)
{
    agentWaits();
    field().setFocus();
    QTest::keyClicks(&field(), QStringLiteral("Ship it"));
    // Typed text must be in the manager at once; unlike the streamed words, it is not waited for.
    ASSERT_EQ(manager->pendingMessage(), QStringLiteral("Ship it"));
    m_notifications.post(QString(notifications::actionSubmit));
    EXPECT_EQ(hookAnswer().toStdString(), R"({"decision":"block","reason":"Ship it"})");
}
