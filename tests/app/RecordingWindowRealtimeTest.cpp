// The streamed transcript on its whole way into the recording window: a
// cloud stream on a loopback WebSocket server publishes through the engine,
// as the running application wires it, and the window's realtime area shows
// the words.
#include "DictationEngineFixture.h"

#include "app/RecordingWindowContent.h"
#include "app/WaveFormHolder.h"
#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "dictation/CloudDictationStreams.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/QtMessageCapture.h"
#include "transcription/CloudSpeechHosts.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "ui/recording/RealtimeTranscriptView.h"
#include "ui/recording/RecordingView.h"
#include "util/AppFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

using namespace velm;

namespace {

// Builds one message as the speech service would stream it. Words follow each other without gaps
// at 0.3 seconds apiece, so "Hello" runs from 0 to 0.3 and "there" from 0.3 to 0.6. isFinal tells
// a confirmed segment from a hypothesis that a later message may replace. Plain and punctuated
// forms are equal, so the expected text does not depend on which is read.
QString deepgramWords(const QStringList& words, bool isFinal)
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

// Joins the engine of the base fixture to a real window content and a real cloud stream, with only
// the server end played by the test. The base is built first, so the member initialisers may use
// its notification bus.
class RecordingWindowRealtimeTest : public test::DictationEngineTest {
protected:
    void SetUp() override
    {
        // Must come first: the steps below take the engine that the base fixture provides.
        DictationEngineTest::SetUp();
        // The server has to be listening before its address is handed to the hosts further down.
        ASSERT_TRUE(server.listen());
        Mode streaming;
        streaming.key = QStringLiteral("streaming");
        streaming.name = QStringLiteral("Streaming");
        streaming.type = ModeType::voice;
        // The same model identifier is used in openStream, so the stream that is opened belongs to
        // the active mode.
        streaming.voiceModelID = QStringLiteral("vl-deepgram-nova-3");
        // Makes the window turn to its realtime area while recording, which the test waits for
        // before it sends words.
        streaming.realtimeOutput = true;
        ASSERT_TRUE(modes.addMode(streaming));
        modes.selectMode(streaming.key);

        content = std::make_unique<RecordingWindowContent>(appState, shortcuts, modes, waveForm, m_notifications);
        // Connects the window to the engine. Together with the publish callback below it closes
        // the path from stream to engine to window.
        content->followEngine(engine());
        window = std::make_unique<QWidget>();
        view = static_cast<RecordingView*>(content->createContent(window.get()));
        // The window gets a real size and is shown because the test also looks at what is painted,
        // not just at the text.
        window->resize(RecordingView::kWidth, 300);
        window->show();

        // Replaced before the manager is built from these hosts, so the stream connects to the
        // loopback server and not to the public service.
        hosts.deepgramRealtimeBase = server.url();
        deepgramManager = std::make_unique<DeepgramWebSocketManager>(hosts);
        CloudDictationStreams::Dependencies deps;
        deps.deepgram = deepgramManager.get();
        // Hands out a fixed key at once, so no stored key is needed to start the stream.
        deps.fetchKey = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("key"); };
        deps.language = [] { return QStringLiteral("auto"); };
        deps.useSystemAudio = [] { return false; };
        // As the application wires it: the streams publish through the engine.
        deps.publish = [this](const QString& confirmed, const QString& hypothesis, bool fromFinal) {
            engine().publishRealtimeText(confirmed, hypothesis, fromFinal);
        };
        // Constant answers keep the session in plain streaming: it is never told that the
        // recording is ending, and a request to stop does nothing.
        deps.isStopping = [] { return false; };
        deps.stopRecording = [] {};
        deps.manualCommits = [] { return false; };
        streams = std::make_unique<CloudDictationStreams>(std::move(deps));
    }
    void TearDown() override
    {
        // GoogleTest runs this even when an assertion has ended SetUp early, and the streams may
        // then not exist. Closing here ends the sessions while the server and the engine are still
        // alive.
        if (streams)
            streams->closeSessions();
    }

