// Sound effects and the onboarding music, from the sounds made at build time,
// decoded for real and played by scripted players.
#include "audio/SoundEffectManager.h"
#include "audio/MediaCodecModule.h"
#include "audio/MediaDecoder.h"
#include "audio/MusicManager.h"

#include "platform/fake/ScriptedAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>

namespace velm {
namespace {

/// A scripted player that keeps every volume it was given. The engine drives
/// it on its worker; the test reads it after `AudioPlayerEngine::flush`.
class ObservedPlayback final : public AudioPlayback {
public:
    // Copies the samples before they are moved into the scripted player, so both sides hold them.
    // The members set here are read by the tests once the preload is over.
    bool load(std::vector<float> interleaved, Format format) override
    {
        loadedSamples = interleaved;
        loadedRate = format.sampleRate;
        loadedChannels = format.channels;
        return player.load(std::move(interleaved), format);
    }
    // Notes that the 16-bit overload was chosen, then leaves the work to the base class. The
    // comparison of `loadedSamples` in the tests relies on that ending in the float overload
    // above, the only place that fills them.
    bool load(std::vector<std::int16_t> interleaved, Format format) override
    {
        loadedAsPcm16 = true;
        return AudioPlayback::load(std::move(interleaved), format);
    }
    void unload() override { player.unload(); }
    bool isLoaded() const override { return player.isLoaded(); }
    double duration() const override { return player.duration(); }
    double currentTime() const override { return player.currentTime(); }
    void setCurrentTime(double seconds) override { player.setCurrentTime(seconds); }
    bool play() override { return player.play(); }
    void pause() override { player.pause(); }
    bool isPlaying() const override { return player.isPlaying(); }
    void setVolume(float volume) override
    {
        player.setVolume(volume);
        // The lock covers the list alone; the scripted player is set before it is taken. Tests
        // read and clear `volumes` without the lock, so they must flush the engine first.
        std::lock_guard lock(mutex);
        volumes.push_back(volume);
    }
    float volume() const override { return player.volume(); }

    ScriptedAudioPlayback player;
    std::vector<float> loadedSamples;
    double loadedRate = 0;
    std::uint32_t loadedChannels = 0;
    bool loadedAsPcm16 = false;
    mutable std::mutex mutex;
    std::vector<float> volumes;
};

/// Hands out observed players and remembers them in the order they were made.
struct PlayerShelf {
    // The returned function keeps a pointer to this shelf, so the shelf must outlive every engine
    // that may still make players. `loadSucceeds` is copied, so one shelf can serve an engine with
    // working players and then one with refused ones.
    AudioPlayerEngine::PlayerFactory factory(bool loadSucceeds = true)
    {
        return [this, loadSucceeds] {
            auto player = std::make_unique<ObservedPlayback>();
            // Set before the player is handed over, so that its very first load already follows
            // it.
            player->player.loadSucceeds = loadSucceeds;
            std::lock_guard lock(mutex);
            made.push_back(player.get());
            return player;
        };
    }
    std::mutex mutex;
    // Not owning: each pointer is good only while the engine that received the player keeps it.
    // Tests that make a second manager clear the list first, which also lets `playerOf` count from
    // zero again.
    std::vector<ObservedPlayback*> made;
};

class SoundEffectManagerTest : public ::testing::Test {
protected:
    SoundEffectManagerTest() : defaults(std::make_unique<InMemoryDefaultsBackend>())
    {
        // The sounds the build made, in a folder the test may change.
        const QDir built(QStringLiteral(VELM_SOUNDS_DIR));
        // `QFile::copy` never overwrites and reports failure by its return value, hence the check
        // on each file. The tests remove and damage these copies, never the built sounds.
        for (const QString& name : built.entryList({QStringLiteral("*.wav")}, QDir::Files))
            EXPECT_TRUE(QFile::copy(built.filePath(name), sounds.filePath(name)));
    }

