/*
 * Streams a prepared WAV file to the sound output and works out which moment of the recording is
 * being heard. The output pulls samples through a callback into `Feed`, which reads the file and,
 * at other rates than 1x, passes the samples through the time stretcher. `play`, `pause` and
 * `setRate` all go through `restartAt`, which repositions the feed, discards queued sound and sets
 * the bases for the position. The feed is shared by the engine and the callback, and its lock
 * keeps a seek and a pull apart.
 */
#include "meeting/session/MeetingPlaybackEngine.h"

#include "platform/StreamingAudioPlayback.h"
#include "util/Logger.h"

#include <QFile>
#include <QtEndian>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace velm {

namespace {

constexpr double kPlaybackRate = MeetingPreparedAudio::kSampleRate;

/// Time stretching without a change of pitch, from the SoundTouch library's
/// plain C interface, loaded at the first playback faster than 1x so that
/// the launch maps nothing of it.
class TempoStretcher {
public:
    TempoStretcher()
    {
        // Loaded once for the process, failure included: a missing library is neither searched for
        // nor logged again.
        static Api api = load();
        m_api = &api;
        if (!api.create)
            return;
        m_handle = api.create();
        if (m_handle) {
            api.setSampleRate(m_handle, unsigned(kPlaybackRate));
            api.setChannels(m_handle, 1);
        }
    }
    ~TempoStretcher()
    {
        if (m_handle)
            m_api->destroy(m_handle);
    }
    TempoStretcher(const TempoStretcher&) = delete;
    TempoStretcher& operator=(const TempoStretcher&) = delete;

    // Must be true before any of the calls below, which go straight through function pointers that
    // are null when loading failed.
    bool isAvailable() const { return m_handle != nullptr; }
    void setTempo(float tempo) { m_api->setTempo(m_handle, tempo); }
    void put(const float* samples, unsigned count) { m_api->putSamples(m_handle, samples, count); }
    unsigned receive(float* out, unsigned max) { return m_api->receiveSamples(m_handle, out, max); }
    unsigned available() { return m_api->numSamples(m_handle); }
    void flush() { m_api->flush(m_handle); }
    void clear() { m_api->clear(m_handle); }

private:
    struct Api {
        void* (*create)() = nullptr;
        void (*destroy)(void*) = nullptr;
        int (*setSampleRate)(void*, unsigned) = nullptr;
        int (*setChannels)(void*, unsigned) = nullptr;
        void (*setTempo)(void*, float) = nullptr;
        int (*putSamples)(void*, const float*, unsigned) = nullptr;
        unsigned (*receiveSamples)(void*, float*, unsigned) = nullptr;
        unsigned (*numSamples)(void*) = nullptr;
        int (*flush)(void*) = nullptr;
        void (*clear)(void*) = nullptr;
    };
    static Api load()
    {
        Api api;
        // The library is not closed again, so the function pointers stay valid for every later
        // stretcher.
        void* library = dlopen("libSoundTouchDll.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            logErrorMessage("[MeetingPlayback] faster playback is not available:", QString::fromLocal8Bit(dlerror()));
            return api;
        }
        auto bind = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        // Filled apart from `api` and returned only when every function was found. Otherwise the
        // empty table goes back, so a null `create` is enough to tell that nothing can be used.
        Api bound;
        if (bind(bound.create, "soundtouch_createInstance") && bind(bound.destroy, "soundtouch_destroyInstance") &&
            bind(bound.setSampleRate, "soundtouch_setSampleRate") &&
            bind(bound.setChannels, "soundtouch_setChannels") && bind(bound.setTempo, "soundtouch_setTempo") &&
            bind(bound.putSamples, "soundtouch_putSamples") &&
            bind(bound.receiveSamples, "soundtouch_receiveSamples") &&
            bind(bound.numSamples, "soundtouch_numSamples") && bind(bound.flush, "soundtouch_flush") &&
            bind(bound.clear, "soundtouch_clear"))
            return bound;
        logErrorMessage("[MeetingPlayback] faster playback is not available: the library lacks its functions");
        return api;
    }

