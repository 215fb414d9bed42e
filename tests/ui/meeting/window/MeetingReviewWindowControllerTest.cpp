// The review window of saved meetings with a preparation the test holds
// back: what is shown before and after the audio is ready, players
// attached, late results thrown away with their files, and closes on deletion.
#include "ui/meeting/window/MeetingReviewWindowController.h"

#include "database/DatabaseQueue.h"
#include "database/RecordingFilters.h"
#include "database/RecordingRepository.h"
#include "ui/meeting/list/MeetingRow.h"
#include "util/FileUtilities.h"

#include "audio/OpusOggStreamEncoder.h"
#include "meeting/session/MeetingPlaybackEngine.h"
#include "platform/fake/ScriptedStreamingPlayback.h"

#include "../MeetingViewModelFixture.h"
#include "MeetingWindowFakes.h"
#include "support/LogCapture.h"
#include "ui/windows/WindowActivationGuard.h"
#include "util/NotificationNames.h"
#include "util/OneShotEvent.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPointer>

#include <cmath>
#include <map>

namespace velm {
namespace {

// Runs the real controller, model and history with a fake window and an audio preparation that
// stops at a gate. prepare() decodes at once and then waits for release(), so a test can look at
// the window, change the meeting or close it while the audio is on its way. Known speaker names
// can be held back in the same manner through m_namesGate. What the controller asked for is kept
// in the counters, stop tokens and file paths below.
class MeetingReviewWindowControllerTest : public test::MeetingViewModelFixture {
protected:
    // The base comes first, as the history and folders used here are its own, and the controller
    // is made last, when the dependencies are complete.
    void SetUp() override
    {
        MeetingViewModelFixture::SetUp();
        // Log lines go to a captured list, so a test can count what was reported.
        Logger::shared().setSinks({m_log});
        // Made before any preparation starts, since prepare() decodes into this folder.
        QDir().mkpath(m_prepared);
        MeetingReviewWindowController::Dependencies deps{m_center};
        deps.loadMetadata = [this](Recording recording) { return m_history.loadFullMetadata(std::move(recording)); };
        deps.prepareAudio = [this](QString path, std::stop_token stop) { return prepare(path, stop); };
        // The real engine over a scripted output: a request to play can be checked without a sound
        // device.
        deps.makeEngine = [](const MeetingPreparedAudio& prepared, bool owns) {
            return MeetingPlaybackEngine::create(prepared, owns, std::make_unique<ScriptedStreamingPlayback>());
        };
        deps.makeViewModel = [this] {
            return std::make_unique<MeetingViewModel>(false, false, manualTiming(),
                                                      MeetingViewModelServices{&m_history, &m_center});
        };
        // m_window follows the newest window and does not own it, so after a close it is good for
        // use only as long as the controller keeps that window.
        deps.makeWindow = [this](MeetingViewModel&, MeetingWindowDelegate& delegate) {
            ++m_windowsMade;
            auto window = std::make_unique<test::FakeMeetingWindow>(delegate);
            m_window = window.get();
            return window;
        };
        // Noted instead of opened, so a test can see which file the warning's button asked for.
        deps.showAudioFile = [this](const QString& path) { m_shownFiles.append(path); };
        deps.knownSpeakerNames = [this](std::shared_ptr<const RecordingMetadata> source) {
            return knownNames(std::move(source));
        };
        deps.activation = &m_guard;
        m_controller = std::make_unique<MeetingReviewWindowController>(deps);
    }
    // The gates are opened first, so that no preparation or naming stays suspended on an event
    // that is about to be destroyed. The controller goes next, before the base takes down the
    // history it works with.
    void TearDown() override
    {
        for (auto& [path, gate] : m_gates)
            gate->set();
        // Null in the tests that do not hold the names back.
        if (m_namesGate)
            m_namesGate->set();
        m_controller.reset();
        // The logger is shared by the whole process, so it has to let go of this test's list.
        Logger::shared().setSinks({});
        MeetingViewModelFixture::TearDown();
    }