    // Waits up to ten seconds for the preload, because `playerOf` counts on the complete list of
    // players. On a timeout the test is marked failed but the manager is still returned. Settings
    // that should apply from the start have to be in `defaults` before this call.
    std::unique_ptr<SoundEffectManager> makeManager(bool loadSucceeds = true)
    {
        auto manager = std::make_unique<SoundEffectManager>(defaults, sounds.path(), shelf.factory(loadSucceeds));
        EXPECT_TRUE(test::waitUntil([&] { return manager->isPreloaded(); }, 10000));
        return manager;
    }
    /// The player of `identifier`: players are made in the load order, for the files present.
    ObservedPlayback* playerOf(const char* identifier) const
    {
        // Counts only identifiers whose file exists. If the second of three files is missing, the
        // third identifier is found at `made[1]`, not `made[2]`. Removing or adding files after
        // the preload would shift this count.
        int index = 0;
        for (const char* name : SoundEffectManager::kSoundIdentifiers) {
            if (!QFile::exists(sounds.filePath(QString::fromLatin1(name) + QStringLiteral(".wav"))))
                continue;
            // Wrapped so that the text is compared; two plain `const char*` would be compared by
            // address.
            if (QLatin1String(name) == QLatin1String(identifier))
                return shelf.made.at(std::size_t(index));
            ++index;
        }
        // Reached for an identifier that is not in the list or whose file is absent.
        return nullptr;
    }
    static void flush(AudioPlayerEngine& engine)
    {
        // Runs the event loop until the worker has caught up. The coroutine returns a `bool` only
        // to give `waitForValue` a value. Its captures live in the temporary lambda, which lasts
        // until this statement ends, so the wait has to finish within it.
        test::waitForValue([&]() -> QCoro::Task<bool> {
            co_await engine.flush();
            co_return true;
        }());
    }
    /// Identifiers whose player has played, in load order.
    QStringList played() const
    {
        // A sound played twice appears once, and the order says nothing about which was played
        // first. Counts start with the player, so a new manager starts with an empty result.
        QStringList names;
        for (const char* name : SoundEffectManager::kSoundIdentifiers) {
            if (auto* player = playerOf(name); player && player->player.plays > 0)
                names << QString::fromLatin1(name);
        }
        return names;
    }

