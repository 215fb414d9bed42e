// The input-device choice over a scripted device list: what is listed, the
// stored choice followed, the fallbacks, priorities, exclusions and the lid.
#include "audio/AudioDeviceManager.h"
#include "MuffleFakes.h"
#include "audio/MediaRemote.h"
#include "audio/SystemAudioProcessor.h"
#include "platform/fake/ScriptedAudioDeviceList.h"
#include "platform/fake/ScriptedMediaRemoteAdapter.h"
#include "platform/fake/ScriptedOutputVolume.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TaskOutcome.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace velm {
namespace {

// Exercises the device manager with each outside dependency scripted, so that device lists, lid,
// meetings, media and output volume change exactly when a test says so. Tests seed stored
// preferences if they need any, call start to build a manager over a first list, then use plug to
// replace the list and wait until it has been applied. Posted notifications are collected by name,
// and the lid question is kept as a callback for the test to answer. The muffle test builds its
// own manager because it also needs a processor, and a table at the end checks the device symbols.
AudioDeviceInfo input(uint32_t id, const QString& name, const QString& uid, bool builtIn = false)
{
    AudioDeviceInfo device;
    device.id = id;
    device.name = name;
    device.uniqueID = uid;
    device.sampleRate = 48000;
    device.channels = 1;
    device.isBuiltIn = builtIn;
    return device;
}

// The first argument is the id that start and plug take as the default device: passing 1 makes the
// built-in microphone the system default, 2 the headset.
const AudioDeviceInfo kBuiltIn = input(1, "Internal microphone", "builtin", true);
const AudioDeviceInfo kHeadset = input(2, "Headset", "headset");
const AudioDeviceInfo kDesk = input(3, "Desk microphone", "desk");

// Members are destroyed in reverse order, so m_manager stands last and goes before the list,
// defaults, bus, media and output it points to. m_preferences and m_media likewise follow the
// objects they are built on.
class AudioDeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Observers are added before a manager exists, so notifications posted while it is being
        // built are counted too.
        for (QLatin1String name :
             {notifications::inputAudioDeviceUpdated, notifications::availableInputAudioDevicesUpdated}) {
            m_bus.addObserver(QString(name), nullptr, [this, name](const Notification&) { m_posted << QString(name); });
        }
    }

    // Can be called again within a test for a fresh manager; the stored preferences and the
    // notifications collected so far stay as they are.
    void start(std::vector<AudioDeviceInfo> devices, std::optional<uint32_t> defaultID)
    {
        m_list.setDevices(std::move(devices), defaultID);
        AudioDeviceManager::Dependencies deps;
        deps.devices = &m_list;
        deps.defaults = &m_defaults;
        deps.notifications = &m_bus;
        deps.lidClosed = [this] { return m_lidClosed; };
        deps.media = &m_media;
        deps.meetingActive = [this] { return m_meeting; };
        deps.outputVolume = &m_output;
        // Fades neither sleep nor run delayed work here, so the volume tests take no real time.
        deps.fadeSleep = [](double) {};
        deps.fadeSchedule = [](double, std::function<void()>) {};
        // The question is left open: the answer callback is kept, and nothing is decided until the
        // test calls m_prompt with true or false.
        deps.closedLidPrompt = [this](const VLAudioDevice&, std::function<void(bool)> answer) {
            m_prompt = std::move(answer);
        };
        m_manager.reset(); // one manager listens to the list at a time
        m_manager = std::make_unique<AudioDeviceManager>(deps);
        settle();
    }
    /// The list changes on the server; waits until the manager applied it.
    void plug(std::vector<AudioDeviceInfo> devices, std::optional<uint32_t> defaultID)
    {
        m_list.setDevices(std::move(devices), defaultID);
        settle();
    }
    // The event loop runs first so that a pending list change is delivered; after that the wait on
    // the manager's own task makes sure the list has been processed before a test looks at it.
    void settle()
    {
        test::spinFor(10);
        test::waitForValue(m_manager->activeInputDevice()); // reads the list again and applies it
    }
    QStringList listed() const
    {
        QStringList uids;
        for (const VLAudioDevice& device : m_manager->audioInputDevices())
            uids << device.uniqueID;
        return uids;
    }
    QString recording() const
    {
        const auto device = m_manager->recordingInputDevice();
        return device ? device->uniqueID : QString();
    }
    VLAudioDevice listedDevice(const QString& uid) const
    {
        for (const VLAudioDevice& device : m_manager->audioInputDevices())
            if (device.uniqueID == uid)
                return device;
        ADD_FAILURE() << "not listed: " << uid.toStdString();
        return {};
    }
    int postedCount(QLatin1String name) const { return int(m_posted.count(QString(name))); }

    ScriptedAudioDeviceList m_list;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Works on the same defaults as the manager, so a test can seed counts and priorities before
    // start and read back what the manager stored.
    AudioDevicePreferences m_preferences{m_defaults};
    NotificationCenter m_bus;
    QStringList m_posted;
    bool m_lidClosed = false;
    ScriptedMediaRemoteAdapter m_adapter;
    MediaRemote m_media{&m_adapter};
    bool m_meeting = false;
    ScriptedOutputVolume m_output;
    std::function<void(bool)> m_prompt;
    std::unique_ptr<AudioDeviceManager> m_manager;
};

