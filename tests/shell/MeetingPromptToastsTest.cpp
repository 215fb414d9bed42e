/*
 * Checks the meeting toasts with recording fakes in place of the toast windows, the detector and
 * the recorder. A test sets the fakes' fields, calls the toasts object of its Fixture, then reads
 * what the fakes stored and runs the callbacks they were handed, as a user's click would.
 * Suggestions are expected on the suggestion toast as soon as showMeetingSuggestion returns. End
 * reminders reach the reminder toast through the event loop, so those checks spin or wait for the
 * log to grow.
 */
#include "shell/MeetingPromptToasts.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>
#include <QTimeZone>

using namespace velm;

namespace {

// Stands in for both the suggestion toast and the reminder toast. Callbacks are kept, not run, so
// a test decides when the user acts. Calls that show or close something share one ordered log;
// tracked links and the dismiss action leave no entry there.
class RecordingToast final : public MeetingToastController {
public:
    // The arguments of one show() call. As the calls pile up in a list, a test can still run an
    // earlier toast's callbacks. An empty join means the toast was given no join action.
    struct Shown {
        MeetingToastState state;
        double seconds = 0;
        bool persistent = true;
        std::function<void()> join;
        std::function<void()> primary;
    };
    QList<Shown> shown;
    QStringList log;
    std::function<void()> userDismiss;
    QStringList tracked;
    QString reminderTitle;
    std::function<bool()> shouldContinue;
    std::function<bool()> isUserBusy;
    std::function<void()> onStop;

    void show(const MeetingToastState& state, double seconds, bool persistent, std::function<void()> join,
              std::function<void()> primary) override
    {
        shown << Shown{state, seconds, persistent, std::move(join), std::move(primary)};
        log << QStringLiteral("show");
    }
    void showStarted(const QString&, std::optional<double>, std::function<void()>) override
    {
        log << QStringLiteral("started");
    }
    void showStartFailed(const QString&, std::optional<double>, std::function<void()>) override
    {
        log << QStringLiteral("startFailed");
    }
    void showEnded(const std::optional<QString>&, std::function<bool()>, std::function<bool()>,
                   std::function<void()>) override
    {
        log << QStringLiteral("ended");
    }
    void closeNow() override { log << QStringLiteral("closeNow"); }
    void dismiss() override { log << QStringLiteral("dismiss"); }
    // This and isPresenting() turn true at the first show() and stay true, since dismiss() and
    // closeNow() do not empty the list.
    bool hasToastModel() const override { return !shown.isEmpty(); }
    bool isPresenting() const override { return !shown.isEmpty(); }
    void trackJoinedCall(const QUrl& link) override { tracked << link.toString(); }
    void setUserDismissAction(std::function<void()> action) override { userDismiss = std::move(action); }
    // Overwrites the title and callbacks of the reminder before, so after a second report a test
    // runs those of the second.
    void startEndReminder(const QString& title, std::function<bool()> cont, std::function<bool()> busy,
                          std::function<void()> stop) override
    {
        log << QStringLiteral("reminder");
        reminderTitle = title;
        shouldContinue = std::move(cont);
        isUserBusy = std::move(busy);
        onStop = std::move(stop);
    }
};

// Records the requests without starting anything: FakeMeeting stays as it is, and a test that
// needs a running meeting sets its fields itself.
class FakeDetection final : public MeetingSuggestionSource {
public:
    struct Start {
        QString title;
        bool automatic;
        bool announce;
    };
    QList<Start> starts;
    int dismissals = 0;
    bool off = false;
    void startSuggestedMeeting(const MeetingSuggestion& s, bool automatic, bool announce) override
    {
        starts << Start{s.suggestedTitle, automatic, announce};
    }
    void dismissSuggestion() override { ++dismissals; }
    bool isDetectionOff() const override { return off; }
};

class FakeMeeting final : public MeetingRecordingState {
public:
    bool recording = false;
    std::optional<QDateTime> startedAt;
    std::optional<QString> title;
    int stops = 0;
    bool isRecording() const override { return recording; }
    std::optional<QDateTime> recordingStartedAt() const override { return startedAt; }
    std::optional<QString> sessionTitle() const override { return title; }
    // Leaves recording set, so onStop can be run again and again against the same meeting.
    void stopMeeting() override { ++stops; }
};

// The toasts object comes last because it is given the fakes and lambdas that read this fixture:
// members are built in order and destroyed in reverse, so what it uses outlives it. The lambdas
// capture this, so a Fixture must not be moved.
struct Fixture {
    RecordingToast suggestion;
    RecordingToast reminder;
    FakeDetection detection;
    FakeMeeting meeting;
    bool needsSetup = false;
    bool editingNotes = false;
    QList<QUrl> opened;
    // A fixed clock, so a start time filled in from it can be compared exactly.
    const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(11, 0), QTimeZone::utc());
    MeetingPromptToasts toasts{{suggestion, reminder, detection, meeting, [this] { return needsSetup; },
                                [](const QUrl& url) -> std::optional<QString> {
                                    if (url.host() == QLatin1String("meet.example.com"))
                                        return QStringLiteral("meet");
                                    return std::nullopt;
                                },
                                [this](const QUrl& url) {
                                    opened << url;
                                    return false; // cannot be opened: recording still starts
                                },
                                [this] { return editingNotes; }, [this] { return now; }}};
};

