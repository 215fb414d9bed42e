#include "SoundServerReplayCheck.h"

#include "platform/AudioPlayback.h"
#include "platform/OutputVolume.h"
#include "platform/PlaybackStreamTap.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace velm {

namespace {

constexpr double kReplayFallbackRate = 48000;
constexpr double kCaptureSeconds = 2.9;
// A recording of one program's stream hears only what the server mixes after
// it joined, and a sound server mixes up to 2 s ahead of the loudspeaker
// when no program asked it for less:
// the first samples come once that is used up.
constexpr int kFirstSamplesWaitMs = 2500;

void cannotListen(const QString& reason)
{
    logMessage(QStringLiteral("[SystemAudio] could not listen to the tap mixer: ") + reason);
}

/// The router's streams mixed down into one buffer of fixed size.
struct Capture {
    std::mutex mutex;
    std::vector<float> samples;
    std::map<uint32_t, std::size_t> written;

    void add(uint32_t stream, const float* data, std::size_t count)
    {
        std::lock_guard lock(mutex);
        std::size_t& position = written[stream];
        const std::size_t room = samples.size() - std::min(position, samples.size());
        const std::size_t taken = std::min(count, room);
        for (std::size_t i = 0; i < taken; ++i)
            samples[position + i] += data[i];
        position += taken;
    }
    std::size_t length()
    {
        std::lock_guard lock(mutex);
        std::size_t longest = 0;
        for (const auto& entry : written)
            longest = std::max(longest, entry.second);
        return longest;
    }
};

} // namespace

SoundServerReplayCheck::SoundServerReplayCheck(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)),
      m_worker(std::make_unique<SerialExecutor>(QStringLiteral("tap mixer replay check")))
{
}

SoundServerReplayCheck::~SoundServerReplayCheck() = default;

void SoundServerReplayCheck::listen(std::vector<int32_t> processIDs, Completion completion)
{
    m_worker->post([this, processIDs = std::move(processIDs), completion = std::move(completion)] {
        Verdict verdict = checkOnce(processIDs);
        if (verdict == true)
            verdict = checkOnce(processIDs); // heard once: make sure it was not chance
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [completion, verdict, processIDs] { completion(verdict, processIDs); },
            Qt::QueuedConnection);
    });
}

TapMixerReplayCheck::Verdict SoundServerReplayCheck::checkOnce(const std::vector<int32_t>& processIDs)
{
    if (processIDs.empty()) {
        cannotListen(QStringLiteral("no audio process"));
        return std::nullopt;
    }
    auto capture = std::make_shared<Capture>();
    std::unique_ptr<PlaybackStreamTap> tap = m_dependencies.makeTap();
    PlaybackStreamTap::Handlers handlers;
    handlers.include = [processIDs](const AudioClientStream& stream) {
        return stream.processID &&
               std::find(processIDs.begin(), processIDs.end(), int32_t(*stream.processID)) != processIDs.end();
    };
    handlers.onSamples = [capture](uint32_t stream, const float* samples, std::size_t count, double) {
        capture->add(stream, samples, count);
    };
    {
        // The buffer exists before the first samples can arrive.
        std::lock_guard lock(capture->mutex);
        capture->samples.assign(std::size_t(kCaptureSeconds * 192000), 0.0f);
    }
    const PlaybackStreamTap::Opened opened = tap->open(handlers);
    if (!opened.failure.isEmpty() || opened.sampleRate <= 0) {
        cannotListen(opened.failure.isEmpty() ? QStringLiteral("no rate") : QStringLiteral("no tap"));
        tap->close();
        return std::nullopt;
    }
    const double tapRate = opened.sampleRate;
    // The router's streams take a moment to reach us, and the server's mix
    // ahead a moment more: the tone waits for them, so the listening time
    // holds the quiet stretch before the tone.
    for (int waited = 0; waited < kFirstSamplesWaitMs && capture->length() == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const auto output = m_dependencies.outputs ? m_dependencies.outputs->defaultOutput() : std::nullopt;
    const double outputRate = output && output->sampleRate > 0 ? output->sampleRate : kReplayFallbackRate;
    const double frequency = toneFrequency(outputRate, tapRate);
    std::vector<float> tone(std::size_t(m_dependencies.listenSeconds * outputRate) * 2);
    for (std::size_t frame = 0; frame < tone.size() / 2; ++frame)
        tone[2 * frame] = tone[2 * frame + 1] = toneSample(std::int64_t(frame), outputRate, frequency);
    std::unique_ptr<AudioPlayback> player = m_dependencies.makePlayer();
    if (!player->load(std::move(tone), {outputRate, 2}) || !player->play()) {
        cannotListen(QStringLiteral("tone did not start: the output refused it"));
        tap->close();
        return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(m_dependencies.listenSeconds));
    player->pause();
    tap->close();

    const std::size_t length = std::min(capture->length(), std::size_t(kCaptureSeconds * tapRate));
    const Verdict verdict = analyse(std::span<const float>(capture->samples.data(), length), tapRate, frequency);
    if (!verdict)
        cannotListen(QStringLiteral("music too loud at the tone's pitch, or nothing heard"));
    return verdict;
}

} // namespace velm
