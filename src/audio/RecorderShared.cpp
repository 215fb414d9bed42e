/*
 * Collects microphone and system-audio samples in two stores, each under its own mutex, and hands
 * them to timed and final flushes in capture order. The owner number that comes with a buffer or a
 * take decides where it goes: to the current store, to the tail kept for a stop still finishing,
 * or nowhere. closeGeneration(true) has to run before the next clearStores(true), because the
 * entry it makes is what lets the tail survive. micMutex and systemMutex are held one after the
 * other, not nested. Callbacks, settings, warnings and waveform levels reach the recorder through
 * post.
 */
#include "audio/RecorderShared.h"

#include "audio/OpusOggStreamEncoder.h"
#include "audio/SafeAudioBuffer.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QDateTime>

#include <chrono>

namespace velm {

namespace {

qint64 sharedEpochMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Monotonic, so a change of the wall clock cannot stall or hurry the waveform's interval.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Trims from the front, so the newest kFloatDataKept samples stay. This relies on kFloatDataKept
// not exceeding kFloatDataLimit; otherwise the iterator arithmetic would start before the store.
void appendBounded(std::vector<float>& store, const std::vector<float>& samples)
{
    store.insert(store.end(), samples.begin(), samples.end());
    if (store.size() > Recorder::kFloatDataLimit)
        store.erase(store.begin(), store.end() - std::ptrdiff_t(Recorder::kFloatDataKept));
}

} // namespace

// Without an entry for the owner the samples are simply dropped, which is how a cancelled
// generation loses its tail.
void Recorder::Shared::moveAside(std::map<quint64, std::vector<float>>& finishing, quint64 owner,
                                 std::vector<float>& store)
{
    const auto tail = finishing.find(owner);
    if (tail != finishing.end())
        tail->second.insert(tail->second.end(), store.begin(), store.end());
    store.clear();
}

void Recorder::Shared::clearStores(bool newStart)
{
    {
        std::lock_guard lock(micMutex);
        moveAside(finishingChunks, generation, chunk);
        // The number is raised after moveAside, which still needs the old one to find its entry.
        // Room is reserved anew because a final take gives the chunk's storage away.
        if (newStart) {
            ++generation;
            chunk.reserve(chunkReserve);
        }
        microphoneSamples = 0;
        buffers.clear();
        liveInput = LiveInputDetector{};
    }
    std::lock_guard lock(systemMutex);
    moveAside(finishingSystem, systemGeneration, systemData);
    if (newStart)
        ++systemGeneration;
}

quint64 Recorder::Shared::closeGeneration(bool finishing)
{
    quint64 closed = 0;
    {
        std::lock_guard lock(micMutex);
        closed = generation;
        // Closing generation 3 refuses timed flushes for 3 and below; the next start opens 4,
        // which is accepted again because 3 < 4.
        closedGeneration = closed;
        // try_emplace leaves a tail that is already there untouched, so closing twice loses
        // nothing.
        if (finishing)
            finishingChunks.try_emplace(closed);
    }
    if (finishing) {
        std::lock_guard lock(systemMutex);
        finishingSystem.try_emplace(closed);
    }
    return closed;
}

quint64 Recorder::Shared::currentGeneration() const
{
    std::lock_guard lock(micMutex);
    return generation;
}

// The moved-aside tail is older than the store, so it goes first. Say stop 3 finishes after start
// 4: finishing[3] holds the samples, current is 4, and the store is left alone. With no newer
// start, finishing[3] is usually empty and the samples come from the store.
std::vector<float> Recorder::Shared::take(std::map<quint64, std::vector<float>>& finishing, quint64 owner, bool final,
                                          quint64 current, std::vector<float>& store)
{
    std::vector<float> samples;
    if (final) {
        const auto tail = finishing.find(owner);
        if (tail != finishing.end()) {
            samples = std::move(tail->second);
            finishing.erase(tail);
        }
    }
    if (owner == current) {
        samples.insert(samples.end(), store.begin(), store.end());
        // A timed flush keeps the room for the next samples; the last one
        // gives it back.
        if (final)
            std::vector<float>().swap(store);
        else
            store.clear();
    }
    return samples;
}

std::vector<float> Recorder::Shared::takeSystem(quint64 owner, bool final)
{
    std::lock_guard lock(systemMutex);
    return take(finishingSystem, owner, final, systemGeneration, systemData);
}

void Recorder::Shared::giveBack(std::map<quint64, std::vector<float>>& finishing, quint64 owner, quint64 current,
                                std::vector<float>& store, std::vector<float> samples)
{
    // Given back [1, 2] while the target holds [3, 4], the result is [1, 2, 3, 4]; the vector
    // passed in becomes the new store.
    std::vector<float>* target = nullptr;
    if (owner == current) {
        target = &store;
    } else {
        const auto tail = finishing.find(owner);
        if (tail == finishing.end())
            return; // cancelled: nothing more is written for it
        target = &tail->second;
    }
    samples.insert(samples.end(), target->begin(), target->end());
    *target = std::move(samples);
}

void Recorder::Shared::giveBackSystem(quint64 owner, std::vector<float> samples)
{
    std::lock_guard lock(systemMutex);
    giveBack(finishingSystem, owner, systemGeneration, systemData, std::move(samples));
}

void Recorder::Shared::giveBackMicrophone(quint64 owner, std::vector<float> samples)
{
    std::lock_guard lock(micMutex);
    giveBack(finishingChunks, owner, generation, chunk, std::move(samples));
}

// Drops the tail unwritten; later buffers of that owner then find no entry and are discarded,
// unless it is still the current generation.
void Recorder::Shared::endSystemFinishing(quint64 owner)
{
    std::lock_guard lock(systemMutex);
    finishingSystem.erase(owner);
}

std::vector<float> Recorder::Shared::takeMicrophone(quint64 owner, bool final)
{
    std::lock_guard lock(micMutex);
    // Checked under the same lock as the take, so a timed flush that passed acceptsTimedFlush just
    // before a stop cannot carry off samples meant for the final flush.
    if (!final && closedGeneration >= owner)
        return {};
    return take(finishingChunks, owner, final, generation, chunk);
}

bool Recorder::Shared::acceptsTimedFlush(quint64 owner) const
{
    std::lock_guard lock(micMutex);
    return owner == generation && closedGeneration < owner;
}

// Runs on the capture thread. Storing, encoding and the sinks share one hold of micMutex, so they
// see the same buffers in the same order; the level checks follow after it is released.
void Recorder::Shared::handleMicrophoneBuffer(const SafeAudioBuffer& buffer, quint64 owner)
{
    if (buffer.data.empty()) {
        logErrorMessage("Received empty audio buffer");
        return;
    }
    const std::vector<float>& samples = buffer.data;
    bool becameLive = false;
    {
        std::lock_guard lock(micMutex);
        if (owner != generation) {
            // The tap of a stop still finishing after a newer start: its
            // samples belong to that stop's file only. Any other stale tap
            // is on its way out.
            const auto tail = finishingChunks.find(owner);
            if (tail != finishingChunks.end())
                tail->second.insert(tail->second.end(), samples.begin(), samples.end());
            return;
        }
        microphoneSamples += samples.size();
        chunk.insert(chunk.end(), samples.begin(), samples.end());
        if (encoder)
            encoder->append(samples);
        // The sinks run with micMutex held, so a sink must not call back into a method here that
        // locks it. Unset sinks are skipped.
        for (const SampleSink* sink : {&sampleSink, &vocabSink, &longFormSink})
            if (*sink)
                (*sink)(samples);
        becameLive = liveInput.update(samples);
        if (becameLive)
            noteMicrophoneLive();
        std::optional<PcmBuffer> pcm = makePCMBuffer(samples, buffer.channels, buffer.sampleRate);
        if (pcm) {
            buffers.push_back(*pcm);
            if (buffers.size() > kBufferDataLimit)
                buffers.erase(buffers.begin(), buffers.end() - std::ptrdiff_t(kBufferDataKept));
        }
        // post takes ownerMutex while micMutex is held; code that holds ownerMutex must therefore
        // not wait for micMutex. The callback also runs when no PCM buffer could be made, with an
        // empty optional.
        if (hasMicrophoneCallback)
            post([samples, pcm = std::move(pcm)](Recorder* recorder) {
                if (recorder->m_microphoneBufferCallback)
                    recorder->m_microphoneBufferCallback(samples, pcm);
            });
    }
    checkSilentMicrophone(samples);
    updateWaveForm(samples);
}

void Recorder::Shared::noteMicrophoneLive()
{
    // A start requested at 5000 and heard at 5350 gives 250. startRequestedAtMs has to be on the
    // same epoch clock, and a microphone live within 100 ms gives a negative value.
    const qint64 latency = sharedEpochMs() - startRequestedAtMs - 100;
    logMessage(QStringLiteral("Mic live %1ms after start request").arg(latency));
    const QString key = QStringLiteral("inputStartLatencyMs.") + deviceUID;
    post([key, latency](Recorder* recorder) {
        if (recorder->m_deps.defaults)
            recorder->m_deps.defaults->setValue(key, latency);
    });
}

void Recorder::Shared::checkSilentMicrophone(const std::vector<float>& samples)
{
    bool changed = false;
    bool warning = false;
    {
        std::lock_guard lock(levelMutex);
        changed = silentMicDetector.process(samples, QDateTime::currentDateTimeUtc());
        warning = silentMicDetector.isWarning;
    }
    // The device name is looked up on the main thread, never here: the
    // capture thread must not wait for the device manager.
    if (changed)
        post([warning](Recorder* recorder) { recorder->showSilentMicWarning(warning); });
}

void Recorder::Shared::updateWaveForm(const std::vector<float>& samples)
{
    // Counted before the pointer is loaded: whoever clears the pointer and then sees zero readers
    // knows that nobody still holds the old one. After the decrement `form` must not be used.
    ++waveFormReaders;
    const WaveFormState* form = waveForm.load();
    const bool shown = form && form->isShown();
    --waveFormReaders;
    if (!shown)
        return;
    const qint64 now = steadyMs();
    {
        std::lock_guard lock(levelMutex);
        // With an interval of 0.05 and the last update at 1000, a buffer at 1049 is skipped and
        // one at 1050 passes. Microphone and system buffers share this one slot.
        if (double(now - lastWaveFormMs) < waveFormInterval * 1000.0)
            return;
        lastWaveFormMs = now;
    }
    std::vector<int> levels = normalizer.normalize(samples, 100);
    post([levels = std::move(levels)](Recorder* recorder) mutable {
        if (recorder->m_deps.waveForm)
            recorder->m_deps.waveForm->setWaveForm(std::move(levels));
    });
}

// The microphone position is read before systemMutex is taken, which keeps the two locks apart. If
// the chunk holds 4800 samples, the first system buffer goes in behind 4800 zeros.
void Recorder::Shared::handleSystemBuffer(const std::vector<float>& samples, quint64 owner)
{
    size_t offset = 0;
    if (!systemAligned) {
        std::lock_guard lock(micMutex);
        if (owner == generation)
            offset = chunk.size();
    }
    {
        std::lock_guard lock(systemMutex);
        // A late buffer of a finishing stop extends that stop's tail and goes no further: no
        // padding, callback or waveform.
        if (owner != systemGeneration) {
            const auto tail = finishingSystem.find(owner);
            if (tail != finishingSystem.end())
                appendBounded(tail->second, samples);
            return;
        }
        // Only the first buffer after a start pads: its zeros put the
        // system stream where the microphone was when it arrived.
        if (!systemAligned.exchange(true))
            systemData.insert(systemData.end(), offset, 0.0f);
        appendBounded(systemData, samples);
    }
    if (hasSystemCallback)
        post([samples](Recorder* recorder) {
            if (recorder->m_systemBufferCallback)
                recorder->m_systemBufferCallback(samples);
        });
    updateWaveForm(samples);
}

void Recorder::Shared::resetLevels()
{
    std::lock_guard lock(levelMutex);
    silentMicDetector.reset();
    // Halved so that subtracting it from the current time cannot overflow; the next buffer then
    // passes the interval check at once.
    lastWaveFormMs = std::numeric_limits<qint64>::min() / 2;
}

} // namespace velm