// The two titles differ so that a check on the toast's title shows which of them was used.
MeetingSuggestion scheduled(std::optional<QUrl> link)
{
    MeetingSuggestion s;
    s.suggestedTitle = QStringLiteral("Suggested");
    s.eventTitle = QStringLiteral("Weekly sync");
    s.startingSoon = true;
    s.meetingLink = std::move(link);
    return s;
}

} // namespace

// The source is the app name, else the event title, else the word meeting: with Zoom and Sync both
// set it is Zoom, with Sync alone it is Sync.
TEST(MeetingPrompts, DetectedCallSourceLines)
{
    struct Case {
        std::optional<QString> app;
        std::optional<QString> event;
        QString source;
    };
    const Case cases[] = {
        {QStringLiteral("Zoom"), QStringLiteral("Sync"), QStringLiteral("Zoom")},
        {std::nullopt, QStringLiteral("Sync"), QStringLiteral("Sync")},
        {std::nullopt, std::nullopt, QStringLiteral("meeting")},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so the lists and counters start at zero and index 0 is this
        // case's toast.
        Fixture f;
        MeetingSuggestion s;
        s.appName = c.app;
        s.eventTitle = c.event;
        f.toasts.showMeetingSuggestion(s);
        ASSERT_EQ(f.suggestion.shown.size(), 1);
        const auto& shown = f.suggestion.shown[0];
        EXPECT_EQ(shown.state.kind, MeetingToastState::Kind::detected);
        EXPECT_EQ(shown.state.source, c.source);
        EXPECT_EQ(shown.seconds, 10);
        EXPECT_FALSE(shown.persistent);
        EXPECT_FALSE(shown.join);
        shown.primary();
        ASSERT_EQ(f.detection.starts.size(), 1);
        EXPECT_FALSE(f.detection.starts[0].automatic);
        EXPECT_TRUE(f.detection.starts[0].announce);
        EXPECT_EQ(f.suggestion.log.last(), QStringLiteral("dismiss"));
        f.suggestion.userDismiss();
        EXPECT_EQ(f.detection.dismissals, 1);
    }
}

