// The detection service end to end on its own threads: a recorder that
// stands for Zoom starts a meeting in auto-start mode, prompts in prompt
// mode, nothing when off; the mode is followed as it changes, and the end
// reminder comes when the call application lets go of the microphone.
#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/MeetingCallPresenceReader.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/AudioClients.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>

namespace velm {
namespace {

// Holds the stream list in memory so a test can change it while the service reads it from its own
// threads. The one mutex guards both the list and the listener.
class SharedClients final : public AudioClients {
public:
    void setStreams(std::vector<AudioClientStream> streams)
    {
        // The listener is copied under the lock and called after it is released. std::mutex is not
        // recursive, so a listener that calls streams() straight away would block on a lock its
        // own thread holds.
        std::function<void()> listener;
        {
            const std::lock_guard lock(m_mutex);
            m_streams = std::move(streams);
            listener = m_listener;
        }
        // With no listener registered yet, the new list is only stored and the next call of
        // streams() returns it.
        if (listener)
            listener();
    }
    std::optional<std::vector<AudioClientStream>> streams() override
    {
        const std::lock_guard lock(m_mutex);
        return m_streams;
    }
    void setChangeListener(std::function<void()> listener) override
    {
        const std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }

private:
    std::mutex m_mutex;
    std::vector<AudioClientStream> m_streams;
    std::function<void()> m_listener;
};

// Plays the meeting controller: it counts starts and keeps the meeting state the service asks for.
// The toast, title and window calls do nothing, so the tests judge by starts and by the service's
// callbacks.
class ControllerPorts final : public MeetingSuggestionPorts {
public:
    MeetingState state = MeetingState::idle;
    std::optional<QDateTime> startedAt;
    int starts = 0;
    MeetingDetectionService* service = nullptr;

    // Asks the service itself, so a mode changed in the defaults is seen here without a second
    // copy. The service pointer has to be set before this is called.
    MeetingDetectionMode mode() const override { return service->detectionMode(); }
    MeetingState meetingState() const override { return state; }
    std::optional<QDateTime> recordingStartedAt() const override { return startedAt; }
    void setDetectedCallTitle(const QString&) override {}
    bool capturesSystemAudio() const override { return true; }
    void setSystemAudioCapture(bool) override {}
    std::optional<QString> statusMessage() const override { return std::nullopt; }
    QCoro::Task<bool> startMeeting(std::optional<QString>, QStringList, std::optional<QString>,
                                   std::optional<QString>) override
    {
        // State and start time are set before the service is told, so whatever it reads back
        // during that call already shows a running recording. There is no co_await, so the body
        // runs through in one go.
        ++starts;
        state = MeetingState::recording;
        startedAt = QDateTime::currentDateTimeUtc();
        service->meetingRecordingDidStart(*startedAt);
        co_return true;
    }
    std::optional<CalendarEvent> currentEvent() override { return std::nullopt; }
    bool isToastOnScreen() const override { return false; }
    void showStartedToast(const QString&, double) override {}
    void showStartFailedToast(const QString&, double) override {}
    void showMeetingWindow(const std::optional<QString>&) override {}
};

// One recording stream of process 4242. The first test expects the binary name "zoom" to come out
// as the app name "Zoom" with the source us.zoom.xos.
AudioClientStream zoomRecording()
{
    AudioClientStream stream;
    stream.index = 7;
    stream.direction = AudioClientStream::Direction::recording;
    stream.processID = 4242;
    stream.processBinary = QStringLiteral("zoom");
    return stream;
}

// Wires a real service to in-memory inputs. Members are destroyed in reverse order, so the service
// goes before the defaults, clients, attribution, presence reader and ports it was given pointers
// to; keep it declared after them.
struct ServiceRig {
    test::TempDir proc; // empty: the stream's own claims name it
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    SharedClients clients;
    ProcessAttribution attribution{proc.path()};
    InconclusiveCallPresenceReader presence;
    ControllerPorts ports;
    std::unique_ptr<MeetingDetectionService> service;
    std::vector<MeetingDetectionSuggestion> suggestions;
    int seemsOver = 0;

