// What a confirmed call or an imminent calendar event becomes: a prompt, an
// automatic start with its toast, a start failure told to the user, the
// user's dismissal, and calendar nudges.
#include "meeting/detection/MeetingSuggestions.h"
#include "support/EventLoop.h"
#include "util/UtcZone.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Tests set the plain fields to choose what the ports answer, and read the lists and the counter
// to see what was asked of them.
class FakePorts final : public MeetingSuggestionPorts {
public:
    MeetingDetectionMode detectionMode = MeetingDetectionMode::prompt;
    MeetingState state = MeetingState::idle;
    bool systemAudio = true;
    std::optional<QString> status;
    // When false, startMeeting() leaves a reason in status before it returns, which is where the
    // text of the failure toast comes from.
    bool startSucceeds = true;
    std::optional<CalendarEvent> event;
    bool toastOnScreen = false;
    // Holds each attempt, refused ones included. The entries are optional so that a start without
    // a title can be told from one with an empty title.
    std::vector<std::optional<QString>> startedTitles;
    QStringList toasts;
    std::vector<std::optional<QString>> windows;
    // Counts calls and not changes, so a needless second switch would show up.
    int systemAudioSwitches = 0;

    MeetingDetectionMode mode() const override { return detectionMode; }
    MeetingState meetingState() const override { return state; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    void setDetectedCallTitle(const QString&) override {}
    bool capturesSystemAudio() const override { return systemAudio; }
    void setSystemAudioCapture(bool on) override
    {
        ++systemAudioSwitches;
        systemAudio = on;
    }
    std::optional<QString> statusMessage() const override { return status; }
    QCoro::Task<bool> startMeeting(std::optional<QString> title, QStringList, std::optional<QString>,
                                   std::optional<QString>) override
    {
        startedTitles.push_back(title);
        if (!startSucceeds)
            status = QStringLiteral("A meeting is already recording.");
        co_return startSucceeds;
    }
    std::optional<CalendarEvent> currentEvent() override { return event; }
    bool isToastOnScreen() const override { return toastOnScreen; }
    // The text holds both arguments, which lets one comparison check source and duration. A whole
    // number of seconds prints without decimals, as in "started Zoom 6".
    void showStartedToast(const QString& source, double seconds) override
    {
        toasts << QStringLiteral("started %1 %2").arg(source).arg(seconds);
    }
    void showStartFailedToast(const QString& message, double seconds) override
    {
        toasts << QStringLiteral("failed %1 %2").arg(message).arg(seconds);
    }
    void showMeetingWindow(const std::optional<QString>& startError) override { windows.push_back(startError); }
};

// The suggestions member has to stay last: its callbacks and the ports pointer refer to the
// members above, which must be built before it and destroyed after it. The callbacks capture this,
// so a Rig must not be copied or moved.
struct Rig {
    FakePorts ports;
    std::optional<QString> dismissed;
    std::vector<MeetingDetectionSuggestion> suggested;
    int withdrawn = 0;
    std::optional<MeetingCallCandidate> confirmed;
    MeetingSuggestions suggestions{{&ports, [this] { return dismissed; },
                                    [this] {
                                        // Remembers which call was dismissed. With no confirmed
                                        // call, a dismissal leaves the stored identity as it was.
                                        if (confirmed)
                                            dismissed = confirmed->identity();
                                    },
                                    [this](const MeetingDetectionSuggestion& s) { suggested.push_back(s); },
                                    [this] { ++withdrawn; }}};
};

// In automatic mode this call starts a recording. The Firefox candidate used further down has both
// flags the other way round and only gets a prompt.
MeetingCallCandidate zoomCall(std::optional<QString> displayTitle = {})
{
    return {QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"), false, std::nullopt, true, std::move(displayTitle)};
}

// Returns equal values on each call, so tests can compare a result with a second standup().
CalendarEvent standup()
{
    CalendarEvent event;
    event.id = QStringLiteral("evt-1");
    event.title = QStringLiteral("Standup");
    event.start = QDateTime::fromSecsSinceEpoch(1'800'000'000, utcZone());
    event.attendees = {QStringLiteral("ana@example.org"), QStringLiteral("bo@example.org")};
    event.meetingLink = QUrl(QStringLiteral("https://meet.example.org/x"));
    return event;
}

TEST(MeetingSuggestions, PromptsWithTheCallOrTheCalendarEvent)
{
    Rig rig;
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    // Stops the test here if nothing was suggested, since the lines below index the list.
    ASSERT_EQ(rig.suggested.size(), 1u);
    EXPECT_EQ(rig.suggested[0].suggestedTitle, QStringLiteral("Zoom meeting"));
    EXPECT_EQ(rig.suggested[0].source, MeetingDetectionSuggestion::Source::appAudio);
    EXPECT_EQ(rig.suggested[0].sourceID, QStringLiteral("us.zoom.xos"));
    // "Zoom meeting" is only built from the name of the application, so it does not count as a
    // specific title.
    EXPECT_FALSE(rig.suggested[0].hasSpecificTitle());
    EXPECT_EQ(rig.suggestions.activeSuggestion(), rig.suggested[0]);

    // The same call is suggested again, now with an event running. The event supplies title,
    // attendees, ID and link, and the earlier suggestion does not block the new one because it was
    // not dismissed.
    rig.ports.event = standup();
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    ASSERT_EQ(rig.suggested.size(), 2u);
    EXPECT_EQ(rig.suggested[1].suggestedTitle, QStringLiteral("Standup"));
    EXPECT_EQ(rig.suggested[1].attendees, standup().attendees);
    EXPECT_EQ(rig.suggested[1].calendarEventID, QStringLiteral("evt-1"));
    EXPECT_EQ(rig.suggested[1].meetingLink, standup().meetingLink);
    EXPECT_TRUE(rig.ports.startedTitles.empty());
}

TEST(MeetingSuggestions, AutoStartsAndTellsTheOutcome)
{
    Rig rig;
    rig.ports.detectionMode = MeetingDetectionMode::autoStart;
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    // The start runs as a coroutine and its toast is the last thing to arrive, so the test waits
    // for the toast before it looks at the rest.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.ports.toasts.isEmpty(); }, 2000));
    // The generic "Zoom meeting" is not handed to the recording; the start gets no title.
    EXPECT_EQ(rig.ports.startedTitles, (std::vector<std::optional<QString>>{std::nullopt})) << "a generic title";
    EXPECT_EQ(rig.ports.toasts, QStringList{"started Zoom 6"});
    EXPECT_TRUE(rig.suggested.empty());
    // An automatic start withdraws the prompt even though none was shown.
    EXPECT_EQ(rig.withdrawn, 1);

    // A browser whose call controls never showed is prompted, not started.
    MeetingCallCandidate tab{
        QStringLiteral("org.mozilla.firefox"), QStringLiteral("Google Meet"), true, std::nullopt, false, std::nullopt};
    rig.suggestions.suggestForConfirmedCall(tab);
    EXPECT_EQ(rig.suggested.size(), 1u);
    // Still the one start from the Zoom call, so the tab added a prompt and no recording.
    EXPECT_EQ(rig.ports.startedTitles.size(), 1u);

    // A refused start reaches the user with the reason.
    rig.ports.startSucceeds = false;
    // With an event the title is specific, so this time it is passed to the start.
    rig.ports.event = standup();
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    ASSERT_TRUE(test::waitUntil([&] { return rig.ports.toasts.size() == 2; }, 2000));
    EXPECT_EQ(rig.ports.startedTitles.back(), QStringLiteral("Standup"));
    // The reason is the status that the refused start left behind, and this toast stays for 10
    // seconds where the success toast has 6.
    EXPECT_EQ(rig.ports.toasts.back(), QStringLiteral("failed A meeting is already recording. 10"));

    // Pressed in the toast: the window shows the error.
    auto pressed = rig.suggestions.startMeetingFromSuggestion(rig.suggested[0], false, true);
    // The prompt that was pressed is the one for the Firefox tab, and starts are still set to be
    // refused.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.ports.windows.empty(); }, 2000));
    EXPECT_EQ(rig.ports.windows.back(), QStringLiteral("A meeting is already recording."));
}

TEST(MeetingSuggestions, DismissalRecordingsAndSuppression)
{
    Rig rig;
    // Must be set before dismissPrompt(), because the dismissal callback takes the identity from
    // here.
    rig.confirmed = zoomCall();
    rig.suggestions.suggestForConfirmedCall(*rig.confirmed);
    rig.suggestions.dismissPrompt();
    EXPECT_FALSE(rig.suggestions.activeSuggestion());
    EXPECT_EQ(rig.withdrawn, 1);
    rig.suggestions.suggestForConfirmedCall(*rig.confirmed);
    EXPECT_EQ(rig.suggested.size(), 1u) << "prompt already dismissed";
    rig.dismissed.reset(); // the application let go of the microphone
    rig.suggestions.suggestForConfirmedCall(*rig.confirmed);
    EXPECT_EQ(rig.suggested.size(), 2u);

    // Mid-meeting without system audio: switched on instead of a suggestion.
    rig.ports.state = MeetingSuggestionPorts::MeetingState::recording;
    rig.ports.systemAudio = false;
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    // The switch also set systemAudio to true, so the next call finds nothing left to turn on and
    // is simply suppressed.
    EXPECT_EQ(rig.ports.systemAudioSwitches, 1);
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    EXPECT_EQ(rig.suggested.size(), 2u) << "suppressed while recording";
}

TEST(MeetingSuggestions, CalendarNudges)
{
    Rig rig;
    // With detection off, calendar events are not announced either.
    rig.ports.detectionMode = MeetingDetectionMode::off;
    EXPECT_FALSE(rig.suggestions.calendarNudge(standup()));
    rig.ports.detectionMode = MeetingDetectionMode::prompt;
    rig.suggestions.suggestForConfirmedCall(zoomCall());
    // A suggestion that is still visible keeps its place. The same suggestion without a toast
    // counts as stale, and the nudge may replace it.
    rig.ports.toastOnScreen = true;
    EXPECT_FALSE(rig.suggestions.calendarNudge(standup()));
    rig.ports.toastOnScreen = false; // the stale suggestion's toast has closed
    EXPECT_TRUE(rig.suggestions.calendarNudge(standup()));
    ASSERT_TRUE(rig.suggestions.activeSuggestion());
    EXPECT_TRUE(rig.suggestions.activeSuggestion()->startingSoon);
    EXPECT_EQ(rig.suggestions.activeSuggestion()->source, MeetingDetectionSuggestion::Source::calendar);
    EXPECT_EQ(rig.suggestions.activeSuggestion()->startsAt, standup().start);
    // Processing a finished meeting blocks nudges too, even in prompt mode and with no toast
    // showing.
    rig.ports.state = MeetingSuggestionPorts::MeetingState::processing;
    EXPECT_FALSE(rig.suggestions.calendarNudge(standup()));
}

} // namespace
} // namespace velm