    test::LogCapture log;
    test::TempDir sounds;
    UserDefaults defaults;
    PlayerShelf shelf;
};

TEST_F(SoundEffectManagerTest, ThemeAndSwitchChooseTheSound)
{
    struct Case {
        // An invalid `QVariant`, written `{}` in the table, stands for a key that is not set at
        // all.
        QVariant enabled;
        QVariant theme;
        void (SoundEffectManager::*play)();
        QStringList expected;
    };
    // Unset keys mean sounds on with the simple theme. An unknown theme ("retro") or another
    // letter case ("Classic") also gives the simple sounds. The theme changes only start and stop,
    // while the switch silences notifications too.
    const Case cases[] = {
        {{}, {}, &SoundEffectManager::playStart, {"Start"}},
        {true, "simple", &SoundEffectManager::playStop, {"Stop"}},
        {true, "classic", &SoundEffectManager::playStart, {"StartClassic"}},
        {true, "classic", &SoundEffectManager::playStop, {"StopClassic"}},
        {true, "retro", &SoundEffectManager::playStart, {"Start"}},
        {true, "Classic", &SoundEffectManager::playStop, {"Stop"}},
        {true, "classic", &SoundEffectManager::playNoResult, {"noResult1"}},
        {true, "classic", &SoundEffectManager::playNotification, {"Notification"}},
        {true, "classic", &SoundEffectManager::playErrorNotification, {"NotificationError"}},
        {false, "simple", &SoundEffectManager::playStart, {}},
        {false, "classic", &SoundEffectManager::playNotification, {}},
    };
    for (const Case& c : cases) {
        // The previous round's manager is gone by now and its players with it, so the old pointers
        // must not be looked up again.
        shelf.made.clear();
        defaults.setValue(SoundEffectManager::kEnableSoundEffects, c.enabled);
        defaults.setValue(SoundEffectManager::kSoundEffectTheme, c.theme);
        // Removing the key tests real absence, whatever was stored for the invalid value just
        // above.
        if (!c.enabled.isValid())
            defaults.remove(SoundEffectManager::kEnableSoundEffects);
        if (!c.theme.isValid())
            defaults.remove(SoundEffectManager::kSoundEffectTheme);
        auto manager = makeManager();
        // Taken after the preload, so that only lines logged by the play itself are counted.
        const int linesBefore = log->size();
        (manager.get()->*c.play)();
        // Without this an empty result could just mean that the worker had not got to the play
        // yet.
        flush(manager->audioEngine());
        EXPECT_EQ(played(), c.expected) << c.theme.toString().toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(log->size(), linesBefore) << "a switched-off sound logs nothing";
        }
    }
}

TEST_F(SoundEffectManagerTest, ASoundStillPlayingIsNotRestarted)
{
    auto manager = makeManager();
    ObservedPlayback* start = playerOf("Start");
    ASSERT_NE(start, nullptr);
    manager->playStart();
    flush(manager->audioEngine());
    // Moves the position off zero; otherwise a wrongly rewound sound would look the same as one
    // left alone.
    start->player.advance(0.1);
    manager->playStart();
    flush(manager->audioEngine());
    EXPECT_EQ(start->player.plays, 1);
    EXPECT_DOUBLE_EQ(start->currentTime(), 0.1) << "not rewound while playing";

    start->player.advance(10); // played to its end
    manager->playStart();
    flush(manager->audioEngine());
    EXPECT_EQ(start->player.plays, 2);
    EXPECT_DOUBLE_EQ(start->currentTime(), 0.0) << "rewound for a new play";
}

TEST_F(SoundEffectManagerTest, VolumeReachesPlayingSoundsAtOnceAndLaterPlaysUseTheirOwn)
{
    defaults.setValue(SoundEffectManager::kSoundEffectVolume, 0.8);
    auto manager = makeManager();
    ObservedPlayback* start = playerOf("Start");
    ObservedPlayback* stop = playerOf("Stop");
    manager->playStart();
    flush(manager->audioEngine());
    EXPECT_FLOAT_EQ(start->volume(), 0.8f);

    // Start has not been advanced to its end, so it still counts as playing and must receive the
    // new volume without another play.
    manager->setSoundEffectVolume(0.3);
    flush(manager->audioEngine());
    EXPECT_DOUBLE_EQ(defaults.doubleValue(SoundEffectManager::kSoundEffectVolume), 0.3);
    EXPECT_FLOAT_EQ(start->volume(), 0.3f) << "the playing sound follows the slider";
    EXPECT_TRUE(stop->volumes.empty()) << "a silent player gets its volume when it plays";

    manager->audioEngine().play(QStringLiteral("Stop"), 0.9f);
    flush(manager->audioEngine());
    EXPECT_FLOAT_EQ(stop->volume(), 0.9f);
    // Stop's 0.9 was for that one play: had it become the engine's volume, this sound would get
    // 0.9 instead of 0.3.
    manager->audioEngine().play(QStringLiteral("noResult1"));
    flush(manager->audioEngine());
    EXPECT_FLOAT_EQ(playerOf("noResult1")->volume(), 0.3f) << "no volume given: the engine's";
}

TEST_F(SoundEffectManagerTest, AMissingSoundIsReportedOnceAndOnEveryPlay)
{
    // Has to happen before the manager is made, since the files are looked for during the preload.
    ASSERT_TRUE(QFile::remove(sounds.filePath(QStringLiteral("Stop.wav"))));
    auto manager = makeManager();
    EXPECT_EQ(log->count(QStringLiteral("Failed to find sound file: Stop.wav")), 1);
    EXPECT_EQ(log->levelOf(QStringLiteral("Failed to find sound file")), LogLevel::error);
    manager->playStop();
    manager->playStop();
    manager->playStart();
    flush(manager->audioEngine());
    EXPECT_EQ(log->count(QStringLiteral("Sound with identifier 'Stop' not found")), 2);
    EXPECT_EQ(played(), QStringList{QStringLiteral("Start")}) << "every other sound still works";
}

TEST_F(SoundEffectManagerTest, TheBuiltSoundsLoadWithoutTheMediaCodecModuleAsItWouldDecodeThem)
{
    // The module decodes them the same way, sample for sample.
    const QString start = sounds.filePath(QStringLiteral("Start.wav"));
    // The reference is decoded while the module can still be found by its usual search paths.
    const DecodedAudio throughTheModule = MediaDecoder::decode(start, {});
    ASSERT_FALSE(throughTheModule.samples.empty());

    MediaCodecModule::setSearchPaths({sounds.filePath(QStringLiteral("missing-module.so"))});
    auto manager = makeManager();
    // The paths are static and would carry over into other tests. They are put back as soon as the
    // preload is done, before an `ASSERT` can leave the test early.
    MediaCodecModule::setSearchPaths({});
    EXPECT_EQ(log->count(QStringLiteral("Failed to preload")), 0);
    ASSERT_FALSE(shelf.made.empty());
    for (ObservedPlayback* player : shelf.made) {
        EXPECT_TRUE(player->player.isLoaded());
        EXPECT_TRUE(player->loadedAsPcm16) << "held as the 16-bit samples of its file";
    }
    ObservedPlayback* player = playerOf("Start");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->loadedRate, double(throughTheModule.sampleRate));
    EXPECT_EQ(player->loadedChannels, std::uint32_t(throughTheModule.channels));
    EXPECT_EQ(player->loadedSamples, throughTheModule.samples);
}