    /// Decodes at once (so the prepared file exists), then waits for the test.
    QCoro::Task<std::optional<MeetingPreparedAudio>> prepare(QString path, std::stop_token stop)
    {
        // Counted on arrival, before decoding, so a preparation that fails counts too.
        ++m_preparations;
        // Kept so that a test can see whether the controller asked this preparation to stop.
        m_stops[path] = stop;
        auto& gate = m_gates[path];
        // A second preparation of the same path replaces the event of the first, so the first has
        // to be let go before the meeting is opened again.
        gate = std::make_unique<OneShotEvent>();
        OneShotEvent* waitFor = gate.get();
        std::optional<MeetingPreparedAudio> audio;
        try {
            audio = MeetingPreparedAudio::decode(path, m_prepared);
        } catch (const std::exception&) {
            // A file that cannot be decoded ends here without waiting at the gate.
            co_return std::nullopt;
        }
        // Entered once the decoded file exists; tests wait for this entry before they look at the
        // file.
        m_preparedFiles[path] = audio->path;
        auto waiting = waitFor->wait();
        co_await waiting;
        co_return audio; // even when asked to stop: a result that arrives anyway
    }
    /// The known names, made here once the test lets them through.
    QCoro::Task<QStringList> knownNames(std::shared_ptr<const RecordingMetadata> source)
    {
        // Counted before the wait, so a test can tell that the names were asked for while they are
        // still held back.
        ++m_namings;
        // Read once on entry: a gate set later does not hold a request already under way, and with
        // none set the names are made at once.
        OneShotEvent* gate = m_namesGate.get();
        if (gate) {
            auto waiting = gate->wait();
            co_await waiting;
        }
        // The metadata is passed as a shared pointer by value, so it stays alive in the coroutine
        // while the gate is closed.
        QStringList names = MeetingSession::knownNamesOf(*source);
        co_return names;
    }
    // Throws when no preparation of this meeting has begun, so a test first waits for a sign that
    // it has.
    void release(const QString& folder) { m_gates.at(audioOf(folder))->set(); }
    static QString audioOf(const QString& folder) { return QDir(folder).filePath("output.ogg"); }

