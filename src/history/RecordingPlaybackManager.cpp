/*
 * Loads one recording at a time into a shared audio output and mirrors the output's state as
 * signals. Preparing a recording clears the old one, decodes the file on a serial executor and
 * resumes as a coroutine to hand the samples to the output. A play asked for during that decode is
 * kept as a pending position and started once the load succeeds. From then on a timer polls the
 * output until it stops. Each reset raises a generation number, which tells a resumed coroutine
 * whether its result is still wanted.
 */
#include "history/RecordingPlaybackManager.h"

#include "audio/MediaDecoder.h"
#include "platform/AudioPlayback.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace velm {

namespace {
// Three outcomes: audio is set on success, missingPath names an absent file, and both stay empty
// when decoding threw.
struct DecodeResult {
    std::optional<DecodedAudio> audio;
    QString missingPath; ///< Set when there is no audio file.
};
} // namespace

RecordingPlaybackManager::RecordingPlaybackManager(AudioPlayback& playback, QObject* parent)
    : QObject(parent), m_playback(playback),
      m_decoder(std::make_unique<SerialExecutor>(QStringLiteral("velm.playback-decoder")))
{
    m_timer.setInterval(kTimerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecordingPlaybackManager::tick);
}

RecordingPlaybackManager::~RecordingPlaybackManager()
{
    // Observers may already be gone; the stream still has to go.
    blockSignals(true);
    // The output is held by reference, so destroying the manager alone would not unload it.
    reset();
}

bool RecordingPlaybackManager::hasPlayer() const
{
    return m_playback.isLoaded();
}

QCoro::Task<void> RecordingPlaybackManager::prepare(Recording recording)
{
    // A repeated call during the decode returns at once, so its completion does not mean that the
    // audio is loaded.
    if (m_currentRecordingID == recording.id && (m_playback.isLoaded() || m_preparing))
        co_return;
    // Must come before the new recording is stored and the generation is read, because it clears
    // the one and raises the other.
    reset();
    m_currentRecordingID = recording.id;
    m_currentRecording = recording;
    emit currentRecordingChanged();
    const quint64 generation = m_generation;
    m_preparing = true;
    // Captures a copy of the recording and not the manager, which may be gone before the job ends.
    auto decoding = m_decoder->run([recording]() -> DecodeResult {
        const QString path = recording.audioFileURL();
        if (!QFileInfo::exists(path))
            return {std::nullopt, path};
        try {
            return {MediaDecoder::decode(path, {}), {}};
        } catch (const std::exception& error) {
            logErrorMessage("Could not decode the recording for playback:", localizedDescriptionOf(error));
            return {};
        }
    });
    // The manager may be destroyed while the audio decodes; then the frame
    // must not touch it again.
    QPointer<RecordingPlaybackManager> alive(this);
    DecodeResult result = co_await decoding;
    // The pointer is tested first, as reading m_generation needs a living manager. If A began at
    // generation 1 and B's prepare raised it to 2, A leaves here without clearing m_preparing,
    // which now belongs to B.
    if (!alive || generation != m_generation)
        co_return; // Reset or replaced meanwhile.
    m_preparing = false;
    if (!result.missingPath.isEmpty()) {
        logDebug("Audio file not found at: " + result.missingPath);
        m_pendingPlayPosition.reset();
        setPlaybackActive(false);
        co_return;
    }
    if (!result.audio || !m_playback.load(std::move(result.audio->samples),
                                          {double(result.audio->sampleRate), uint32_t(result.audio->channels)})) {
        m_pendingPlayPosition.reset();
        setPlaybackActive(false);
        co_return;
    }
    setPlaybackDuration(m_playback.duration());
    if (const auto position = m_pendingPlayPosition) {
        m_pendingPlayPosition.reset();
        startPlayer(*position);
    }
}

QCoro::Task<void> RecordingPlaybackManager::play(float position)
{
    if (m_playback.isLoaded()) {
        startPlayer(position);
        co_return;
    }
    if (!m_currentRecording) {
        logDebug("No way to start playback for recording");
        co_return;
    }
    // Shown as playing from the asked position while the audio loads; a
    // recording that cannot be played goes back to not playing.
    m_pendingPlayPosition = position;
    setPlaybackTime(position);
    setPlaybackActive(true);
    if (!m_preparing) {
        auto preparing = prepare(*m_currentRecording);
        co_await preparing;
    }
}

void RecordingPlaybackManager::startPlayer(double position)
{
    // Positioned before starting, so that nothing is heard from the old place.
    m_playback.setCurrentTime(position);
    m_playback.play();
    setPlaybackActive(true);
    setPlaybackTime(position);
    startTimer();
}

void RecordingPlaybackManager::pause()
{
    // Pausing during the decode cancels the waiting play; the audio still loads but stays silent.
    m_pendingPlayPosition.reset();
    m_playback.pause();
    m_timer.stop();
    setPlaybackActive(false);
}

void RecordingPlaybackManager::seek(double seconds)
{
    if (!m_currentRecording)
        return;
    // With play(5) waiting for the decode, seek(12) makes playback start at 12.
    if (m_playback.isLoaded())
        m_playback.setCurrentTime(seconds);
    else if (m_pendingPlayPosition)
        m_pendingPlayPosition = seconds;
    setPlaybackTime(seconds);
}

void RecordingPlaybackManager::stopPlayback()
{
    logDebug("Stopping playback");
    reset();
}

void RecordingPlaybackManager::reset()
{
    ++m_generation;
    m_preparing = false;
    m_pendingPlayPosition.reset();
    m_playback.unload();
    m_timer.stop();
    setPlaybackActive(false);
    setPlaybackTime(0);
    setPlaybackDuration(0);
    // Announced last, with both fields already empty, and not at all when nothing was current.
    if (m_currentRecordingID || m_currentRecording) {
        m_currentRecordingID.reset();
        m_currentRecording.reset();
        emit currentRecordingChanged();
    }
}

void RecordingPlaybackManager::startTimer()
{
    m_timer.start();
}

void RecordingPlaybackManager::tick()
{
    if (!m_playback.isLoaded())
        return;
    // Read before the playing check, so the tick that finds the output stopped still publishes its
    // final position.
    setPlaybackTime(m_playback.currentTime());
    const bool playing = m_playback.isPlaying();
    setPlaybackActive(playing);
    // Paused or at the end: the position stays where it was last read.
    if (!playing)
        m_timer.stop();
}

void RecordingPlaybackManager::setPlaybackTime(double seconds)
{
    // Exact comparison is enough, since it just drops repeats. The value is stored before the
    // signal, so a slot calling the getter sees the new one.
    if (seconds == m_playbackTime)
        return;
    m_playbackTime = seconds;
    emit playbackTimeChanged(seconds);
}

void RecordingPlaybackManager::setPlaybackActive(bool active)
{
    if (active == m_playbackActive)
        return;
    m_playbackActive = active;
    emit playbackActiveChanged(active);
}

void RecordingPlaybackManager::setPlaybackDuration(double seconds)
{
    if (seconds == m_playbackDuration)
        return;
    m_playbackDuration = seconds;
    emit playbackDurationChanged(seconds);
}

} // namespace velm
