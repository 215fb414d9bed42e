// Which playback behaviour is in effect for the muffle processor, and what a
// denied capture permission does to the stored choice.
#include "audio/MuffleSelection.h"
#include "audio/SystemAudioPermission.h"
#include "audio/TapMixerWatch.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Remembers whether it was started, so the selection sees the effect of its own calls, and logs
// them in order. awaitingHearing changes only when a test sets it.
class RecordingWatch final : public TapMixerWatch {
public:
    bool isWatching() const override { return watching; }
    bool isAwaitingHearing() const override { return awaitingHearing; }
    bool isListening() const override { return false; }
    void startWatching() override
    {
        watching = true;
        calls << QStringLiteral("start");
    }
    void stopWatching() override
    {
        watching = false;
        calls << QStringLiteral("stop");
    }
    void refresh() override { calls << QStringLiteral("refresh"); }
    bool watching = false;
    bool awaitingHearing = false;
    QStringList calls;
};

// Each member is built from those above it, so their order must stay. selection comes last because
// it points at the others and its callbacks write to processor. Memory-backed defaults and a
// temporary folder keep the tests away from the user's own settings.
struct MuffleSelectionTest : ::testing::Test {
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
    ScriptedSystemAudioPermissionProvider provider;
    SystemAudioPermission permission{provider};
    RecordingWatch watch;
    // Takes the place of the real processor: the two callbacks append "select" or "deselect".
    QStringList processor;
    MuffleSelection selection{{&modes, &defaults, &notifications, &permission, &watch,
                               [this] { processor << QStringLiteral("select"); },
                               [this] { processor << QStringLiteral("deselect"); }}};

    // An empty behavior means that the mode has no choice of its own and the global one decides.
    // The table test calls this repeatedly with the same key, and adding the mode has to succeed
    // each time.
    void useModeWith(std::optional<PlaybackSuppression> behavior)
    {
        Mode mode = Mode::builtInDefault();
        mode.key = QStringLiteral("writing");
        mode.name = mode.key;
        mode.playbackBehavior = behavior;
        ASSERT_TRUE(modes.addMode(mode));
        modes.setActiveModeKey(mode.key);
    }
    void setGlobal(const QString& raw) { modes.setDefaultPlaybackBehaviorRaw(raw); }
    std::optional<PlaybackSuppression> activeModeBehavior() { return modes.activeMode().playbackBehavior; }
    /// Lets the queued evaluation run, however slowly the machine turns.
    void settle()
    {
        // Handling one event may queue another, so a single pass might not reach the evaluation.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        test::spinFor(20);
    }
};

TEST_F(MuffleSelectionTest, TheActiveModesOwnChoiceWinsOverTheGlobalOne)
{
    struct Case {
        std::optional<PlaybackSuppression> mode;
        QString global;
        bool selected;
    };
    // The third row shows that an unrecognised global value does not count as muffle. In the last
    // two the mode and the global choice disagree, and the mode decides both ways.
    const Case cases[] = {
        {std::nullopt, "muffle", true},
        {std::nullopt, "duck", false},
        {std::nullopt, "something else", false},
        {PlaybackSuppression::muffle, "duck", true},
        {PlaybackSuppression::pause, "muffle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global.toStdString());
        useModeWith(c.mode);
        setGlobal(c.global);
        EXPECT_EQ(selection.isMuffleSelected(), c.selected);
    }
}

TEST_F(MuffleSelectionTest, ADeniedPermissionDemotesSilentlyAtLaunchAndOpensSettingsWhenChosenLater)
{
    provider.status = PermissionStatus::denied;
    useModeWith(std::nullopt);
    setGlobal("muffle");
    // Muffle was stored before watching began, so this counts as a choice left from an earlier
    // run, not a fresh one.
    selection.startWatching();
    EXPECT_TRUE(test::waitUntil([&] { return modes.defaultPlaybackBehaviorRaw() == "duck"; }, 5000));
    // Gives a late opening of the settings the chance to show up before zero is expected.
    settle();
    EXPECT_EQ(provider.settingsOpened, 0) << "nothing opens at launch";
    EXPECT_FALSE(processor.contains("select"));

    setGlobal("muffle"); // the user picks it again
    // This time the choice changes from duck to muffle while being watched, which is what opens
    // the settings. The stored value still falls back to duck.
    EXPECT_TRUE(test::waitUntil([&] { return provider.settingsOpened == 1; }, 5000));
    EXPECT_EQ(modes.defaultPlaybackBehaviorRaw(), "duck");
    EXPECT_FALSE(processor.contains("select"));
}

TEST_F(MuffleSelectionTest, DemotionChangesBothTheGlobalChoiceAndTheActiveMode)
{
    useModeWith(PlaybackSuppression::muffle);
    setGlobal("muffle");
    selection.demoteMuffleToLower();
    EXPECT_EQ(modes.defaultPlaybackBehaviorRaw(), "duck");
    EXPECT_EQ(activeModeBehavior(), PlaybackSuppression::duck);
    // Reading the modes again would bring muffle back if the change had been made in memory only.
    modes.reloadModes();
    EXPECT_EQ(activeModeBehavior(), PlaybackSuppression::duck) << "saved, not only cached";
}

TEST_F(MuffleSelectionTest, SelectingAndLeavingMuffleStartsAndStopsTheWatchAndTheProcessor)
{
    provider.status = PermissionStatus::granted;
    useModeWith(std::nullopt);
    setGlobal("duck");
    selection.startWatching();
    settle();
    // The first evaluation reports even an unselected muffle, exactly once. The watch was not
    // running, so it is not told to stop.
    EXPECT_EQ(processor, QStringList{"deselect"});
    EXPECT_TRUE(watch.calls.isEmpty());

    setGlobal("muffle");
    settle();
    EXPECT_EQ(processor.last(), "select");
    EXPECT_EQ(watch.calls, QStringList{"start"});

    watch.awaitingHearing = true;
    // The choice itself has not changed; the notification alone triggers a new evaluation. As the
    // watch is already running, it gets a refresh and no second start.
    notifications.post(QString(notifications::modesUpdated));
    settle();
    EXPECT_EQ(watch.calls.last(), "refresh") << "a watch waiting to hear listens again";

    // Any value other than muffle leaves it, not only duck.
    setGlobal("mute");
    settle();
    EXPECT_EQ(processor.last(), "deselect");
    EXPECT_EQ(watch.calls.last(), "stop");
}

TEST_F(MuffleSelectionTest, AnUnknownPermissionIsAskedForOnlyWhenMuffleIsNewlyChosen)
{
    provider.status = PermissionStatus::unknown;
    provider.requestAnswer = true;
    useModeWith(std::nullopt);
    setGlobal("muffle");
    selection.startWatching();
    settle();
    // Muffle was already chosen at launch, so nobody is asked, yet the processor is selected with
    // the permission still unknown.
    EXPECT_EQ(provider.requests, 0) << "not at launch";
    EXPECT_EQ(processor.last(), "select");

    setGlobal("duck");
    settle();
    // Set again so that the second choice starts from an unknown permission, whatever the steps
    // before did to it.
    provider.status = PermissionStatus::unknown;
    setGlobal("muffle");
    settle();
    // Going from duck to muffle is a new choice and leads to a single request. The scripted answer
    // is yes, so muffle stays selected.
    EXPECT_EQ(provider.requests, 1);
    EXPECT_EQ(processor.last(), "select");
}

} // namespace
} // namespace velm