    ServiceRig()
    {
        MeetingDetectionService::Dependencies deps;
        deps.defaults = &defaults;
        deps.audioClients = &clients;
        deps.attribution = &attribution;
        // Differs from the stream's 4242, so the call does not look like the application's own
        // recording.
        deps.ownProcessID = 1;
        deps.ownBundleIdentifier = QStringLiteral("com.brasquelin.velmorandine");
        // Fixed answers for browsers and running applications keep the result independent of the
        // machine the test runs on.
        deps.installedBrowsers = [] { return QSet<QString>{QStringLiteral("org.mozilla.firefox")}; };
        deps.runningBundleIDs = [] { return QStringList(); };
        deps.presence = &presence;
        deps.ports = &ports;
        service = std::make_unique<MeetingDetectionService>(std::move(deps));
        // Service and ports refer to each other. The service takes the ports when it is built, so
        // the ports can get their pointer only afterwards, and before start().
        ports.service = service.get();
        service->onSuggest = [this](const MeetingDetectionSuggestion& s) { suggestions.push_back(s); };
        service->onMeetingSeemsOver = [this] { ++seemsOver; };
    }
};

TEST(MeetingDetectionService, FollowsTheModeAndStartsOrPrompts)
{
    ServiceRig rig;
    rig.service->start();
    rig.clients.setStreams({zoomRecording()});
    // That nothing happens cannot be waited for, so the event loop runs for a while to give a
    // wrong prompt time to appear.
    test::spinFor(1500);
    EXPECT_FALSE(rig.service->isListening()) << "off by default";
    EXPECT_TRUE(rig.suggestions.empty());

    rig.defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("prompt"));
    // The streams are not set again: the recorder from before is still there, and the mode change
    // alone has to bring the prompt. ASSERT, because the next lines read suggestions[0].
    ASSERT_TRUE(test::waitUntil([&] { return !rig.suggestions.empty(); }, 8000));
    EXPECT_EQ(rig.suggestions[0].appName, QStringLiteral("Zoom"));
    EXPECT_EQ(rig.suggestions[0].sourceID, QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(rig.ports.starts, 0);

    rig.defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("off"));
    // The recorder is still active here, so listening stops because of the mode and not for want
    // of a call.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.service->isListening(); }, 5000));
}

TEST(MeetingDetectionService, AutoStartsAndRemindsWhenTheCallEnds)
{
    ServiceRig rig;
    rig.defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("autoStart"));
    rig.service->start();
    rig.clients.setStreams({zoomRecording()});
    ASSERT_TRUE(test::waitUntil([&] { return rig.ports.starts == 1; }, 8000));
    EXPECT_TRUE(rig.suggestions.empty());

    // Once seen holding the microphone as the confirmed call, the call
    // application lets go: its call ends and the reminder comes once.
    test::spinFor(2500);
    rig.clients.setStreams({});
    ASSERT_TRUE(test::waitUntil([&] { return rig.seemsOver == 1; }, 8000));
    // The wait above ends as soon as the count is 1. Running on gives a second reminder time to
    // arrive, which the count below would show.
    test::spinFor(1500);
    EXPECT_EQ(rig.seemsOver, 1);
}

// Tells a mode somebody stored from the registered default, first through a settings file written
// by one object and read by another, then on a service's own defaults.
TEST(MeetingDetectionService, HasStoredModeCountsOnlyAStoredChoice)
{
    test::TempDir folder;
    const QString file = folder.path() + QStringLiteral("/velmorandine.conf");
    const QString key = QString::fromLatin1(MeetingDetectionService::kModeKey);
    struct Case {
        const char* name;
        std::optional<QString> stored;
        bool expected;
    };
    const Case cases[] = {
        {"nothing stored: the registered off is no choice", std::nullopt, false},
        {"a stored off", QStringLiteral("off"), true},
        {"a stored prompt", QStringLiteral("prompt"), true},
        {"an unknown stored text", QStringLiteral("sometimes"), true},
        {"an empty stored text", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so a choice left by the case before would count for this one.
        QFile::remove(file);
        {
            // The writer syncs and is gone before the file is opened again, so the second object
            // can know the value only from the file. Without a stored value nothing is written for
            // the key.
            UserDefaults writer(std::make_unique<SettingsFileDefaultsBackend>(file));
            if (c.stored)
                writer.setValue(key, *c.stored);
            writer.sync();
        }
        UserDefaults defaults(std::make_unique<SettingsFileDefaultsBackend>(file));
        MeetingDetectionService::registerModeDefault(defaults);
        // With nothing stored the text reads "off" while hasStoredMode is false; with "sometimes"
        // stored the text comes back as it is and counts. What matters is that an entry exists,
        // not that the mode is known.
        EXPECT_EQ(defaults.stringValue(key), c.stored.value_or(QStringLiteral("off")));
        EXPECT_EQ(MeetingDetectionService::hasStoredMode(defaults), c.expected);
    }

    // The service registers "off" itself, and that does not count.
    ServiceRig rig;
    // start() was not called on this rig, so the default is registered by constructing the
    // service.
    EXPECT_EQ(rig.defaults.stringValue(key), QStringLiteral("off"));
    EXPECT_FALSE(rig.service->hasStoredMode());
    // The same text as the default, yet the answer turns to true; removing the key turns it back.
    rig.defaults.setValue(key, QStringLiteral("off"));
    EXPECT_TRUE(rig.service->hasStoredMode());
    rig.defaults.remove(key);
    EXPECT_FALSE(rig.service->hasStoredMode());
}

} // namespace
} // namespace velm
