/*
 * Loads the audio processing module at run time and drives it through its factory functions: voice
 * decisions on silence and on a computed vowel, echo removal on seeded noise, and the outcome when
 * the module file is absent. All signals are generated here, so no recordings are needed. The
 * search paths are shared by the whole process, so the test that redirects them does it inside a
 * scope and then checks that the default places work again.
 */
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include "audio/AudioProcessingInterface.h"
#include "audio/AudioProcessingModule.h"

#include <QFile>
#include <QFileInfo>

#include <velmoecho/EchoCanceller.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace velm;

namespace {

constexpr int kRate = 16000;
// 16000 / 100 = 160 samples, or 10 ms. The detector receives only a pointer, so callers must make
// sure a whole frame lies behind it.
constexpr std::size_t kFrame = kRate / 100;

/// Points the loader somewhere else for one test, and back afterwards.
class SearchPathsOverride {
public:
    explicit SearchPathsOverride(const QStringList& paths) { AudioProcessingModule::setSearchPaths(paths); }
    // An empty list brings back the default places. It does not restore an earlier override, so
    // these objects must not be nested. Being a destructor, it also runs when a fatal assertion
    // leaves the test early.
    ~SearchPathsOverride() { AudioProcessingModule::setSearchPaths({}); }
};

bool mapped(const QString& fileName)
{
    // Linux lists every file mapped into the process here. The slash ties the match to the start
    // of a file name, so a longer name that merely ends the same way does not count.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromLatin1(maps.readAll()).contains(QLatin1Char('/') + fileName);
}

/// A voiced vowel: harmonics of 140 Hz under two formants, its level
/// moving at a syllable's pace.
std::vector<float> vowel(double seconds)
{
    std::vector<float> samples(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        double value = 0;
        // The last harmonic is the 24th, at 3360 Hz, well below half the sample rate, so nothing
        // aliases.
        for (int harmonic = 1; harmonic * 140 < 3500; ++harmonic) {
            const double frequency = harmonic * 140.0;
            // Two bell curves around 700 and 1200 Hz weight the harmonics, and 0.05 keeps the rest
            // faintly present. The fifth harmonic, at 700 Hz, gets 1 + 0.04 + 0.05, about 1.09.
            const double formants = std::exp(-std::pow((frequency - 700) / 250, 2)) +
                                    0.6 * std::exp(-std::pow((frequency - 1200) / 300, 2)) + 0.05;
            value += formants * std::sin(2 * std::numbers::pi * frequency * t);
        }
        // Swings between 0.2 and 1.0 four times a second.
        const double syllable = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t);
        samples[i] = float(0.08 * syllable * value);
    }
    return samples;
}

// Covers from up to but not including to; the caller keeps to within the vector.
double energy(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

} // namespace

TEST(AudioProcessingModule, FoundInTheBuildTreeItDecidesVoiceAndRemovesEcho)
{
    const QStringList paths = AudioProcessingModule::searchPaths();
    ASSERT_GE(paths.size(), 2);
    EXPECT_TRUE(paths.first().endsWith(QLatin1Char('/') + AudioProcessingModule::fileName()));
    ASSERT_NE(AudioProcessingModule::processing(), nullptr);
    EXPECT_TRUE(mapped(AudioProcessingModule::fileName())) << "loaded as a module, not linked in";

    // Voice decisions frame by frame through the module: none in silence,
    // most frames of a voiced vowel.
    auto detector = AudioProcessingModule::createVoiceFrameDetector(kRate);
    ASSERT_TRUE(detector);
    const std::vector<float> silence(kRate, 0.0f);
    const std::vector<float> voiced = vowel(2.0);
    int silentVoice = 0;
    for (std::size_t at = 0; at + kFrame <= silence.size(); at += kFrame) {
        // Starts as the wrong answer, so a detector that never writes its result fails. The vowel
        // loop starts from false for the same reason.
        bool voice = true;
        ASSERT_TRUE(detector->detect(silence.data() + at, voice));
        silentVoice += voice ? 1 : 0;
    }
    EXPECT_EQ(silentVoice, 0);
    int voicedFrames = 0;
    const int frames = int(voiced.size() / kFrame);
    for (int f = 0; f < frames; ++f) {
        bool voice = false;
        ASSERT_TRUE(detector->detect(voiced.data() + std::size_t(f) * kFrame, voice));
        voicedFrames += voice ? 1 : 0;
    }
    // Two seconds make 200 frames, so at least 101 must be voiced; the syllable's quiet dips get
    // the leeway.
    EXPECT_GT(voicedFrames, frames / 2);

    // The echo canceller inside the module takes a delayed, quieter copy of
    // noise played out of a capture of a quiet room.
    auto canceller = AudioProcessingModule::createEchoCanceller(kRate, 0);
    ASSERT_TRUE(canceller);
    EXPECT_EQ(canceller->frameSize(), kFrame);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    const std::size_t total = 12 * kRate;
    // 640 samples, which is 40 ms.
    const std::size_t delay = 40 * kRate / 1000;
    std::vector<float> render(total);
    for (float& sample : render)
        sample = noise(random);
    std::normal_distribution<float> room(0.0f, 0.0005f);
    std::vector<float> capture(total);
    // The echo has half the level of the render signal, and the room noise a fiftieth of the
    // echo's.
    for (std::size_t i = 0; i < total; ++i)
        capture[i] = (i >= delay ? 0.5f * render[i - delay] : 0.0f) + room(random);
    std::vector<float> output;
    // 192000 samples divide into exactly 300 blocks of 640, so the last block does not run past
    // the end.
    for (std::size_t at = 0; at < total; at += 4 * kFrame) {
        const std::vector<float> cleaned =
            canceller->process({render.data() + at, 4 * kFrame}, {capture.data() + at, 4 * kFrame});
        output.insert(output.end(), cleaned.begin(), cleaned.end());
    }
    ASSERT_EQ(output.size(), total);
    // Only the last two seconds are measured, which leaves the canceller ten seconds to adapt.
    const std::size_t lastSeconds = total - 2 * kRate;
    // The floor avoids a division by zero if the output is pure silence. 20 dB means a hundredth
    // of the energy is left.
    const double reductionDb =
        10 * std::log10(energy(capture, lastSeconds, total) / std::max(energy(output, lastSeconds, total), 1e-20));
    // webrtc's engine takes it 44 dB down here, speexdsp's 26.
    EXPECT_GE(reductionDb, 20.0);
}

TEST(AudioProcessingModule, AMissingModuleMakesNothingAndIsLoggedOnce)
{
    test::TempDir dir;
    const QString missing = dir.path() + QLatin1Char('/') + AudioProcessingModule::fileName();
    test::LogCapture log;
    {
        // The folder is empty, so the right file name leads nowhere. Four calls follow, and only
        // the first failure may be logged.
        SearchPathsOverride override({missing});
        EXPECT_EQ(AudioProcessingModule::processing(), nullptr);
        EXPECT_FALSE(AudioProcessingModule::createVoiceFrameDetector(kRate));
        EXPECT_FALSE(AudioProcessingModule::createEchoCanceller(kRate, 0));
        EXPECT_FALSE(AudioProcessingModule::createVoiceFrameDetector(kRate));
        EXPECT_EQ(log->count(QStringLiteral("audio processing module could not be loaded")), 1)
            << [&] { return log.lines().join(QLatin1Char('\n')).toStdString(); }();
        EXPECT_EQ(log->count(missing), 1);
    }
    // The default places find it again.
    EXPECT_TRUE(AudioProcessingModule::createVoiceFrameDetector(kRate));
}
