#pragma once

// A scripted call through the meeting capture pipeline, timed as the sound
// server times it; shared by the capture tests and the capture timing bench.
#include "meeting/MeetingCapturePipeline.h"
#include "util/UtcZone.h"

#include "EchoFixture.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

namespace velm::test {

inline const RecordingSession* const kSession = reinterpret_cast<const RecordingSession*>(0x1000);
inline const RecordingSession* const kOtherSession = reinterpret_cast<const RecordingSession*>(0x2000);

/// Collects every mix the pipeline hands on, with its timeline range.
struct MixRecorder {
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<std::pair<qint64, qint64>> ranges;

    MeetingCapturePipeline::MixHandler handler()
    {
        return [this](const std::vector<float>& mix, qint64 from, qint64 to) {
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), mix.begin(), mix.end());
            ranges.emplace_back(from, to);
        };
    }
};

// A call on a laptop without headphones, as the sound server times it: both
// streams stamped with when their samples were captured (the system audio
// with when it left the loudspeaker), the microphone's buffers arriving 10 ms
// after their last sample and the system audio's 65 ms after (the tap's
// hold, the resampler, the fragments), each stamp a little off.
struct TimedCall {
    static constexpr double kStart = 5000.0; ///< capture clock at the call's first sample
    std::vector<float> microphone;
    std::vector<float> system;
    double systemRate = 16000; ///< the system audio device's true rate, on the capture clock
    double jitterSeconds = 0.0005;

    struct Result {
        std::vector<float> microphone; ///< cleaned when there is a canceller
        std::vector<float> system;
        MeetingCapturePipeline::Snapshot snapshot;
    };

    Result run(MeetingCapturePipeline::CancellerFactory factory = {}) const
    {
        double scriptedNow = kStart;
        MeetingCapturePipeline pipeline(std::move(factory), [&scriptedNow] { return scriptedNow; });
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, utcZone());
        MixRecorder mixes;
        Result result;
        std::mutex mutex;
        pipeline.begin(kSession, start, {true, false}, mixes.handler());
        pipeline.setSourcesHandler([&](const std::vector<float>& microphone, const std::vector<float>& system, qint64,
                                       qint64) {
            std::lock_guard lock(mutex);
            result.microphone.insert(result.microphone.end(), microphone.begin(), microphone.end());
            result.system.insert(result.system.end(), system.begin(), system.end());
        });
        const int token = pipeline.renewSystemSubscription();
        std::mt19937 random(3);
        std::uniform_real_distribution<double> jitter(-jitterSeconds, jitterSeconds);
        std::size_t micAt = 0;
        std::size_t systemAt = 0;
        std::size_t sinceFlush = 0;
        const auto arrival = [](std::size_t end, double rate, double latency) { return kStart + double(end) / rate + latency; };
        while (micAt < microphone.size() || systemAt < system.size()) {
            const std::size_t micEnd = std::min(micAt + 320, microphone.size());
            const std::size_t systemEnd = std::min(systemAt + 441, system.size());
            const double micArrives = micAt < microphone.size() ? arrival(micEnd, 16000, 0.010) : 1e300;
            const double systemArrives = systemAt < system.size() ? arrival(systemEnd, systemRate, 0.065) : 1e300;
            if (micArrives <= systemArrives) {
                scriptedNow = micArrives;
                pipeline.admitMicrophone(kSession,
                                         std::vector<float>(microphone.begin() + std::ptrdiff_t(micAt),
                                                            microphone.begin() + std::ptrdiff_t(micEnd)),
                                         start.addMSecs(qint64((micArrives - kStart) * 1000)),
                                         kStart + double(micAt) / 16000 + jitter(random));
                sinceFlush += micEnd - micAt;
                micAt = micEnd;
            } else {
                scriptedNow = systemArrives;
                pipeline.admitSystem(kSession, token,
                                     std::vector<float>(system.begin() + std::ptrdiff_t(systemAt),
                                                        system.begin() + std::ptrdiff_t(systemEnd)),
                                     start.addMSecs(qint64((systemArrives - kStart) * 1000)),
                                     kStart + double(systemAt) / systemRate + jitter(random));
                systemAt = systemEnd;
            }
            if (sinceFlush >= 16000) {
                pipeline.flushSoon();
                sinceFlush = 0;
            }
        }
        result.snapshot = pipeline.snapshot();
        pipeline.drain(false);
        return result;
    }
};

/// The lag (samples) at which `output` best matches `truth` around `at`: positive when the output is later.
inline long lagAround(const std::vector<float>& output, const std::vector<float>& truth, std::size_t at, long range)
{
    constexpr std::size_t kWindow = 16000;
    double best = -1;
    long bestLag = 0;
    for (long lag = -range; lag <= range; ++lag) {
        double sum = 0;
        for (std::size_t i = at; i < at + kWindow && i < truth.size(); ++i) {
            const long j = long(i) + lag;
            if (j >= 0 && std::size_t(j) < output.size())
                sum += double(output[std::size_t(j)]) * truth[i];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

/// The microphone of the call: the local voice, and the remote voice from the
/// loudspeaker after `delayMs` with two reflections, band-limited and 12 dB
/// down, over a -70 dBFS noise floor.
inline std::vector<float> microphoneOfCall(const velmoecho::fixture::Scenario& scenario, int delayMs)
{
    const std::size_t direct = std::size_t(delayMs) * 16;
    std::vector<double> path(direct + 19 * 16 + 3, 0.0);
    for (const auto& [at, gain] : {std::pair{direct, 1.0}, std::pair{direct + 7 * 16, 0.5}, std::pair{direct + 19 * 16, -0.3}})
        for (std::size_t k = 0; k < 3; ++k)
            path[at + k] += gain * (k == 1 ? 0.5 : 0.25); // a gentle low-pass
    double energy = 0;
    for (const double tap : path)
        energy += tap * tap;
    const double scale = std::sqrt(std::pow(10.0, -12.0 / 10.0) / energy);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.0003f);
    std::vector<float> microphone(scenario.render.size(), 0.0f);
    for (std::size_t i = 0; i < microphone.size(); ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < path.size() && k <= i; ++k)
            sum += path[k] * scale * scenario.render[i - k];
        microphone[i] = float(sum) + scenario.nearEnd[i] + noise(random);
    }
    return microphone;
}

inline double power(const std::vector<float>& samples, std::size_t from, std::size_t to, const std::vector<float>* minus = nullptr)
{
    double sum = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        const double value = samples[i] - (minus ? (*minus)[i] : 0.0f);
        sum += value * value;
    }
    return sum / double(std::max<std::size_t>(1, to - from));
}

} // namespace velm::test