    Api* m_api = nullptr;
    void* m_handle = nullptr;
};

/// Where the samples of a WAV file begin and how many there are; none for
/// anything but mono 32-bit float.
struct WavLayout {
    qint64 dataOffset = 0;
    qint64 frames = 0;
};

// Walks the chunks from the start of the file and stops at the first data chunk. The format chunk
// must come before it, since the samples are accepted only once the format is known.
std::optional<WavLayout> readLayout(QFile& file)
{
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    bool isFloatMono = false;
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return std::nullopt;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray format = file.read(size);
            // The bit depth checked below sits in bytes 14 and 15, so a shorter chunk can't be
            // judged.
            if (format.size() < 16)
                return std::nullopt;
            // Format tag 3 is IEEE float; then come one channel and 32 bits a sample.
            isFloatMono = qFromLittleEndian<quint16>(format.constData()) == 3 &&
                          qFromLittleEndian<quint16>(format.constData() + 2) == 1 &&
                          qFromLittleEndian<quint16>(format.constData() + 14) == 32;
        } else if (chunk.startsWith("data")) {
            if (!isFloatMono)
                return std::nullopt;
            const qint64 offset = file.pos();
            // The header may claim more than the file holds; the smaller number counts, and the
            // division below drops an incomplete last sample.
            const qint64 bytes = std::min<qint64>(size, file.size() - offset);
            return WavLayout{offset, bytes / 4};
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            // Chunks are padded to an even length: one of 5 bytes is followed by a pad byte, so 6
            // are skipped.
            return std::nullopt;
        }
    }
}

} // namespace

/// What the output's thread reads: the open file and the stretcher, behind a
/// lock the main thread takes only between calls of the output.
struct MeetingPlaybackEngine::Feed {
    std::mutex mutex;
    QFile file;
    WavLayout layout;
    // The next frame to read from the file, from 0 to `layout.frames`. It runs ahead of what is
    // heard, by whatever the stretcher and the output hold.
    qint64 nextFrame = 0;
    float rate = 1;
    std::unique_ptr<TempoStretcher> stretcher;
    // Set once the end of the file has been pushed through the stretcher, so that later pulls only
    // drain it; `seek` clears it.
    bool flushed = false;
    std::vector<float> scratch;

    std::size_t readSource(float* out, std::size_t frames)
    {
        // Returns 0 both at the end and when a seek or read fails, so `pull` treats an unreadable
        // file as finished.
        const qint64 count = std::min<qint64>(qint64(frames), layout.frames - nextFrame);
        if (count <= 0 || !file.seek(layout.dataOffset + nextFrame * 4))
            return 0;
        const qint64 got = file.read(reinterpret_cast<char*>(out), count * 4);
        if (got <= 0)
            return 0;
        // Only whole samples advance `nextFrame`. Each read seeks from it, so the bytes of a split
        // sample are read again next time.
        const qint64 whole = got / 4;
        for (qint64 i = 0; i < whole; ++i)
            out[i] = qFromLittleEndian<float>(out + i);
        nextFrame += whole;
        return std::size_t(whole);
    }

    std::size_t pull(float* out, std::size_t frames)
    {
        std::lock_guard lock(mutex);
        if (rate == 1.0f || !stretcher || !stretcher->isAvailable())
            return readSource(out, frames);
        scratch.resize(4096);
        // One read may not yield enough output, as at 2x about two source frames go into each
        // frame played; so it feeds until the request can be met or the source ends.
        while (stretcher->available() < frames && !flushed) {
            const std::size_t got = readSource(scratch.data(), scratch.size());
            if (got == 0) {
                // The stretcher holds back some input for its processing; without the flush the
                // last moments would not be heard.
                stretcher->flush();
                flushed = true;
                break;
            }
            stretcher->put(scratch.data(), unsigned(got));
        }
        // May be fewer than asked for near the end, and 0 once the stretcher is drained.
        return stretcher->receive(out, unsigned(frames));
    }

    /// Goes to `seconds`; returns the rate it plays at (1 when the
    /// stretcher is not available).
    float seek(double seconds, float newRate)
    {
        std::lock_guard lock(mutex);
        nextFrame = std::clamp<qint64>(qint64(std::llround(seconds * kPlaybackRate)), 0, layout.frames);
        flushed = false;
        // Made at the first rate other than 1x and then kept, even when it turns out not to be
        // available.
        if (newRate != 1.0f && !stretcher)
            stretcher = std::make_unique<TempoStretcher>();
        rate = newRate != 1.0f && stretcher->isAvailable() ? newRate : 1.0f;
        if (stretcher && stretcher->isAvailable()) {
            // Drops stretched sound from the old position, which would otherwise be heard after
            // the jump.
            stretcher->clear();
            stretcher->setTempo(rate);
        }
        return rate;
    }
};

