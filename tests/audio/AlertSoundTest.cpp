// The warning alert: the generated sound, decoded for real and played by a
// scripted player through the sound-effect player.
#include "audio/AlertSound.h"
#include "audio/AudioPlayerEngine.h"

#include "platform/fake/ScriptedAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace velm {
namespace {

/// A scripted player that counts its plays where the test can read them.
class CountedPlayback final : public AudioPlayback {
public:
    explicit CountedPlayback(std::atomic<int>& plays) : m_plays(plays) {}
    bool load(std::vector<float> interleaved, Format format) override
    {
        return player.load(std::move(interleaved), format);
    }
    void unload() override { player.unload(); }
    bool isLoaded() const override { return player.isLoaded(); }
    double duration() const override { return player.duration(); }
    double currentTime() const override { return player.currentTime(); }
    void setCurrentTime(double seconds) override { player.setCurrentTime(seconds); }
    bool play() override
    {
        ++m_plays;
        return player.play();
    }
    void pause() override { player.pause(); }
    bool isPlaying() const override { return player.isPlaying(); }
    void setVolume(float volume) override { player.setVolume(volume); }
    float volume() const override { return player.volume(); }

    ScriptedAudioPlayback player;

private:
    std::atomic<int>& m_plays;
};

} // namespace

TEST(AlertSound, TheGeneratedAlertPlaysOnceLoaded)
{
    std::atomic<int> plays{0};
    AudioPlayerEngine engine;
    SoundEffectAlertSound alert(engine, QStringLiteral(VELM_SOUNDS_DIR),
                                [&] { return std::make_unique<CountedPlayback>(plays); });
    ASSERT_TRUE(test::waitUntil(
        [&] {
            alert.play();
            auto flushing = engine.flush();
            test::spinFor(20);
            return plays.load() > 0;
        },
        5000));
    // The alert is short.
    const QFile file(QStringLiteral(VELM_SOUNDS_DIR "/Alert.wav"));
    EXPECT_GT(file.size(), 1000);
    EXPECT_LT(file.size(), 48000); // half a second of 16-bit mono at 48 kHz
}

TEST(AlertSound, AMissingFilePlaysNothing)
{
    std::atomic<int> plays{0};
    AudioPlayerEngine engine;
    test::TempDir empty;
    SoundEffectAlertSound alert(engine, empty.path(), [&] { return std::make_unique<CountedPlayback>(plays); });
    alert.play();
    test::spinFor(100);
    EXPECT_EQ(plays.load(), 0);
}

} // namespace velm