TEST_F(AudioDeviceManagerTest, ListsMicrophonesOnlyAndPublishesOnlyRealChanges)
{
    AudioDeviceInfo monitor = input(9, "Monitor of speakers", "speakers.monitor");
    monitor.isMonitor = true;
    const AudioDeviceInfo own = input(8, "Muffle", "com.brasquelin.velmorandine.muffle.1");
    const AudioDeviceInfo loopback = input(7, "Loopback", "MSLoopbackDriverDevice_UID");
    start({kBuiltIn, monitor, own, loopback, kHeadset}, 1);
    // Three of the five inputs stay out. The monitor has its flag set, while the other two look
    // like ordinary microphones apart from their names and unique IDs.
    EXPECT_EQ(listed(), (QStringList{"builtin", "headset"}));
    EXPECT_FALSE(m_manager->audioInputDevicesUpdatedStamp().isEmpty());
    EXPECT_EQ(postedCount(notifications::availableInputAudioDevicesUpdated), 1);

    // A renamed device is the same list: nothing is published.
    AudioDeviceInfo renamed = kHeadset;
    renamed.name = "Renamed headset";
    plug({kBuiltIn, monitor, own, loopback, renamed}, 1);
    // The count is still the 1 from start, since the unique IDs and their order are what they were
    // before the renaming.
    EXPECT_EQ(postedCount(notifications::availableInputAudioDevicesUpdated), 1);
    EXPECT_EQ(m_manager->systemDefaultChoiceLabel(), "Internal microphone (Default)");
}

TEST_F(AudioDeviceManagerTest, NoDevicesAtAllGiveNoDeviceAndNoListChange)
{
    start({}, std::nullopt);
    EXPECT_TRUE(listed().isEmpty());
    // Going from no list to an empty list is no change, so even the first reading publishes
    // nothing.
    EXPECT_EQ(postedCount(notifications::availableInputAudioDevicesUpdated), 0);
    EXPECT_EQ(m_manager->recordingInputDevice(), std::nullopt);
    EXPECT_EQ(m_manager->selectedDeviceDisplayName(), "System default");
}

TEST_F(AudioDeviceManagerTest, ChosenDeviceFollowedThenDefaultWhenItLeaves)
{
    start({kBuiltIn, kHeadset}, 1);
    // A choice made through selectDevice is counted for its device, and these counts later decide
    // whether a returning device is chosen again.
    m_manager->selectDevice(listedDevice("headset"));
    EXPECT_EQ(recording(), "headset");
    EXPECT_EQ(m_manager->selectedDeviceDisplayName(), "Headset");
    EXPECT_EQ(m_preferences.selectionCounts().at("headset"), 1);

    // Choosing it again changes nothing: no count, no notification.
    const int notified = postedCount(notifications::inputAudioDeviceUpdated);
    m_manager->selectDevice(listedDevice("headset"));
    EXPECT_EQ(m_preferences.selectionCounts().at("headset"), 1);
    EXPECT_EQ(postedCount(notifications::inputAudioDeviceUpdated), notified);

    plug({kBuiltIn}, 1);
    // An empty ID stands for no choice of a particular device, so recording goes back to the
    // system default.
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
    EXPECT_TRUE(m_preferences.useDefaultAudioDevice());
    EXPECT_EQ(recording(), "builtin");

    // Picked by hand only once: it is not chosen again when it returns.
    plug({kBuiltIn, kHeadset}, 1);
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
}