std::unique_ptr<MeetingPlaybackEngine> MeetingPlaybackEngine::create(MeetingPreparedAudio prepared, bool ownsFile,
                                                                     std::unique_ptr<StreamingAudioPlayback> output)
{
    auto feed = std::make_shared<Feed>();
    feed->file.setFileName(prepared.path);
    std::optional<WavLayout> layout;
    if (feed->file.open(QIODevice::ReadOnly))
        layout = readLayout(feed->file);
    if (!layout) {
        logErrorMessage("[MeetingPlayback] couldn't open the prepared audio:", feed->file.errorString());
        return nullptr;
    }
    feed->layout = *layout;
    // The callback holds its own reference to the feed, so the feed lives as long as the callback
    // does. On failure no engine exists yet, and with it no destructor that would delete the file.
    if (!output ||
        !output->open({kPlaybackRate, 1}, [feed](float* out, std::size_t frames) { return feed->pull(out, frames); })) {
        logErrorMessage("[MeetingPlayback] couldn't open the prepared audio: the sound server cannot play it");
        return nullptr;
    }
    return std::unique_ptr<MeetingPlaybackEngine>(
        new MeetingPlaybackEngine(std::move(prepared), ownsFile, std::move(output), std::move(feed)));
}

MeetingPlaybackEngine::MeetingPlaybackEngine(MeetingPreparedAudio prepared, bool ownsFile,
                                             std::unique_ptr<StreamingAudioPlayback> output, std::shared_ptr<Feed> feed)
    : m_prepared(std::move(prepared)), m_ownsFile(ownsFile), m_output(std::move(output)), m_feed(std::move(feed))
{
}

MeetingPlaybackEngine::~MeetingPlaybackEngine()
{
    // The output is stopped and closed before the file is removed.
    m_output->pause();
    m_output->close();
    if (m_ownsFile)
        MeetingPreparedAudio::removeFile(m_prepared.path);
}

double MeetingPlaybackEngine::heardPosition() const
{
    const uint64_t heard = m_output->heardFrames();
    // Heard output is scaled back to recording time: from a base of 10 s, 4 s heard at 1.5x give
    // 16 s. It uses the rate really played, which stays 1 without a stretcher. The comparison
    // keeps the unsigned subtraction from wrapping.
    const double played = double(heard > m_outBase ? heard - m_outBase : 0) / kPlaybackRate * double(m_heardRate);
    return std::clamp(m_sourceBase + played, 0.0, m_prepared.duration);
}

void MeetingPlaybackEngine::restartAt(double seconds)
{
    // The order matters: the output is paused, the feed moved, the sound queued from the old
    // position discarded, and only then the heard count taken as the new base. The output stays
    // paused; callers that want sound start it themselves.
    m_output->pause();
    m_heardRate = m_feed->seek(seconds, m_rate);
    m_output->flush();
    m_outBase = m_output->heardFrames();
    m_sourceBase = seconds;
}

void MeetingPlaybackEngine::play(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    m_playbackRequested = false;
    const double duration = m_prepared.duration;
    const double at = std::min(duration, std::max(seconds, 0.0));
    restartAt(at);
    // At the very end nothing is started and the request stays false, so `playbackState` reports
    // the ordinary position, which is the end.
    if (duration > at)
        m_playbackRequested = m_output->start();
    logDebug(QStringLiteral("[SEEK] file player requested %1, position %2, playing %3")
                 .arg(seconds)
                 .arg(at)
                 .arg(m_output->isPlaying() ? QStringLiteral("true") : QStringLiteral("false")));
    // A start at or past the end is no failure and isn't logged.
    if (!m_playbackRequested && duration > seconds)
        logErrorMessage(QStringLiteral("Meeting playback could not start at %1").arg(seconds));
}

void MeetingPlaybackEngine::pause()
{
    m_playbackRequested = false;
    // The heard position is worked out before `restartAt` changes its bases. Restarting there
    // brings the feed back from its read-ahead, so sound that was queued but not heard isn't
    // skipped.
    restartAt(heardPosition());
}

void MeetingPlaybackEngine::setRate(float rate)
{
    if (!std::isfinite(rate) || rate <= 0 || rate == m_rate)
        return;
    // Both are read before the restart, which pauses the output and replaces the rate that the
    // position is computed with.
    const bool playing = m_output->isPlaying();
    const double at = heardPosition();
    m_rate = rate;
    restartAt(at);
    if (playing)
        m_playbackRequested = m_output->start();
}

MeetingPlaybackEngine::State MeetingPlaybackEngine::playbackState() const
{
    const bool playing = m_output->isPlaying();
    // Playing was asked for and nobody paused, yet the output has stopped: that is taken as played
    // out, and the exact duration is given instead of a heard count that may fall slightly short.
    if (m_playbackRequested && !playing)
        return {false, m_prepared.duration};
    return {playing, heardPosition()};
}

} // namespace velm