TEST(MeetingPrompts, ScheduledSuggestionsAndTheJoinAction)
{
    Fixture f;
    f.toasts.showMeetingSuggestion(scheduled(std::nullopt));
    ASSERT_EQ(f.suggestion.shown.size(), 1);
    EXPECT_EQ(f.suggestion.shown[0].state.kind, MeetingToastState::Kind::scheduled);
    EXPECT_EQ(f.suggestion.shown[0].state.title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(f.suggestion.shown[0].state.startsAt, f.now); // no start time: now
    EXPECT_FALSE(f.suggestion.shown[0].join);

    f.toasts.showMeetingSuggestion(scheduled(QUrl(QStringLiteral("https://other.example.org/x"))));
    ASSERT_TRUE(f.suggestion.shown[1].join);
    EXPECT_TRUE(f.suggestion.tracked.isEmpty()); // unknown platform: not tracked
    // Joining makes an automatic, unannounced start; the primary action of a detected call sets
    // both flags the other way round.
    f.suggestion.shown[1].join();
    EXPECT_EQ(f.opened.size(), 1);
    ASSERT_EQ(f.detection.starts.size(), 1);
    EXPECT_TRUE(f.detection.starts[0].automatic);
    EXPECT_FALSE(f.detection.starts[0].announce);

    // The link is tracked when the toast is shown: this toast's join is not run.
    f.toasts.showMeetingSuggestion(scheduled(QUrl(QStringLiteral("https://meet.example.com/abc"))));
    EXPECT_EQ(f.suggestion.tracked, QStringList{"https://meet.example.com/abc"});

    // While setup is needed no toast appears, so the count stays at the three from above.
    f.needsSetup = true;
    f.toasts.showMeetingSuggestion(scheduled(std::nullopt));
    EXPECT_EQ(f.suggestion.shown.size(), 3);
}

TEST(MeetingPrompts, EndReminderBelongsToTheMeetingItWasArmedFor)
{
    Fixture f;
    f.toasts.remindMeetingSeemsOver(); // not recording: nothing
    // Gives a queued reminder time to arrive, so an empty log means none was armed.
    test::spinFor(20);
    EXPECT_TRUE(f.reminder.log.isEmpty());

    f.meeting.recording = true;
    f.meeting.startedAt = f.now;
    f.meeting.title = QStringLiteral("First");
    f.toasts.remindMeetingSeemsOver();
    EXPECT_TRUE(f.reminder.log.isEmpty()); // after a hop to the main loop
    // Each report adds two entries, closeNow and then reminder, so the log holds 2 after the first
    // and 4 after the second.
    ASSERT_TRUE(test::waitUntil([&] { return f.reminder.log.size() == 2; }));
    EXPECT_EQ(f.reminder.log, (QStringList{"closeNow", "reminder"}));
    EXPECT_TRUE(f.reminder.shouldContinue());
    f.editingNotes = true;
    EXPECT_TRUE(f.reminder.isUserBusy());

    // A second report closes the first reminder and arms one with the current title.
    f.meeting.title = QStringLiteral("Renamed");
    f.toasts.remindMeetingSeemsOver();
    ASSERT_TRUE(test::waitUntil([&] { return f.reminder.log.size() == 4; }));
    EXPECT_EQ(f.reminder.reminderTitle, QStringLiteral("Renamed"));

    // Another meeting started since: the reminder's stop does nothing.
    f.meeting.startedAt = f.now.addSecs(60);
    EXPECT_FALSE(f.reminder.shouldContinue());
    f.reminder.onStop();
    EXPECT_EQ(f.meeting.stops, 0);

    // The first start time makes the reminder match its meeting again, so detection being off is
    // now the one reason left to refuse.
    f.meeting.startedAt = f.now;
    f.detection.off = true;
    EXPECT_FALSE(f.reminder.shouldContinue());
    f.reminder.onStop();
    EXPECT_EQ(f.meeting.stops, 0);
    f.detection.off = false;
    // The same callback now stops the meeting: its conditions are checked at each call, and the
    // earlier refusals did not disarm it.
    f.reminder.onStop();
    EXPECT_EQ(f.meeting.stops, 1);

    f.toasts.withdrawEndReminder();
    ASSERT_TRUE(test::waitUntil([&] { return f.reminder.log.last() == QStringLiteral("dismiss"); }));
}
