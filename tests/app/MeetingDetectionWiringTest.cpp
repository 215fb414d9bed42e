// The meeting toasts drive meeting detection through a source that keeps
// the suggestion a toast shows: recording from the toast starts the meeting
// with the calendar event and attendees the toast does not carry.
#include "app/MeetingDetectionWiring.h"
#include "meeting/detection/MeetingCallPresenceReader.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/AudioClients.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"
#include "util/UtcZone.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Answers with an empty list, not with nullopt, so the service is told that there are no streams
// rather than that they could not be read. The listener is dropped, so no change is ever announced
// from here.
class SilentAudioClients final : public AudioClients {
public:
    std::optional<std::vector<AudioClientStream>> streams() override { return std::vector<AudioClientStream>{}; }
    void setChangeListener(std::function<void()>) override {}
};

// Stands in for the application side of meeting detection: it records each request to start a
// meeting and answers the other questions with fixed values, apart from the mode.
class RecordingPorts final : public MeetingSuggestionPorts {
public:
    // The arguments of one startMeeting call. The optionals are kept as they came, so a test can
    // tell a missing title or event from an empty one.
    struct Start {
        std::optional<QString> title;
        QStringList attendees;
        std::optional<QString> calendarEventID;
        std::optional<QString> eventTitle;
    };
    // In call order: the first recording from a toast is at index 0, the second at index 1.
    std::vector<Start> starts;
    // Not owned, and read by mode() without a null check, so it must be set before the service is
    // built; DetectionRig does this first.
    UserDefaults* defaults = nullptr;

    // Reads the setting anew on each call, under the service's own key, so a change in the
    // defaults shows at the next call.
    MeetingDetectionMode mode() const override
    {
        return meetingDetectionModeFromString(
            defaults->stringValue(QString::fromLatin1(MeetingDetectionService::kModeKey)));
    }
    // Stays idle even after startMeeting, so the second recording in the same test does not appear
    // to fall into a running meeting.
    MeetingState meetingState() const override { return MeetingState::idle; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    void setDetectedCallTitle(const QString&) override {}
    bool capturesSystemAudio() const override { return true; }
    void setSystemAudioCapture(bool) override {}
    std::optional<QString> statusMessage() const override { return std::nullopt; }
    // Stores the request before reporting success, so a test can wait for the size of `starts` to
    // grow.
    QCoro::Task<bool> startMeeting(std::optional<QString> title, QStringList attendees,
                                   std::optional<QString> calendarEventID, std::optional<QString> eventTitle) override
    {
        starts.push_back({std::move(title), std::move(attendees), std::move(calendarEventID), std::move(eventTitle)});
        co_return true;
    }
    // Offers no event, so an event ID found in a start cannot have come from this port.
    std::optional<CalendarEvent> currentEvent() override { return std::nullopt; }
    bool isToastOnScreen() const override { return false; }
    void showStartedToast(const QString&, double) override {}
    void showStartFailedToast(const QString&, double) override {}
    void showMeetingWindow(const std::optional<QString>&) override {}
};

// Holds the service together with everything it is given by address. The rig must stay in place
// while the service lives, because a copy or move would leave those pointers behind.
struct DetectionRig {
    DetectionRig()
    {
        ports.defaults = &defaults;
        MeetingDetectionService::Dependencies deps;
        deps.defaults = &defaults;
        deps.audioClients = &clients;
        deps.attribution = &attribution;
        deps.ownProcessID = 1;
        deps.ownBundleIdentifier = QStringLiteral("com.brasquelin.velmorandine");
        deps.presence = &presence;
        deps.ports = &ports;
        service = std::make_unique<MeetingDetectionService>(deps);
    }

    // Attribution gets this temporary path to look in, which keeps the processes of the machine
    // running the test out of the result.
    test::TempDir proc;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    SilentAudioClients clients;
    ProcessAttribution attribution{proc.path()};
    InconclusiveCallPresenceReader presence;
    RecordingPorts ports;
    // Created in the constructor body, once the dependencies are filled in. Declared last, it is
    // destroyed first, while the objects it points to still exist.
    std::unique_ptr<MeetingDetectionService> service;
};

// Gives equal values on every call, as the date is fixed and in UTC, so the test can call it again
// to get the expected attendees.
MeetingDetectionSuggestion calendarSuggestion()
{
    MeetingDetectionSuggestion suggestion;
    suggestion.source = MeetingDetectionSuggestion::Source::calendar;
    suggestion.sourceID = QStringLiteral("event-7");
    suggestion.suggestedTitle = QStringLiteral("Quarterly review");
    suggestion.attendees = {QStringLiteral("ana@example.org"), QStringLiteral("bo@example.org")};
    suggestion.eventTitle = QStringLiteral("Quarterly review");
    suggestion.calendarEventID = QStringLiteral("event-7");
    suggestion.startingSoon = true;
    suggestion.startsAt = QDateTime(QDate(2026, 12, 18), QTime(14, 0), utcZone());
    return suggestion;
}

} // namespace

TEST(DetectionMeetingSuggestionSource, RecordingFromTheToastKeepsWhatTheToastDoesNotShow)
{
    DetectionRig rig;
    DetectionMeetingSuggestionSource source(*rig.service);

    // The source keeps the full suggestion and returns the form a toast shows; that form is what
    // comes back when the user records.
    const MeetingSuggestion shown = source.remember(calendarSuggestion());
    EXPECT_EQ(shown.suggestedTitle, QStringLiteral("Quarterly review"));
    EXPECT_TRUE(shown.startingSoon);
    source.startSuggestedMeeting(shown, false, true);
    // This has to be an ASSERT: the lines below index starts[0], which does not exist if the wait
    // runs out.
    ASSERT_TRUE(test::waitUntil([&] { return rig.ports.starts.size() == 1; }));
    EXPECT_EQ(rig.ports.starts[0].title, QStringLiteral("Quarterly review"));
    EXPECT_EQ(rig.ports.starts[0].attendees, calendarSuggestion().attendees);
    EXPECT_EQ(rig.ports.starts[0].calendarEventID, QStringLiteral("event-7"));
    EXPECT_EQ(rig.ports.starts[0].eventTitle, QStringLiteral("Quarterly review"));

    // A toast of another suggestion than the one remembered starts with
    // only what it shows, never with the remembered event.
    MeetingSuggestion other = shown;
    // Starting from a copy and changing title, application, event title and the starting-soon flag
    // gives a suggestion that no longer matches the remembered one, although that one is still the
    // last passed to remember().
    other.suggestedTitle = QStringLiteral("Zoom meeting");
    other.appName = QStringLiteral("Zoom");
    other.eventTitle.reset();
    other.startingSoon = false;
    source.startSuggestedMeeting(other, false, true);
    ASSERT_TRUE(test::waitUntil([&] { return rig.ports.starts.size() == 2; }));
    EXPECT_EQ(rig.ports.starts[1].title, std::nullopt); // the generic title names nothing
    EXPECT_TRUE(rig.ports.starts[1].attendees.isEmpty());
    EXPECT_EQ(rig.ports.starts[1].calendarEventID, std::nullopt);
}