TEST_F(AudioDeviceManagerTest, ReturningDeviceChosenAgainFromThreeManualChoices)
{
    struct Case {
        qint64 count;
        QString expected;
    };
    // The two cases sit on either side of the limit: with a stored count of 2 the returning
    // headset is left alone, with 3 it is selected.
    for (const Case& c : {Case{2, ""}, Case{3, "headset"}}) {
        // The defaults outlive each pass, so a choice stored by one case has to be removed before
        // the next.
        m_defaults.remove(AudioDevicePreferences::kSelectedDeviceKey);
        m_defaults.remove(AudioDevicePreferences::kUseDefaultDeviceKey);
        m_preferences.setSelectionCounts({{"headset", c.count}});
        // The manager starts without the headset so that the following plug counts as an arrival
        // and not as a device present at launch.
        start({kBuiltIn}, 1);
        plug({kBuiltIn, kHeadset}, 1);
        EXPECT_EQ(m_manager->selectedDeviceID(), c.expected) << c.count;
    }
}

TEST_F(AudioDeviceManagerTest, LatestPriorityDeviceWinsWhenItConnectsAndAtLaunch)
{
    // The number beside each device is its time, and the larger one is the later: desk with 200
    // beats headset with 100 once both are connected.
    m_preferences.setPriorityDevices({{"headset", 100.0}, {"desk", 200.0}});
    start({kBuiltIn, kHeadset}, 1);
    EXPECT_EQ(m_manager->selectedDeviceID(), "headset"); // the only priority device connected at launch

    plug({kBuiltIn, kHeadset, kDesk}, 1);
    EXPECT_EQ(m_manager->selectedDeviceID(), "desk");
    EXPECT_EQ(m_manager->priorityDeviceUIDs(), (std::set<QString>{"desk", "headset"}));

    // Equal times: the one listed first wins.
    m_preferences.setPriorityDevices({{"headset", 300.0}, {"desk", 300.0}});
    // Both priority devices leave first so that they arrive together in the next list. With 300
    // for each, the order of that list decides, and headset stands before desk.
    plug({kBuiltIn}, 1);
    plug({kBuiltIn, kHeadset, kDesk}, 1);
    EXPECT_EQ(m_manager->selectedDeviceID(), "headset");
}

TEST_F(AudioDeviceManagerTest, ExcludedDeviceLeavesTheListWithItsCountAndPriority)
{
    m_preferences.setSelectionCounts({{"headset", 4}});
    m_preferences.setPriorityDevices({{"headset", 100.0}});
    // The headset is the system default here as well as the priority device, so excluding it below
    // has to replace both the choice and the default.
    start({kBuiltIn, kHeadset}, 2);
    ASSERT_EQ(m_manager->selectedDeviceID(), "headset");

    m_manager->excludeDevice("headset", "Headset");
    EXPECT_EQ(listed(), QStringList{"builtin"});
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
    EXPECT_TRUE(m_preferences.selectionCounts().empty());
    EXPECT_TRUE(m_manager->priorityDeviceUIDs().empty());
    EXPECT_EQ(m_manager->userExcludedDevices(), (std::vector<ExcludedDevice>{{"headset", "Headset"}}));
    // The excluded system default gives way to the first listed device.
    EXPECT_EQ(recording(), "builtin");

    // The device is built by hand because listedDevice would report a failure for one that is
    // excluded. Selecting it must leave the choice empty.
    m_manager->selectDevice(VLAudioDevice{2, "Headset", "headset"});
    EXPECT_EQ(m_manager->selectedDeviceID(), "");

    m_manager->includeDevice("headset");
    EXPECT_EQ(listed(), (QStringList{"builtin", "headset"}));
    // The headset is recorded from again because it is still the system default; its count and
    // priority were erased by the exclusion and do not come back.
    EXPECT_EQ(recording(), "headset");
}