    /// A saved meeting with 2 s of tone as its audio; the entry as the
    /// meetings list holds it (without its whole meta.json).
    Recording savedMeeting(const QString& name, const QString& title, bool withAudio = true)
    {
        const QString folder = QDir(m_recordings).filePath(name);
        QDir().mkpath(folder);
        RecordingMetadata metadata = meetingMetadata();
        metadata.title = title;
        m_writer.write(folder, metadata);
        // Without audio there is nothing to prepare, and the meeting finishes loading without a
        // release().
        if (withAudio) {
            // 32,000 samples at 16,000 a second are the 2 s; the tone is a 220 Hz sine at 0.3 of
            // full scale.
            std::vector<float> tone(2 * 16000);
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.3f * float(std::sin(2 * M_PI * 220.0 * double(i) / 16000.0));
            OpusOggStreamEncoder encoder(16000, audioOf(folder));
            encoder.append(tone);
            // Completes the file before anything reads it.
            encoder.finish();
        }
        Recording entry = Recording::fromFolder(folder);
        auto partial = std::make_shared<RecordingMetadata>();
        partial->kind = RecordingKind::meeting;
        // Differs from the title in meta.json, so a test can tell whether the window shows the
        // list's entry or the file.
        partial->title = QStringLiteral("As listed");
        partial->duration = metadata.duration;
        entry.metadata = partial;
        // Tells the controller that the metadata above is partial and the whole of it has yet to
        // be read.
        entry.fullMetadataLoaded = false;
        return entry;
    }
    // There has to be a model already; code that may run earlier tests viewModel() first, as
    // shows() does.
    MeetingViewModel& shownModel() { return *m_controller->viewModel(); }
    bool shows(const QString& title)
    {
        return test::waitUntil([&] {
            return m_controller->viewModel() && shownModel().reviewRecording() && shownModel().session().name == title;
        });
    }

    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
    QString m_prepared = m_dir.filePath("playback");
    // Keyed by the path of the audio file, as are the two maps below, so several meetings can be
    // held at once and let go in an order the test picks.
    std::map<QString, std::unique_ptr<OneShotEvent>> m_gates;
    std::map<QString, std::stop_token> m_stops;
    std::map<QString, QString> m_preparedFiles;
    int m_preparations = 0;
    int m_namings = 0;
    /// Holds the known names back while set.
    std::unique_ptr<OneShotEvent> m_namesGate;
    int m_windowsMade = 0;
    QStringList m_shownFiles;
    test::FakeMeetingWindow* m_window = nullptr;
    /// A dictation is on its way into another window.
    bool m_dictating = false;
    // Asks the flag each time, so a test can start and end a dictation in the middle. Declared
    // before the controller, which holds a pointer to it and is destroyed first.
    WindowActivationGuard m_guard{[this] { return m_dictating; }};
    std::unique_ptr<MeetingReviewWindowController> m_controller;
    // The receiver of the callbacks connected to tasks.
    QObject m_context;
};

// The gate splits this test in two: above the release the window has to do with meta.json and the
// cached waveform, below it with the prepared audio.
TEST_F(MeetingReviewWindowControllerTest, AMeetingShowsItsWholeMetadataThenGetsTwoPlayers)
{
    const Recording planning = savedMeeting("1714554000", "Planning");
    // Stored before the meeting is opened, so the bars can be there while the audio is still held
    // back.
    MeetingPreparedAudio::storeWaveform({0.2, 0.9, 0.4}, audioOf(planning.folderPath));
    m_controller->showReview(planning);
    ASSERT_TRUE(shows("Planning")) << "the meta.json's title, not the list's";
    EXPECT_GE(m_window->activations, 1) << "the meetings list asked for it";
    EXPECT_EQ(shownModel().session().waveform, (std::vector<double>{0.2, 0.9, 0.4})) << "the cached bars at once";
    // The fixture's meeting says 60 while its audio lasts 2 s, so the two values show which source
    // the length came from.
    EXPECT_DOUBLE_EQ(shownModel().session().duration, 60) << "with the saved meeting's length";
    EXPECT_TRUE(shownModel().playback().preparingPlayback());
    EXPECT_FALSE(m_controller->playback());
    shownModel().playback().cycleSpeed(); // chosen while the audio is not ready

    release(planning.folderPath);
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
    ASSERT_TRUE(m_controller->playback());
    ASSERT_TRUE(m_controller->samplePlayback());
    EXPECT_FALSE(shownModel().playback().preparingPlayback());
    EXPECT_FALSE(shownModel().playbackUnavailable());
    // The length of the decoded audio need not be exactly 2 s, hence the tolerance.
    EXPECT_NEAR(shownModel().session().duration, 2, 0.1) << "the prepared length replaces it";
    // These are callables the controller sets with the players. They are tested first because
    // livePlay is called next.
    ASSERT_TRUE(shownModel().playback().livePlay && shownModel().playback().livePlaybackState &&
                shownModel().playback().samplePlay);
    // Called on the model and checked on the controller's engine, which shows that the two are
    // joined.
    shownModel().playback().livePlay(0.5);
    EXPECT_TRUE(m_controller->playback()->playbackRequested());
}

// Two preparations are held at once and let go in the order they were started, so the first result
// arrives while the second meeting is on screen.
TEST_F(MeetingReviewWindowControllerTest, AResultForAMeetingNoLongerShownIsThrownAwayWithItsFile)
{
    const Recording first = savedMeeting("1714554000", "First");
    const Recording second = savedMeeting("1714557600", "Second");
    m_controller->showReview(first);
    ASSERT_TRUE(shows("First"));
    // The file has to exist before the meeting is left, or there would be nothing to throw away.
    ASSERT_TRUE(test::waitUntil([&] { return m_preparedFiles.count(audioOf(first.folderPath)) == 1; }));
    m_controller->showReview(second);
    ASSERT_TRUE(shows("Second"));
    // Asking is as far as it goes: prepare() ignores the token and still returns its result, which
    // is the late arrival tested here.
    EXPECT_TRUE(m_stops.at(audioOf(first.folderPath)).stop_requested()) << "the first preparation is told to stop";

    const QString stale = m_preparedFiles.at(audioOf(first.folderPath));
    ASSERT_TRUE(QFile::exists(stale));
    release(first.folderPath);
    // The result is let through after the change of meeting, and its file has to go with it.
    ASSERT_TRUE(test::waitUntil([&] { return !QFile::exists(stale); }));
    EXPECT_FALSE(m_controller->playback()) << "nothing of the first meeting is attached";
    EXPECT_EQ(shownModel().session().name, "Second");
    // The late result must not pass for the one still awaited: the second gate is closed, so
    // loading goes on.
    EXPECT_TRUE(m_controller->isLoading());

    release(second.folderPath);
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
    EXPECT_TRUE(m_controller->playback());
    EXPECT_EQ(m_windowsMade, 1) << "one review window, reused";
}

// Opened from a search, the window searches its transcript for the same
// words, so what found the meeting is marked; opened from a plain row, not.
TEST_F(MeetingReviewWindowControllerTest, AMeetingOpenedFromASearchShowsTheSearchInItsTranscript)
{
    const Recording planning = savedMeeting("1714554000", "Planning");
    // The trailing space is typed on purpose; the transcript is expected to search for the trimmed
    // "budget".
    m_controller->showReview(planning, QStringLiteral("budget "));
    ASSERT_TRUE(shows("Planning"));
    EXPECT_TRUE(shownModel().transcriptSearchOpen());
    EXPECT_EQ(shownModel().transcriptSearchText(), QStringLiteral("budget"));
    release(planning.folderPath);
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
    // Asked again after the players are attached, which must not reset the search.
    EXPECT_EQ(shownModel().transcriptSearchText(), QStringLiteral("budget"));

    const Recording hiring = savedMeeting("1714557600", "Hiring");
    // The same window takes this meeting, so the search of the last one has to be cleared.
    m_controller->showReview(hiring);
    ASSERT_TRUE(shows("Hiring"));
    EXPECT_FALSE(shownModel().transcriptSearchOpen());
    EXPECT_TRUE(shownModel().transcriptSearchText().isEmpty());
}

TEST_F(MeetingReviewWindowControllerTest, ClosingWhileTheAudioIsPreparedLeavesNoFileAndNoPlayer)
{
    const Recording planning = savedMeeting("1714554000", "Planning");
    m_controller->showReview(planning);
    // Closing before the file exists would leave nothing to check, so the decoding is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return m_preparedFiles.count(audioOf(planning.folderPath)) == 1; }));
    m_window->userClose();
    // The controller has let go of the meeting at once, while its preparation is still held.
    EXPECT_FALSE(m_controller->currentRecordingID());
    const QString file = m_preparedFiles.at(audioOf(planning.folderPath));
    release(planning.folderPath);
    // The result arrives with no window to take it, and its file is removed all the same.
    ASSERT_TRUE(test::waitUntil([&] { return !QFile::exists(file); }));
    EXPECT_FALSE(m_controller->playback());
    // The model can still be asked after the close, and no player may have been joined to it.
    EXPECT_FALSE(shownModel().playback().livePlay);
}

TEST_F(MeetingReviewWindowControllerTest, TheShownMeetingIsOnlyBroughtForwardUntilTheWindowCloses)
{
    const Recording planning = savedMeeting("1714554000", "Planning");
    m_controller->showReview(planning);
    ASSERT_TRUE(shows("Planning"));
    release(planning.folderPath);
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
    // Kept to compare by address: the same pointer later means that the engine was not made again.
    MeetingPlaybackEngine* player = m_controller->playback();
    const int activations = m_window->activations;

    m_controller->showReview(planning);
    // One more activation and no second preparation: the meeting is on screen already, so the call
    // just brings its window forward.
    EXPECT_EQ(m_window->activations, activations + 1);
    EXPECT_EQ(m_controller->playback(), player) << "nothing reloads";
    EXPECT_EQ(m_preparations, 1);

    // A QPointer turns null when its widget is deleted, which shows that the window is really gone
    // and not merely hidden.
    QPointer<QWidget> closed = m_window->widget();
    m_window->userClose();
    EXPECT_FALSE(m_controller->playback());
    EXPECT_EQ(m_controller->window(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return closed.isNull(); })) << "the closed window is kept with what it drew";
    m_controller->showReview(planning);
    // The second preparation waits at a new gate that this test leaves closed; TearDown() opens
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return m_preparations == 2; })) << "a closed window loads afresh";
    EXPECT_EQ(m_windowsMade, 2);
    ASSERT_NE(m_controller->window(), nullptr);
    EXPECT_TRUE(m_window->isShown());
    ASSERT_TRUE(shows("Planning")) << "the meeting opened again shows it whole";
    // More than the title has to be back: the transcript and the summary as well.
    EXPECT_FALSE(shownModel().session().segments.empty());
    EXPECT_FALSE(shownModel().session().summaryBody.isEmpty());
}

