// The live bridge on the real meeting controller: a meeting recorded,
// stopped and summarised line by line reaches the live window's model.
#include "../../meeting/MeetingManagerFixture.h"

#include "../kit/ManualScheduler.h"
#include "history/HistoryManager.h"
#include "ui/meeting/MeetingLiveBridge.h"
#include "ui/meeting/MeetingManagerLiveSource.h"
#include "ui/meeting/MeetingViewModel.h"

namespace velm {
namespace {

/// Notes written line by line; each line waits for the test.
class SteppedNotes final : public MeetingNotesPort {
public:
    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token) override
    {
        // The text grows over the loop and each callback gets all of it so far, so the second call
        // carries both lines and not just the new one.
        QString written;
        for (const auto& line : lines) {
            written += line;
            request.onCompletedLines(written);
            // The event is in `steps` before the coroutine suspends on it, so a test that sees the
            // list grow knows the line was handed on and can release it. Both sides share
            // ownership.
            auto next = std::make_shared<OneShotEvent>();
            steps.push_back(next);
            auto waiting = next->wait();
            co_await waiting;
        }
        MeetingNotesResult output;
        output.title = QStringLiteral("Generated");
        output.summaryBody = written;
        output.succeeded = true;
        co_return output;
    }
    QStringList lines;
    // One event per line handed on, in order; `back()` is the one the notes wait for at that
    // moment.
    std::vector<std::shared_ptr<OneShotEvent>> steps;
};

class MeetingLiveBridgeControllerTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the manager made below replaces its manager with one
        // that has the stepped notes.
        MeetingManagerTest::SetUp();
        MeetingManager::Dependencies deps{m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_live};
        deps.notifications = &m_center;
        // Background jobs run inline on the calling thread.
        deps.runInBackground = [](std::function<void()> job) { job(); };
        deps.notes = &m_notes;
        m_manager = std::make_unique<MeetingManager>(std::move(deps));
        m_source = std::make_unique<MeetingManagerLiveSource>(*m_manager);
        m_model = std::make_unique<MeetingViewModel>(true, false, timing(), MeetingViewModelServices{&m_history});
        MeetingLiveBridge::Services services;
        services.history = &m_history;
        services.isWindowVisible = [] { return true; };
        services.isWindowFocused = [] { return true; };
        m_bridge = std::make_unique<MeetingLiveBridge>(*m_model, *m_source, timing(), services);
    }
    void TearDown() override
    {
        for (auto& step : m_notes.steps)
            step->set();
        EXPECT_TRUE(test::waitUntil([this] { return !m_history.isBusy(); })) << "the history stayed busy";
        // The bridge refers to the model and the source, so it goes before them; the source refers
        // to the manager, so it goes before the base teardown.
        m_bridge.reset();
        m_model.reset();
        m_source.reset();
        MeetingManagerTest::TearDown();
    }
    MeetingTiming timing()
    {
        // Timers and the current time come from one manual clock, so a single `advance` moves both
        // together.
        return {m_clock, [this] { return m_clock.now(); }};
    }

    SteppedNotes m_notes;
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    test::ManualScheduler m_clock;
    std::unique_ptr<MeetingManagerLiveSource> m_source;
    std::unique_ptr<MeetingViewModel> m_model;
    std::unique_ptr<MeetingLiveBridge> m_bridge;
};

TEST_F(MeetingLiveBridgeControllerTest, AMeetingReachesTheWindowFromRecordingToItsNotes)
{
    m_notes.lines = {QStringLiteral("- first point\n"), QStringLiteral("- second point\n")};
    ASSERT_TRUE(start(QStringLiteral("Weekly")));
    EXPECT_EQ(m_model->phase(), MeetingPhase::recording);
    EXPECT_EQ(m_model->session().name, "Weekly");

    MeetingSession typed = m_model->session();
    typed.privateNotes = QStringLiteral("ask about the budget");
    m_model->setSession(typed);
    // The path is taken while the meeting still runs, because the session is dereferenced to get
    // it.
    const QString folder = *m_manager->session()->folderPath();
    m_live.final = {QStringLiteral("We went through two points."), {}};
    m_manager->stopMeeting();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(m_model->phase(), MeetingPhase::review);
    const auto storedNotes = [&] {
        // Reading may throw while the file is not readable yet; an empty value then lets the
        // polling below go on.
        try {
            return RecordingMetadataWriter::read(folder).privateNotes;
        } catch (const std::exception&) {
            return std::optional<QString>();
        }
    };
    EXPECT_TRUE(test::waitUntil([&] { return storedNotes() == QString("ask about the budget"); }))
        << "the window's private notes are in the recording";

    // The first line arrives while the window still shows processing; it
    // is shown once the audio is settled, at least 3 s after the stop.
    ASSERT_TRUE(test::waitUntil([&] { return m_notes.steps.size() == 1; }));
    // The line has been handed on, but the manual clock has not moved since the stop, so the
    // window must not stream yet.
    EXPECT_FALSE(m_model->isStreamingSummary());
    m_clock.advance(MeetingLiveBridge::kMinimumProcessing);
    ASSERT_TRUE(test::waitUntil([&] { return m_bridge->audioFinalized(); }));
    EXPECT_TRUE(m_model->isStreamingSummary());
    EXPECT_TRUE(m_model->reviewRecording().has_value());

    // Releasing the first step makes the loop hand on both lines and wait again; releasing the
    // second ends the loop and returns the result.
    m_notes.steps.back()->set();
    ASSERT_TRUE(test::waitUntil([&] { return m_notes.steps.size() == 2; }));
    m_notes.steps.back()->set();
    // The reveal runs on the manual clock, so each poll has to move it by one interval or the
    // streaming would not end.
    ASSERT_TRUE(test::waitUntil([&] {
        m_clock.advance(MeetingViewModel::kRevealInterval);
        return !m_model->isStreamingSummary() && !m_model->locked();
    }));
    EXPECT_EQ(m_model->session().summaryBody, "- first point\n- second point\n");
    // The notes came back with the title "Generated", which must not replace the name the meeting
    // was started with.
    EXPECT_EQ(m_model->session().name, "Weekly");
}

} // namespace
} // namespace velm