TEST_F(AudioDeviceManagerTest, EveryChangeADeviceMenuShowsIsAnnounced)
{
    start({kBuiltIn, kHeadset}, 1);
    QSignalSpy changed(m_manager.get(), &AudioDeviceManager::deviceChoicesChanged);
    struct Step {
        const char* what;
        std::function<void()> act;
        int announcements;
    } const steps[] = {
        {"star", [this] { m_manager->addPriorityDevice("headset"); }, 1},
        {"unstar", [this] { m_manager->removePriorityDevice("headset"); }, 1},
        {"unstar again: nothing changes", [this] { m_manager->removePriorityDevice("headset"); }, 0},
        {"choose", [this] { m_manager->storeSelection(listedDevice("headset")); }, 1},
        // Excluding a device that is not connected changes only the excluded list.
        {"exclude an absent device", [this] { m_manager->excludeDevice("gone", "Gone"); }, 1},
        {"include it again", [this] { m_manager->includeDevice("gone"); }, 1},
        {"include a device never excluded", [this] { m_manager->includeDevice("builtin"); }, 0},
    };
    for (const Step& step : steps) {
        changed.clear();
        step.act();
        if (step.announcements == 0) {
            EXPECT_EQ(changed.count(), 0) << step.what;
        } else {
            // One action may announce more than once, so a change is checked for at least its
            // number of signals, whereas a step that changes nothing must give exactly none.
            EXPECT_GE(changed.count(), step.announcements) << step.what;
        }
    }
}

TEST_F(AudioDeviceManagerTest, ClosedLidKeepsTheBuiltInMicrophoneOutUnlessTheUserInsists)
{
    m_lidClosed = true;
    start({kBuiltIn, kHeadset}, 1);
    // The system default is the built-in microphone, id 1, but with the lid closed the headset
    // takes its place.
    EXPECT_EQ(m_manager->defaultAudioInputDevice()->uniqueID, "headset");

    // Choosing the built-in microphone asks first and changes nothing until answered.
    m_manager->selectDevice(listedDevice("builtin"));
    ASSERT_TRUE(m_prompt);
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
    m_prompt(true);
    EXPECT_EQ(m_manager->selectedDeviceID(), "builtin");

    // Closing the lid on the chosen built-in microphone moves to the external one.
    m_manager->lidStateChanged(true);
    EXPECT_EQ(m_manager->selectedDeviceID(), "headset");

    // Opening the lid while the question is shown makes its buttons do nothing.
    m_manager->storeSelection(std::nullopt);
    // Emptied so that the check after selectDevice can only pass on a newly asked question, not on
    // the callback left from before.
    m_prompt = nullptr;
    m_manager->selectDevice(listedDevice("builtin"));
    ASSERT_TRUE(m_prompt);
    m_lidClosed = false;
    m_manager->lidStateChanged(false);
    // The late yes must not store anything: the choice stays empty, and the built-in microphone is
    // used only because it is the default again with the lid open.
    m_prompt(true);
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
    EXPECT_EQ(m_manager->defaultAudioInputDevice()->uniqueID, "builtin");
}

TEST_F(AudioDeviceManagerTest, OtherMediaArePausedForTheDictationAndOnlyThenResumed)
{
    start({kBuiltIn}, 1);
    // Playing: paused at the start, resumed at the end.
    m_adapter.outcomes.push_back({0, "{\"playing\":true}", {}});
    auto token = m_manager->beginPlaybackSuppression(PlaybackSuppression::pause);
    ASSERT_TRUE(token);
    // The commands run asynchronously, so the test waits for their number before comparing them.
    // The first asks whether something is playing, and the second pauses it because the scripted
    // answer was yes.
    ASSERT_TRUE(test::waitUntil([&] { return m_adapter.runs.size() == 2; }));
    EXPECT_EQ(m_adapter.runs, (QStringList{"get", "send 1"}));
    token->onRestore();
    ASSERT_TRUE(test::waitUntil([&] { return m_adapter.runs.size() == 3; }));
    EXPECT_EQ(m_adapter.runs.last(), "send 0");

    // Nothing playing: nothing is paused, so nothing is resumed.
    m_adapter.runs.clear();
    m_adapter.outcomes.push_back({0, "{\"playing\":false}", {}});
    token = m_manager->beginPlaybackSuppression(PlaybackSuppression::pause);
    ASSERT_TRUE(test::waitUntil([&] { return m_adapter.runs.size() == 1; }));
    token->onRestore();
    // An unwanted resume would also arrive late, so the event loop gets a moment to deliver one
    // before the commands are compared.
    test::spinFor(20);
    EXPECT_EQ(m_adapter.runs, QStringList{"get"});

    // Nothing is touched to keep playing or while a meeting records.
    m_adapter.runs.clear();
    // No token means there is nothing to restore, and the media adapter is not even asked what is
    // playing.
    EXPECT_EQ(m_manager->beginPlaybackSuppression(PlaybackSuppression::keepPlaying), nullptr);
    m_meeting = true;
    EXPECT_EQ(m_manager->beginPlaybackSuppression(PlaybackSuppression::pause), nullptr);
    test::spinFor(10);
    EXPECT_TRUE(m_adapter.runs.isEmpty());
}