TEST_F(SoundEffectManagerTest, SoundsThatCannotBePlayedAreLogged)
{
    // Not audio at all; then players the sound server refuses.
    sounds.write(QStringLiteral("Notification.wav"), QByteArray("RIFF but not really a wave file"));
    {
        // The block ends this manager before its players are dropped from the shelf. The log spans
        // the whole test, so the count is checked before later managers preload the same broken
        // file.
        auto manager = makeManager();
        EXPECT_EQ(log->count(QStringLiteral("Failed to preload Notification: ")), 1);
        manager->playNotification();
        flush(manager->audioEngine());
        EXPECT_EQ(log->count(QStringLiteral("Sound with identifier 'Notification' not found")), 1);
    }
    shelf.made.clear();
    auto refused = makeManager(false);
    EXPECT_EQ(log->count(QStringLiteral("Failed to preload Start: the sound server cannot play it")), 1);

    shelf.made.clear();
    auto manager = makeManager();
    // Changed after the preload, so loading succeeds and only the play is refused.
    playerOf("Start")->player.playSucceeds = false;
    manager->playStart();
    flush(manager->audioEngine());
    EXPECT_EQ(log->count(QStringLiteral("Sound 'Start' failed to play")), 1);
}

TEST_F(SoundEffectManagerTest, ThemesHaveTheirRawValuesAndNames)
{
    EXPECT_EQ(soundEffectThemeRaw(SoundEffectTheme::simple), QStringLiteral("simple"));
    EXPECT_EQ(soundEffectThemeRaw(SoundEffectTheme::classic), QStringLiteral("classic"));
    EXPECT_EQ(soundEffectThemeDisplayName(kSoundEffectThemes[0]), QStringLiteral("Simple"));
    EXPECT_EQ(soundEffectThemeDisplayName(kSoundEffectThemes[1]), QStringLiteral("Classic"));
    EXPECT_FALSE(parseSoundEffectTheme(QStringLiteral("CLASSIC")));
}

TEST_F(SoundEffectManagerTest, MusicFadesInTwentyStepsThenStopsAndResetsItsVolume)
{
    MusicManager music(sounds.path(), shelf.factory());
    ASSERT_TRUE(test::waitUntil([&] { return music.isPreloaded(); }, 10000));
    ASSERT_EQ(shelf.made.size(), 1u);
    ObservedPlayback* loop = shelf.made.front();
    music.audioEngine().setVolume(0.25f);
    music.audioEngine().play(QString::fromLatin1(MusicManager::kLoopIdentifier));
    flush(music.audioEngine());
    ASSERT_TRUE(loop->isPlaying());
    EXPECT_FLOAT_EQ(loop->volume(), 0.25f);

    // Drops the volumes set before and at the start of playing, leaving only those of the fade.
    loop->volumes.clear();
    music.fadeOut(0.4); // a 20 ms step here; 16 s gives 0.8 s steps
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Flushed on each try, so that `isPlaying` is read after the worker has handled what
            // was queued.
            flush(music.audioEngine());
            return !loop->isPlaying();
        },
        5000));
    std::vector<float> expected;
    // The fade starts from 0.5, not from the 0.25 set above: step 1 gives 0.475, step 10 gives
    // 0.25 and step 20 gives 0.
    for (int step = 1; step <= 20; ++step)
        expected.push_back(0.5f * (1.0f - float(step) / 20.0f));
    // Exactly twenty entries also show that the reset to 0.5 never reached the loop's player,
    // which would have been a twenty-first. Checked fatally because the loop below indexes both
    // lists.
    ASSERT_EQ(loop->volumes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(loop->volumes[i], expected[i], 1e-6) << "step " << i + 1;
    EXPECT_FLOAT_EQ(loop->volumes.front(), 0.475f);
    EXPECT_FLOAT_EQ(test::waitForValue(music.audioEngine().volume()), 0.5f) << "ready for the next play";
}

TEST_F(SoundEffectManagerTest, MissingMusicLeavesTheEngineWithoutLoop)
{
    ASSERT_TRUE(QFile::remove(sounds.filePath(QStringLiteral("Loop.wav"))));
    MusicManager music(sounds.path(), shelf.factory());
    // The preload counts as finished even though there was nothing to load, so waiting for it does
    // not hang.
    ASSERT_TRUE(test::waitUntil([&] { return music.isPreloaded(); }, 10000));
    EXPECT_EQ(log->count(QStringLiteral("Failed to find music file: Loop")), 1);
    EXPECT_FLOAT_EQ(test::waitForValue(music.audioEngine().volume()), 0.5f);
    music.audioEngine().play(QStringLiteral("Loop"));
    flush(music.audioEngine());
    EXPECT_EQ(log->count(QStringLiteral("Sound with identifier 'Loop' not found")), 1);
}

} // namespace
} // namespace velm
