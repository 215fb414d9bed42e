#include "meeting/MeetingSpeechGate.h"

#include "audio/SileroVAD.h"
#include "audio/VelmodiarizeError.h"
#include "transcription/WebRtcVoiceFrames.h"

#include <algorithm>

namespace velm {

namespace {

constexpr int kFrameSamples = 160; // the voice decision's 10 ms at 16 kHz
// The network needs a little of the quiet before a word to rise on its first
// sound, and after the last one to fall as it would on its own; the voice
// decision also lags a soft onset by a frame or two. Windows of 32 ms.
constexpr int kLeadingWindows = 6;
constexpr int kTrailingWindows = 10;
constexpr int kStride = 2;
// Deep inside a run of voice, with voice for kSteadyReach windows on either
// side, the network only has to stay in speech: every eighth window keeps
// it there. Near the run's edges, where pauses are found, every other one.
constexpr int kSteadyStride = 8;
constexpr int kSteadyReach = 4;

} // namespace

std::unique_ptr<MeetingSpeechGate> MeetingSpeechGate::create(std::shared_ptr<SileroVAD> detector)
{
    if (!detector || detector->sampleRate() != 16000)
        return nullptr;
    std::unique_ptr<WebRtcVoiceFrames> frames = WebRtcVoiceFrames::create(detector->sampleRate());
    if (!frames)
        return nullptr;
    return std::unique_ptr<MeetingSpeechGate>(new MeetingSpeechGate(std::move(detector), std::move(frames)));
}

MeetingSpeechGate::MeetingSpeechGate(std::shared_ptr<SileroVAD> detector, std::unique_ptr<WebRtcVoiceFrames> frames)
    : m_detector(std::move(detector)), m_frames(std::move(frames))
{
}

MeetingSpeechGate::~MeetingSpeechGate() = default;

std::vector<float> MeetingSpeechGate::streamProbabilities(std::span<const float> samples, bool restart)
{
    const std::size_t window = std::size_t(m_detector->windowSamples());
    if (samples.size() % window != 0)
        throw VelmodiarizeError(VelmodiarizeError::Kind::invalidAudioData);
    const std::size_t count = samples.size() / window;
    if (restart) {
        m_frames->reset();
        m_networkRestart = true;
        m_trailingWindows = 0;
        m_stretchWindows = 0;
        m_sinceNetwork = 0;
        m_voicedRun = 0;
        m_lastProbability = 0.0f;
    }
    // The voice decision on the middle 10 ms of each window: a word lasts
    // several windows, and the margins below cover what one frame misses.
    std::vector<char> voiced(count, 0);
    std::vector<std::int64_t> voicedThrough(count, 0);
    const std::size_t middle = (window - std::min<std::size_t>(window, kFrameSamples)) / 2;
    for (std::size_t w = 0; w < count; ++w)
        voiced[w] = m_frames->hasVoice(samples.data() + w * window + middle) ? 1 : 0;
    // Windows with voice for kSteadyReach on both sides; the windows after
    // the call are not known yet, so its last ones never are.
    std::vector<char> steady(count, 0);
    {
        std::int64_t runBefore = m_voicedRun;
        for (std::size_t w = 0; w < count; ++w) {
            runBefore = voiced[w] ? runBefore + 1 : 0;
            voicedThrough[w] = runBefore;
        }
        std::int64_t runAfter = 0;
        for (std::size_t w = count; w-- > 0;) {
            runAfter = voiced[w] ? runAfter + 1 : 0;
            steady[w] = voicedThrough[w] > kSteadyReach && runAfter > kSteadyReach ? 1 : 0;
        }
        m_voicedRun = count ? voicedThrough[count - 1] : m_voicedRun;
    }
    std::vector<char> read(count, 0);
    for (std::size_t w = 0; w < count; ++w) {
        if (voiced[w]) {
            std::fill(read.begin() + std::ptrdiff_t(w >= kLeadingWindows ? w - kLeadingWindows : 0),
                      read.begin() + std::ptrdiff_t(w + 1), 1);
            m_trailingWindows = kTrailingWindows;
        } else if (m_trailingWindows > 0) {
            read[w] = 1;
            --m_trailingWindows;
        }
    }
    // Of a stretch to read, every other window goes through the network
    // (its first always; in steady voice every eighth), all of them in one
    // call; a window between two read ones takes the probability of the one
    // before it. Pauses worth a cut last hundreds of milliseconds, so 64 ms
    // steps find them as well.
    std::vector<char> network(count, 0);
    std::vector<float> picked;
    for (std::size_t w = 0; w < count; ++w) {
        if (!read[w]) {
            m_stretchWindows = 0;
            continue;
        }
        const int stride = steady[w] ? kSteadyStride : kStride;
        if (m_stretchWindows++ == 0 || ++m_sinceNetwork >= stride) {
            m_sinceNetwork = 0;
            network[w] = 1;
            picked.insert(picked.end(), samples.begin() + std::ptrdiff_t(w * window),
                          samples.begin() + std::ptrdiff_t((w + 1) * window));
        }
    }
    std::vector<float> probabilities(count, 0.0f);
    std::vector<float> answers;
    if (!picked.empty()) {
        answers = m_detector->streamProbabilities(picked, m_networkRestart);
        m_networkRestart = false;
        m_networkWindows += std::int64_t(answers.size());
    }
    std::size_t next = 0;
    for (std::size_t w = 0; w < count; ++w) {
        if (network[w])
            m_lastProbability = answers[next++];
        if (read[w])
            probabilities[w] = m_lastProbability;
    }
    m_windows += std::int64_t(count);
    return probabilities;
}

} // namespace velm