TEST_F(AudioDeviceManagerTest, LidSourceGivenAfterConstructionDecides)
{
    start({kBuiltIn, kHeadset}, 1);
    bool asked = false;
    std::function<void(bool)> answer;
    // The fixture's own lid source still reports an open lid, so the question can only be asked if
    // the new source has replaced it.
    m_manager->setLidSource([] { return true; },
                            [&](const VLAudioDevice& device, std::function<void(bool)> reply) {
                                EXPECT_EQ(device.uniqueID, "builtin");
                                asked = true;
                                answer = std::move(reply);
                            });
    m_manager->selectDevice(listedDevice("builtin"));
    ASSERT_TRUE(asked);
    answer(false); // "Choose Another"
    EXPECT_EQ(m_manager->selectedDeviceID(), "");
}

TEST_F(AudioDeviceManagerTest, OutputLoweredForTheDictationAndLiftedOnceForAMeeting)
{
    // A channel volume of 32768 reads back as 0.5, which is the level expected after each
    // restoration below; lowering takes it to 0.15.
    m_output.put(OutputDeviceState{"speakers", {32768, 32768}, false, false, 48000});
    start({kBuiltIn}, 1);
    test::LogCapture log;
    auto token = m_manager->beginPlaybackSuppression(PlaybackSuppression::duck);
    ASSERT_TRUE(token);
    // Fades do not finish within the call that starts them, so each volume check in this test
    // comes after such a wait.
    m_manager->waitForPlaybackFades();
    EXPECT_NEAR(m_output.state("speakers").volume(), 0.15, 1e-4);

    m_manager->liftPlaybackSuppressionForMeeting();
    m_manager->waitForPlaybackFades();
    EXPECT_TRUE(token->isRestored);
    EXPECT_NEAR(m_output.state("speakers").volume(), 0.5, 1e-4);
    EXPECT_EQ(log->count("[PlaybackSuppression] lifted for a meeting that started mid-dictation"), 1);
    // With the history emptied, any write by the second lift would show up, even one that set the
    // same volume again.
    m_output.clearHistory();
    m_manager->liftPlaybackSuppressionForMeeting();
    m_manager->waitForPlaybackFades();
    EXPECT_TRUE(m_output.history().empty()) << "a token is restored at most once";

    // Filtering other programs is not available: the output is lowered instead.
    token = m_manager->beginPlaybackSuppression(PlaybackSuppression::muffle);
    m_manager->waitForPlaybackFades();
    EXPECT_NEAR(m_output.state("speakers").volume(), 0.15, 1e-4);
    EXPECT_EQ(log->count("lowering the device volume instead"), 1);
    token->onRestore();
    m_manager->waitForPlaybackFades();
    EXPECT_NEAR(m_output.state("speakers").volume(), 0.5, 1e-4);

    m_meeting = true;
    m_output.clearHistory();
    // During a meeting the request is refused outright: there is no token, no volume is written
    // and the log gives the reason.
    EXPECT_EQ(m_manager->beginPlaybackSuppression(PlaybackSuppression::mute), nullptr);
    m_manager->waitForPlaybackFades();
    EXPECT_TRUE(m_output.history().empty());
    EXPECT_EQ(log->count("[PlaybackSuppression] skipped mute while a meeting is recording"), 1);
}