// Typing that another view's store refused (both changed the private notes)
// is never dropped by a close without a question: "Save mine" stores it in
// place of the other's, "Close without it" leaves the other's, Cancel keeps
// the window open with the typing on screen.
TEST_F(MeetingReviewWindowControllerTest, ClosingWithTypingAnotherViewsStoreRefusedAsksFirst)
{
    // The button pressed, whether the window is gone after it, and the private notes the file then
    // holds.
    struct Case {
        QString button;
        bool closes;
        QString stored;
    };
    const std::vector<Case> cases{{QStringLiteral("Save mine"), true, QStringLiteral("typed here")},
                                  {QStringLiteral("Close without it"), true, QStringLiteral("their notes")},
                                  {QStringLiteral("Cancel"), false, QStringLiteral("their notes")}};
    int meeting = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // A meeting of its own each: the window's last one is not shown again.
        const Recording planning = savedMeeting(QString::number(1714554000 + meeting * 60), c.button);
        // Points the fixture at this meeting before stored() is asked for its notes.
        m_folder = planning.folderPath;
        ++meeting;
        m_controller->showReview(planning);
        ASSERT_TRUE(shows(c.button));
        release(planning.folderPath);
        ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
        MeetingViewModel& model = shownModel();
        // Typed but not yet stored; the other view's change has to land before this text is
        // written.
        model.setPrivateNotes(QStringLiteral("typed here"));
        std::optional<bool> theirs;
        QCoro::connect(m_history.updateMeetingMetadata(
                           Recording::fromFolder(planning.folderPath),
                           [](RecordingMetadata& metadata) { metadata.privateNotes = QStringLiteral("their notes"); }),
                       &m_context, [&](bool stored) { theirs = stored; });
        // The other change is waited for before the flush. The other way round, the typing would
        // be stored first and there would be nothing to refuse.
        ASSERT_TRUE(test::waitUntil([&] { return theirs.has_value(); }));
        bool flushed = false;
        QCoro::connect(model.flushSummaryWrites(), &m_context, [&] { flushed = true; });
        ASSERT_TRUE(test::waitUntil([&] { return flushed; }));
        // These three are the starting point of the case: the typing is held, the failure is
        // reported and the file has the other text.
        ASSERT_TRUE(model.holdsRefusedTyping());
        ASSERT_TRUE(model.editsSaveError().has_value());
        ASSERT_EQ(stored().privateNotes, QStringLiteral("their notes"));

        // Kept apart from m_window, as the cancelled case needs this window again at its end.
        test::FakeMeetingWindow* window = m_window;
        // A false answer means the window stayed open, with the question now up.
        EXPECT_FALSE(window->userClose()) << "closed without asking";
        ASSERT_TRUE(m_controller->refusedTypingQuestion().isAsking());
        QMessageBox* box = m_controller->refusedTypingQuestion().box();
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel")) << "a Return typed keeps the window";
        QAbstractButton* button = nullptr;
        // Finds the button by its label; if none has it, the pointer stays null and the test ends
        // at the next check.
        for (QAbstractButton* offered : box->buttons())
            button = offered->text() == c.button ? offered : button;
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return !m_controller->refusedTypingQuestion().isAsking(); }));
        EXPECT_EQ(m_controller->window() == nullptr, c.closes);
        // "Save mine" writes after the question is answered, so the file is read once no write is
        // left.
        ASSERT_TRUE(test::waitUntil([&] { return model.writesInFlight() == 0 && !m_history.isBusy(); }));
        EXPECT_EQ(stored().privateNotes, c.stored);
        // Cancelled, the typing is still on screen and still held. It is given up here before the
        // window is closed without a question, so that the next case starts with no window.
        if (!c.closes) {
            EXPECT_EQ(model.session().privateNotes, QStringLiteral("typed here"));
            EXPECT_TRUE(model.holdsRefusedTyping());
            model.settleRefusedTyping(false);
            window->closeDirectly();
        }
        EXPECT_FALSE(model.holdsRefusedTyping());
    }
}