    // Prepares, starts and then waits for the connection. It must finish before the server sends,
    // since a message needs a connected client to go to.
    void openStream()
    {
        Model model;
        model.id = QStringLiteral("vl-deepgram-nova-3");
        streams->prepare(model);
        // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
        // parameters across suspension, while captures would be lost with the temporary lambda.
        test::waitForValue([](CloudDictationStreams& s, Model m) -> QCoro::Task<int> {
            co_await s.start(m, {});
            co_return 0;
        }(*streams, model));
        ASSERT_TRUE(test::waitUntil([&] { return deepgramManager->isConnected(); }));
    }
    RealtimeTranscriptView& area() const { return view->realtime(); }
    /// Whether the area comes to show `text` once its reveal has settled.
    bool shows(const QString& text) const
    {
        // Both conditions are needed: the words may be in the text while their reveal is still
        // running. The text only has to be contained, so words before or after it do not matter.
        return test::waitUntil([&] { return area().plainText().contains(text) && area().animatingText().isEmpty(); });
    }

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
    ApplicationState appState{defaults, m_notifications};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    WaveFormHolder waveForm;
    std::unique_ptr<RecordingWindowContent> content;
    std::unique_ptr<QWidget> window;
    RecordingView* view = nullptr;

    test::LoopbackWebSocketServer server;
    CloudSpeechHosts hosts;
    std::unique_ptr<DeepgramWebSocketManager> deepgramManager;
    // Holds a plain pointer to the manager above, so it is declared after it and destroyed before
    // it.
    std::unique_ptr<CloudDictationStreams> streams;
};

} // namespace

TEST_F(RecordingWindowRealtimeTest, StreamedWordsAppearInTheWindowsRealtimeArea)
{
    // Started before the recording, so that warnings from the switch to the realtime area are
    // caught as well.
    test::QtMessageCapture messages;
    startRecording();
    // The area must appear on the mode's setting alone; the stream is not open yet and no word has
    // arrived.
    ASSERT_TRUE(test::waitUntil([&] { return view->display() == RecordingViewState::realtime; }));
    ASSERT_TRUE(area().isVisible());
    openStream();

    // The first message is confirmed text and the second a hypothesis, so the window has to join
    // two separately published parts. Index 0 is the one connection openStream made.
    server.sendText(0, deepgramWords({"Hello", "there"}, true));
    server.sendText(0, deepgramWords({"general"}, false));
    // The confirmed segment's leading space goes; the hypothesis is set
    // apart from it by one space, as in the inserted text.
    ASSERT_TRUE(shows(QStringLiteral("Hello there general"))) << area().plainText().toStdString();
    // Containing the sentence is not enough here, as a space left before the first word would go
    // unnoticed.
    EXPECT_TRUE(area().plainText().startsWith(QStringLiteral("Hello"))) << area().plainText().toStdString();
    EXPECT_TRUE(area().shownText().contains(QStringLiteral("there")));

    // A hypothesis that shrinks, and markup, are shown literally.
    server.sendText(0, deepgramWords({"<b>&"}, false));
    ASSERT_TRUE(shows(QStringLiteral("<b>&"))) << area().plainText().toStdString();
    // The new hypothesis replaces the old one; were it appended, the earlier word would still be
    // there.
    EXPECT_FALSE(area().plainText().contains(QStringLiteral("general")));
    // The words shown look like a bold tag. In the settled HTML they must be escaped, or they
    // would format the text instead of appearing in it.
    EXPECT_FALSE(area().content().settledHtml().contains(QStringLiteral("<b>")));
    // Nothing of the window painted into an empty picture on the way.
    const QStringList emptyPaints = messages.containing(QStringLiteral("QPainter::begin"));
    // Qt reports painting on an empty pixmap or image through a warning that begins with this
    // name, and the drawing is then lost without any other sign. The captured lines are printed on
    // failure.
    EXPECT_TRUE(emptyPaints.isEmpty()) << emptyPaints.join(QLatin1Char('\n')).toStdString();
}