TEST_F(AudioDeviceManagerTest, MuffleRunsTheProcessorAndFallsBackToLoweringWhenItCannot)
{
    // lowered tells whether the output volume drops in place of the processor running, and demoted
    // whether the manager reports through demoteMuffle. Another running instance only lowers the
    // volume; a denied permission does both.
    struct Case {
        std::function<void(test::ScriptedMuffleBackend&, PermissionStatus&)> arrange;
        bool lowered;
        bool demoted;
    };
    const Case cases[] = {
        {[](test::ScriptedMuffleBackend&, PermissionStatus&) {}, false, false},
        {[](test::ScriptedMuffleBackend& server, PermissionStatus&) { server.otherInstance = true; }, true, false},
        {[](test::ScriptedMuffleBackend&, PermissionStatus& permission) { permission = PermissionStatus::denied; },
         true, true},
    };
    m_output.put(OutputDeviceState{"speakers", {32768, 32768}, false, false, 48000});
    for (const Case& c : cases) {
        // Numbers the cases in failure messages: 0 for neither, 2 for lowered only, 3 for lowered
        // and demoted.
        SCOPED_TRACE(c.lowered * 2 + c.demoted);
        test::SteppedQueue queue;
        test::ScriptedMuffleBackend server;
        PermissionStatus permission = PermissionStatus::granted;
        c.arrange(server, permission);
        // Declared after the queue, backend and permission it refers to, so it is destroyed before
        // them at the end of the pass.
        SystemAudioProcessor processor(
            {&server, &queue, &test::fakeUptime, [&permission] { return permission; }, nullptr, nullptr});
        int demotions = 0;
        m_list.setDevices({kBuiltIn}, 1);
        AudioDeviceManager::Dependencies deps;
        deps.devices = &m_list;
        deps.defaults = &m_defaults;
        deps.notifications = &m_bus;
        deps.outputVolume = &m_output;
        deps.fadeSleep = [](double) {};
        deps.fadeSchedule = [](double, std::function<void()>) {};
        deps.muffle = [&processor] { return &processor; };
        deps.demoteMuffle = [&demotions] { ++demotions; };
        m_manager.reset();
        m_manager = std::make_unique<AudioDeviceManager>(deps);

        auto token = m_manager->beginPlaybackSuppression(PlaybackSuppression::muffle);
        ASSERT_TRUE(token);
        // The processor's work waits in a stepped queue and runs only when the test advances it;
        // an advance of zero runs what is due now.
        queue.advance(0);
        test::spinFor(20); // the failure comes back on the main thread
        m_manager->waitForPlaybackFades();
        EXPECT_NEAR(m_output.state("speakers").volume(), c.lowered ? 0.15 : 0.5, 1e-4);
        EXPECT_EQ(demotions, c.demoted ? 1 : 0);
        // Exactly one of the two takes effect: the processor runs when the volume was left at 0.5,
        // and does not when it was lowered.
        EXPECT_EQ(processor.state() == SystemAudioProcessor::State::running, !c.lowered);

        token->onRestore();
        queue.advance(0);
        m_manager->waitForPlaybackFades();
        // Holds in all three cases: the volume is either brought back from 0.15 or was never moved
        // from 0.5.
        EXPECT_NEAR(m_output.state("speakers").volume(), 0.5, 1e-4);
        EXPECT_EQ(processor.signalPath().targetGain(), 1) << "released";
        // The manager's muffle callback refers to this pass's processor, so the manager has to go
        // before that local object does.
        m_manager.reset();
    }
}

// The rows pin down how rules take precedence. A unique ID of "2024" decides whatever the name
// says, while "x2024" matches no rule and gets the same symbol as "Anything". The "Studio" name
// also contains the word that yields "display" in a later row, yet the speaker symbol wins, so its
// rule is tried earlier.
TEST(AudioDeviceSymbolTest, FirstMatchingRuleWins)
{
    struct Case {
        const char* name;
        const char* uid;
        const char* symbol;
    };
    for (const Case& c :
         {Case{"Renamed buds", "2024", "airpodspro"}, Case{"Renamed buds", "x2024", "beats.headphones"},
          Case{"MacBook Pro Microphone", "", "macbook.gen2"}, Case{"Studio Dell monitor", "", "hifispeaker.fill"},
          Case{"Logitech G headset", "", "headphones"}, Case{"Logitech webcam", "", "beats.headphones"},
          Case{"Dell screen", "", "display"}, Case{"Anything", "", "beats.headphones"}}) {
        EXPECT_EQ(audioDeviceSymbolName(QString::fromLatin1(c.name), QString::fromLatin1(c.uid)),
                  QString::fromLatin1(c.symbol))
            << c.name;
    }
}

} // namespace
} // namespace velm