// Both sources fail here: meta.json is no JSON and there is no audio file. The window falls back
// on the list's entry and has done loading without asking for a preparation.
TEST_F(MeetingReviewWindowControllerTest, ABadMetaFileShowsTheListEntryAndNoAudioMeansNoPlayback)
{
    Recording broken = savedMeeting("1714554000", "Planning", false);
    QFile meta(broken.metaPath);
    ASSERT_TRUE(meta.open(QIODevice::WriteOnly | QIODevice::Truncate));
    meta.write("{ not json");
    meta.close();
    m_controller->showReview(broken);
    ASSERT_TRUE(shows("As listed"));
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
    // The unreadable file is reported exactly once, not once for each attempt to use it.
    EXPECT_EQ(m_log->count("meta.json"), 1) << m_log->lines().join('\n').toStdString();
    EXPECT_EQ(m_preparations, 0);
    EXPECT_FALSE(m_controller->playback());
    EXPECT_TRUE(shownModel().playbackUnavailable());
}

// A meeting saved whole, with its row, whose meta.json is damaged later:
// opening it says why and offers its audio, and its row says it is damaged,
// in the list now and in the database for the next launch.
TEST_F(MeetingReviewWindowControllerTest, AMeetingWhoseMetaJsonIsDamagedLaterSaysWhyAndItsRowIsMarked)
{
    // How the file is damaged and the part of the message that has to say so. The same words are
    // looked for in the warning, the list and the database.
    struct Case {
        const char* name;
        std::function<void(const QString& metaPath)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated",
         [](const QString& path) {
             QFile meta(path);
             // ReadWrite keeps the bytes that are there, where WriteOnly would empty the file. A
             // failed assertion in here leaves this function and not the test.
             ASSERT_TRUE(meta.open(QIODevice::ReadWrite));
             // Half of the record leaves its JSON unclosed.
             ASSERT_TRUE(meta.resize(meta.size() / 2));
         },
         "its meta.json could not be read"},
        {"binary",
         [](const QString& path) {
             QFile meta(path);
             ASSERT_TRUE(meta.open(QIODevice::WriteOnly | QIODevice::Truncate));
             QByteArray noise(4096, 0);
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 7919) % 256);
             meta.write(noise);
         },
         "its meta.json could not be read"},
        {"deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, "its meta.json was missing"},
        // Of any size a meta.json is read, bounded: followed by zeros it is no JSON.
        {"past 64 MB, zeros after the record",
         [](const QString& path) {
             QFile meta(path);
             ASSERT_TRUE(meta.open(QIODevice::ReadWrite));
             ASSERT_TRUE(meta.resize(FileSizeLimit::recordingMetadata + 1)); // sparse: costs no disk
         },
         "its meta.json could not be read"},
    };
    // Counted up once for each case, so each one damages a meeting of its own.
    int name = 1714554000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folderName = QString::number(name++);
        const Recording saved = savedMeeting(folderName, "Planning");
        RecordingTable row =
            RecordingMetadataWriter::read(saved.folderPath).makeTableRow(QUuid::createUuid(), folderName, false);
        // The row is made from the file while it is whole, so the database knows the meeting
        // before the damage.
        ASSERT_TRUE(m_repository.saveRecording(row, {row.id, saved.folderPath}));
        // Makes the history list its meetings again, so the row just saved comes into the list.
        auto listing = m_history.setMeetingFilters({});
        // Looks the meeting up again at each call and returns a copy, as the list changes during
        // the test.
        const auto listed = [&]() -> std::optional<Recording> {
            for (const Recording& entry : m_history.meetingRecordings())
                if (QFileInfo(entry.folderPath).fileName() == folderName)
                    return entry;
            return std::nullopt;
        };
        ASSERT_TRUE(test::waitUntil([&] { return !m_history.isBusy() && listed(); }));
        ASSERT_FALSE(listed()->metadata->damagedReason);

        // Damaged after it was listed, so the entry passed to showReview() is whole and the file
        // is not.
        c.damage(saved.metaPath);
        m_shownFiles.clear();
        // The gate is made when the preparation starts, so the test waits for this number to grow
        // before it calls release().
        const int preparations = m_preparations;
        m_controller->showReview(*listed());
        ASSERT_TRUE(test::waitUntil([&] { return m_controller->warnings().config().has_value(); }))
            << "opened without a word";
        // A copy, so the checks do not depend on what becomes of the shown warning.
        const WarningConfig told = *m_controller->warnings().config();
        EXPECT_EQ(told.title, QStringLiteral("This meeting could not be read"));
        EXPECT_TRUE(told.message.contains(QLatin1String(c.reason))) << told.message.toStdString();
        EXPECT_TRUE(told.message.contains(u"Its audio is kept")) << told.message.toStdString();
        EXPECT_EQ(told.primaryButtonText, QStringLiteral("Show Audio File"));
        // Presses the warning's button, which has to name this meeting's audio file.
        m_controller->warnings().runPrimary();
        EXPECT_EQ(m_shownFiles, QStringList{audioOf(saved.folderPath)});
        EXPECT_EQ(shownModel().session().name, QStringLiteral("Planning")) << "the row's data is shown";
        ASSERT_TRUE(test::waitUntil([&] { return m_preparations > preparations; }));
        release(saved.folderPath);
        ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
        EXPECT_TRUE(m_controller->playback()) << "its audio plays in the window";

        // The row says so, and so does the database the next launch lists from.
        ASSERT_TRUE(listed() && listed()->metadata->damagedReason);
        EXPECT_TRUE(listed()->metadata->damagedReason->contains(QLatin1String(c.reason)));
        // A row built from the listed entry, to check the words a screen reader gets.
        const MeetingRow shownRow(*listed(), QString(), QString(), nullptr, nullptr);
        EXPECT_TRUE(shownRow.accessibleDescription().startsWith(u"Damaged: its meta.json"))
            << shownRow.accessibleDescription().toStdString();
        // Read from the database itself and not from the list in memory, since the next launch has
        // just the database to go by.
        const std::optional<RecordingTable> stored = m_database.queue()->read(
            [&](SqlConnection& db) { return RecordingRepository::fetchRecording(folderName, db); });
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->damagedReason.contains(QLatin1String(c.reason))) << stored->damagedReason.toStdString();
        EXPECT_TRUE(QFileInfo::exists(audioOf(saved.folderPath))) << "nothing of it removed";
        // The warning belongs to the meeting shown, so closing the window takes it away.
        m_window->userClose();
        EXPECT_FALSE(m_controller->warnings().config()) << "the warning went with the meeting";
    }

    // Mended by hand: it opens without a word, and the mark goes.
    const QString mended = QDir(m_recordings).filePath(QString::number(name - 1));
    // Written over the file of the last case: the name was already counted up, so one less is its
    // folder.
    RecordingMetadata whole = meetingMetadata();
    m_writer.write(mended, whole);
    std::optional<Recording> entry;
    for (const Recording& listedEntry : m_history.meetingRecordings())
        if (listedEntry.folderPath == mended)
            entry = listedEntry;
    // The entry still carries the mark of the damage; opening it is what has to clear it.
    ASSERT_TRUE(entry);
    const int preparations = m_preparations;
    m_controller->showReview(*entry);
    ASSERT_TRUE(test::waitUntil([&] { return m_preparations > preparations; }));
    release(mended);
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
    EXPECT_FALSE(m_controller->warnings().config());
    // The mark is waited for in the list, since it may go later than the window finishes loading.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const Recording& listedEntry : m_history.meetingRecordings())
            if (listedEntry.folderPath == mended)
                return !listedEntry.metadata->damagedReason.has_value();
        return false;
    }));
}

// The object of the notification decides when there is one; without it, a missing folder does.
// That is why another meeting's identifier leaves the window open even though the shown meeting's
// folder is gone.
TEST_F(MeetingReviewWindowControllerTest, ADeletionClosesTheWindowOnlyForTheShownMeeting)
{
    // `object` is made from the identifier of the shown meeting, which is not known until the case
    // has saved it.
    struct Case {
        const char* name;
        bool folderGone;
        std::function<QVariant(const QUuid& shown)> object;
        bool closes;
    };
    const QUuid other = QUuid::createUuid();
    const Case cases[] = {
        {"its identifier", false, [](const QUuid& id) { return QVariant::fromValue(id); }, true},
        {"a list holding it", false,
         [&](const QUuid& id) {
             return QVariant::fromValue(QList<QUuid>{other, id});
         },
         true},
        {"another identifier, its folder gone", true, [&](const QUuid&) { return QVariant::fromValue(other); }, false},
        {"no object", false, [](const QUuid&) { return QVariant(); }, false},
        {"no object, its folder gone", true, [](const QUuid&) { return QVariant(); }, true},
    };
    int name = 1714554000;
    for (const Case& c : cases) {
        // Saved without audio, so that loading ends with no gate to open.
        const Recording shown = savedMeeting(QString::number(name++), "Planning", false);
        m_controller->showReview(shown);
        ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); })) << c.name;
        // The difference is what counts, so closes counted earlier do not matter.
        const int closes = m_window->closes;
        if (c.folderGone)
            QDir(shown.folderPath).removeRecursively();
        m_center.post(QString(notifications::recordingDeleted), c.object(shown.id));
        // Checked right after the post with no wait, so the window has to close within the
        // notification itself.
        EXPECT_EQ(m_window->closes - closes, c.closes ? 1 : 0) << c.name;
        // A window left open is closed here, so the next case starts without one.
        if (!c.closes)
            m_window->userClose();
    }
}

// Reading a long meeting takes a while; a dictation started meanwhile keeps
// its field: the window comes up without the keyboard, and takes it when the
// user asks for it again.
TEST_F(MeetingReviewWindowControllerTest, AMeetingThatFinishesLoadingDuringADictationLeavesTheFocusToTheField)
{
    const Recording planning = savedMeeting("1714554000", "Planning");
    // Set before the meeting is opened, so the dictation is under way at the moment the window
    // comes up.
    m_dictating = true;
    m_controller->showReview(planning);
    ASSERT_TRUE(shows("Planning"));
    // Shown and activated are separate things here: the window is up and has not asked for the
    // keyboard once.
    EXPECT_EQ(m_window->activations, 0) << "the window took the focus from the dictation's field";
    EXPECT_TRUE(m_window->widget()->isVisible()) << "the window did not come up";

    m_dictating = false;
    // The meeting is on screen already, so this asks for the window alone, and with the dictation
    // over it may take the focus.
    m_controller->showReview(planning);
    EXPECT_EQ(m_window->activations, 1);
    release(planning.folderPath);
    ASSERT_TRUE(test::waitUntil([&] { return !m_controller->isLoading(); }));
}

// A meeting naming thousands of people shows before its known names are
// made; a rename asked for meanwhile rewrites the notes as one made after
// they came: a mention of a longer known name stays. Closing the window
// before they come still stores the rewritten notes.
TEST_F(MeetingReviewWindowControllerTest, ARenameBeforeTheKnownNamesComeRewritesTheNotesAsOneAfter)
{
    // Saves a meeting with more than 6,000 attendees and returns its list entry together with the
    // metadata, from which the expected names are made.
    const auto longListMeeting = [&](const QString& name) {
        const QString folder = QDir(m_recordings).filePath(name);
        QDir().mkpath(folder);
        RecordingMetadata metadata = meetingMetadata();
        QStringList attendees;
        // Named from 5999 down to 0, so the order in the file is not the numerical one, and
        // "Attendee 7" is added a second time below to see that a repeated name counts once.
        for (int i = 0; i < 6000; ++i)
            attendees << QStringLiteral("Attendee %1").arg(5999 - i);
        attendees << QStringLiteral("Ann Smith") << QStringLiteral("Attendee 7");
        metadata.attendees = attendees;
        // "@Ann" is also the start of "@Ann Smith". A rename that did not know the longer name
        // would turn it into "@Bob Lee Smith".
        metadata.privateNotes = QStringLiteral("Ask @Ann and @Ann Smith");
        metadata.llmResult = QStringLiteral("- @Ann Smith follows up with @Ann");
        m_writer.write(folder, metadata);
        Recording entry = Recording::fromFolder(folder);
        entry.metadata = std::make_shared<RecordingMetadata>();
        entry.fullMetadataLoaded = false;
        return std::pair{entry, metadata};
    };
    // The speaker as the transcript has it, which is what renameSpeaker() takes. An empty speaker
    // comes back when no row is named Ann.
    const auto annOf = [](const MeetingViewModel& model) {
        const auto& rows = model.session().segments;
        const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.speaker.name == "Ann"; });
        return row == rows.end() ? Speaker{} : row->speaker;
    };
    // Both texts have one mention to change and one to keep, in opposite order.
    const QString renamedNotes = QStringLiteral("Ask @Bob Lee and @Ann Smith");
    const QString renamedSummary = QStringLiteral("- @Ann Smith follows up with @Bob Lee");

    // Renamed once the names have come.
    auto [after, afterMetadata] = longListMeeting("1714550000");
    m_controller->showReview(after);
    // The source is set while the names are awaited and null once they are in. The count is tested
    // first, as the model may not exist before that.
    ASSERT_TRUE(test::waitUntil([&] { return m_namings == 1 && !shownModel().speakers().knownSpeakerNameSource(); }));
    // 6,000 numbered attendees and Ann Smith make 6,001, and the two speakers bring it to 6,003.
    ASSERT_EQ(shownModel().session().knownSpeakerNames.size(), 6003) << "two speakers, 6001 attendees: Attendee 7 once";
    EXPECT_TRUE(shownModel().session().knownSpeakerNames == MeetingSession::knownNamesOf(afterMetadata));
    shownModel().speakers().renameSpeaker(annOf(shownModel()), QStringLiteral("Bob Lee"));
    // With the names in place the texts are rewritten within the call, so there is nothing to wait
    // for.
    EXPECT_EQ(shownModel().session().privateNotes, renamedNotes);
    EXPECT_EQ(shownModel().session().summaryBody, renamedSummary);

    // Renamed while they are being made.
    m_namesGate = std::make_unique<OneShotEvent>();
    auto [before, beforeMetadata] = longListMeeting("1714560000");
    // Taken before the meeting is opened; the two requests that follow are told apart as one and
    // two more than this.
    const int namings = m_namings;
    m_controller->showReview(before);
    // The request has arrived and is held at the gate, so the rename below is sure to come before
    // the names.
    ASSERT_TRUE(test::waitUntil([&] { return m_namings == namings + 1; }));
    EXPECT_EQ(shownModel().reviewRecording()->folderPath, before.folderPath);
    EXPECT_TRUE(m_window->isShown()) << "the window shows the meeting before its names";
    EXPECT_EQ(shownModel().session().name, "Planning");
    // Empty and not partly filled: the names come all at once.
    EXPECT_TRUE(shownModel().session().knownSpeakerNames.isEmpty());
    const Speaker ann = annOf(shownModel());
    shownModel().speakers().renameSpeaker(ann, QStringLiteral("Bob Lee"));
    EXPECT_EQ(shownModel().speakerNames().value(ann.index), "Bob Lee") << "the name changes at once";
    EXPECT_EQ(shownModel().session().privateNotes, "Ask @Ann and @Ann Smith") << "the notes wait for the names";
    // Lets the names through; the rename held back until now has to be applied to both texts.
    m_namesGate->set();
    ASSERT_TRUE(test::waitUntil([&] { return !shownModel().speakers().knownSpeakerNameSource(); }));
    EXPECT_TRUE(shownModel().session().knownSpeakerNames == MeetingSession::knownNamesOf(beforeMetadata));
    // The same result as for the meeting renamed after its names had come.
    EXPECT_EQ(shownModel().session().privateNotes, renamedNotes);
    EXPECT_EQ(shownModel().session().summaryBody, renamedSummary);

    // Renamed, then closed before they come.
    m_namesGate = std::make_unique<OneShotEvent>();
    auto [closed, closedMetadata] = longListMeeting("1714570000");
    m_controller->showReview(closed);
    // This gate is not opened before the end of the test, so what is stored below cannot have
    // waited for it.
    ASSERT_TRUE(test::waitUntil([&] { return m_namings == namings + 2; }));
    shownModel().speakers().renameSpeaker(annOf(shownModel()), QStringLiteral("Bob Lee"));
    m_window->userClose();
    // Closing starts the write, and the file is read once the model and the history have both
    // finished.
    ASSERT_TRUE(test::waitUntil([&] { return shownModel().writesInFlight() == 0 && !m_history.isBusy(); }));
    // Read from the file and not from the model: after a close, the file is what remains of the
    // rename.
    const RecordingMetadata stored = RecordingMetadataWriter::read(closed.folderPath);
    EXPECT_EQ(stored.privateNotes, renamedNotes);
    EXPECT_EQ(stored.llmResult, renamedSummary);
}

} // namespace
} // namespace velm
