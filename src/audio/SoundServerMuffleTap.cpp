/*
 * Diverts other programs' playback into a null sink and replays that sink's monitor through the
 * signal path to the real output. build() makes the sink, opens the replay and moves the streams;
 * start() and stop() only run and halt the replay; teardown() sends the streams back and removes
 * the sink. Server events are posted to the control queue, where they pull in new streams or
 * report changes of the outputs. A record on disk, written before streams are moved, lets
 * recoverAfterCrash() undo what an interrupted run left behind.
 */
#include "SoundServerMuffleTap.h"

#include "audio/MuffleSignalPath.h"
#include "platform/AudioClients.h"
#include "platform/MonitorReplay.h"
#include "platform/OutputVolume.h"
#include "platform/SoundServerSinks.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr double kFallbackRate = 48000;
// Bounds the memory a damaged record can take. A record longer than 1 MiB is cut off, fails to
// parse and brings no stream back.
constexpr qint64 kRecordReadCap = 1 << 20;

MuffleOutput describe(const OutputDeviceState& state)
{
    return MuffleOutput{state.name, state.isBluetooth, state.sampleRate, true};
}

// Streams name their sink by index while this class remembers names, so the two are matched
// through a freshly read list.
std::optional<uint32_t> sinkIndex(const std::vector<ServerSink>& sinks, const QString& name)
{
    for (const ServerSink& sink : sinks)
        if (sink.name == name)
            return sink.index;
    return std::nullopt;
}

} // namespace

SoundServerMuffleTap::SoundServerMuffleTap(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void SoundServerMuffleTap::listenToTheServer()
{
    if (m_listeningToTheServer)
        return;
    m_listeningToTheServer = true;
    // Jobs carry a weak reference because they can run after the destructor has reset m_lifetime;
    // they test it before touching a member. The queue pointer is captured by itself, so the
    // server's thread reads no member of the tap.
    std::weak_ptr<int> alive = m_lifetime;
    MuffleControlQueue* queue = m_dependencies.queue;
    // Server events arrive on the server's thread; the work they cause runs on the control queue.
    m_dependencies.clients->setChangeListener([this, alive, queue] {
        queue->post([this, alive] {
            if (alive.lock() && m_built)
                moveOtherStreams();
        });
    });
    m_dependencies.outputs->setChangeListener([this, alive, queue] {
        queue->post([this, alive] {
            if (alive.lock())
                checkOutputs();
        });
    });
}

SoundServerMuffleTap::~SoundServerMuffleTap()
{
    // The listeners go before the final job, so that events stop adding work behind it.
    if (m_listeningToTheServer) {
        m_dependencies.clients->setChangeListener({});
        m_dependencies.outputs->setChangeListener({});
    }
    // Work the server's events queued before runs now or finds the tap gone.
    m_dependencies.queue->runAndWait([this] {
        m_lifetime.reset();
        teardown();
    });
}

void SoundServerMuffleTap::setOutputEvents(OutputEvents events)
{
    m_events = std::move(events);
}

std::optional<MuffleOutput> SoundServerMuffleTap::defaultOutput()
{
    const auto output = m_dependencies.outputs->defaultOutput();
    return output ? std::optional(describe(*output)) : std::nullopt;
}

std::optional<MuffleOutput> SoundServerMuffleTap::findOutput(const QString& name)
{
    const auto output = m_dependencies.outputs->output(name);
    return output ? std::optional(describe(*output)) : std::nullopt;
}

bool SoundServerMuffleTap::otherInstanceIsRunning()
{
    return m_dependencies.hardware->otherInstanceIsRunning();
}

bool SoundServerMuffleTap::otherProcessIsPlaying()
{
    return m_dependencies.hardware->otherProcessIsPlaying();
}

bool SoundServerMuffleTap::mediaIsPlaying()
{
    // Without a probe the answer is false.
    return m_dependencies.mediaIsPlaying && m_dependencies.mediaIsPlaying();
}

std::variant<BuiltTap, ProcessorError> SoundServerMuffleTap::build(const MuffleOutput& output,
                                                                   const TapMixerStatus& status, MuffleSignalPath& path)
{
    // Only one tap exists at a time. Overwriting m_sink while an older tap stood would lose the
    // name needed to remove it.
    teardown();
    listenToTheServer(); // connecting blocks: only once a tap is wanted
    const auto fallback = m_dependencies.outputs->defaultOutput();
    // The baseline for checkOutputs(); without it the first server event would be reported as a
    // change of the default output.
    m_lastDefaultOutput = fallback ? fallback->name : QString();
    auto made = SystemAudioHardware::makeNullSink(*m_dependencies.sinks, QString::fromLatin1(kSinkDescription));
    if (const auto* error = std::get_if<SoundServerError>(&made))
        return ProcessorError::soundServer(error->call, error->status);
    m_sink = std::get<SystemAudioHardware::NullSink>(made);
    m_outputName = output.name;
    m_status = status;
    // Set before the steps that can fail, because teardown() does nothing while this is false and
    // the new sink would stay behind.
    m_built = true;
    writeRecord(); // before anything moves

    const double rate = output.sampleRate > 0 ? output.sampleRate : kFallbackRate;
    // The render callback keeps this pointer, so the path must outlive the open replay.
    MuffleSignalPath* signal = &path;
    auto render = [signal](const float* in, float* out, std::size_t frames, int channels) {
        // One buffer holds all channels, and its size is in bytes: 480 frames of 2 channels make
        // 480 * 2 * 4 = 3840.
        const AudioBufferView input{const_cast<float*>(in), channels, frames * std::size_t(channels) * sizeof(float)};
        const AudioBufferView rendered{out, channels, frames * std::size_t(channels) * sizeof(float)};
        signal->render(std::span(&input, 1), std::span(&rendered, 1));
    };
    // Opened before any stream is moved, so a failure here leaves the other programs on their own
    // output.
    if (const auto failure = m_dependencies.replay->open(m_sink.name + QStringLiteral(".monitor"), output.name,
                                                         MonitorReplay::Format{rate, 2}, std::move(render))) {
        logMessage(QStringLiteral("[SystemAudio] replay streams not opened: ") + *failure);
        teardown();
        return ProcessorError::soundServer(QStringLiteral("connect streams"), -1);
    }
    moveOtherStreams();
    // Keeps the reported rate, not the fallback. An output that reports 0 is replayed at 48000,
    // and a later event that still says 0 is then no change.
    m_lastOutputRate = output.sampleRate;
    return BuiltTap{rate, 1, 0};
}

// Runs from build() and again after each change among the clients, so it must pick only streams
// not yet handled. If either list cannot be read or the output is gone, nothing is moved.
void SoundServerMuffleTap::moveOtherStreams()
{
    const auto streams = m_dependencies.clients->streams();
    const auto sinks = m_dependencies.sinks->sinks();
    if (!streams || !sinks)
        return;
    const std::optional<uint32_t> output = sinkIndex(*sinks, m_outputName);
    if (!output)
        return;
    std::vector<uint32_t> toMove;
    // Only playback on the muffled output counts. Our own streams are left out, since the replay
    // moved into the sink would feed its own input.
    for (const AudioClientStream& stream : *streams) {
        if (stream.direction != AudioClientStream::Direction::playback || stream.device != *output ||
            m_dependencies.hardware->isOwn(stream))
            continue;
        // A chained tap takes only the listed processes: with 41 and 52 listed, a stream of
        // process 60 stays where it is, and so does one whose process is unknown.
        if (m_status.kind == TapMixerStatus::Kind::chained &&
            (!stream.processID || std::find(m_status.processIDs.begin(), m_status.processIDs.end(),
                                            int32_t(*stream.processID)) == m_status.processIDs.end()))
            continue;
        // A stream moved earlier that is back on the output was put there by someone else, so it
        // is not taken a second time.
        const bool known = std::any_of(m_moved.begin(), m_moved.end(),
                                       [&](const auto& moved) { return moved.stream == stream.index; });
        if (!known)
            toMove.push_back(stream.index);
    }
    if (toMove.empty())
        return;
    // Noted and written before the first move, so a crash halfway leaves too many entries rather
    // than too few. Recovery passes over those that never reached the sink.
    for (uint32_t index : toMove)
        m_moved.push_back({index, m_outputName});
    writeRecord();
    for (uint32_t index : toMove) {
        // moveStream() returns an error or nothing. A failed stream leaves m_moved at once but
        // stays in the file until the next write, which recovery tolerates because it checks where
        // each stream plays.
        if (const auto error = m_dependencies.sinks->moveStream(index, m_sink.name)) {
            // Gone or refused: not ours to bring back.
            std::erase_if(m_moved, [index](const auto& moved) { return moved.stream == index; });
            logMessage(QStringLiteral("[SystemAudio] stream %1 not moved: %2").arg(index).arg(error->text()));
        }
    }
}

MuffleTapBackend::StartOutcome SoundServerMuffleTap::start(double timeoutSeconds)
{
    if (!m_built)
        return {StartOutcome::Result::failed, -1};
    // The timeout becomes whole milliseconds: 2.5 seconds is passed as 2500.
    switch (m_dependencies.replay->start(int(timeoutSeconds * 1000))) {
    case MonitorReplay::Started::yes: return {StartOutcome::Result::started, 0};
    case MonitorReplay::Started::timedOut: return {StartOutcome::Result::timedOut, 0};
    case MonitorReplay::Started::failed: break;
    }
    return {StartOutcome::Result::failed, -1};
}

void SoundServerMuffleTap::stop()
{
    // The sink and the moved streams stay as they are; only teardown() brings them back.
    m_dependencies.replay->stop();
}

void SoundServerMuffleTap::teardown()
{
    if (!m_built)
        return;
    // Cleared first, so a repeated teardown() returns at once and server events move no more
    // streams.
    m_built = false;
    // A stream the user or another program moved meanwhile stays where it is;
    // one whose first output is gone goes to the present default.
    std::vector<SystemAudioHardware::MovedStream> back;
    const auto streams = m_dependencies.clients->streams();
    const auto sinks = m_dependencies.sinks->sinks();
    const std::optional<uint32_t> ours = sinks ? sinkIndex(*sinks, m_sink.name) : std::nullopt;
    const auto fallback = m_dependencies.outputs->defaultOutput();
    // If a list cannot be read or the sink is no longer listed, no stream is sent back by name,
    // but the teardown below still runs.
    if (streams && sinks && ours) {
        for (const auto& moved : m_moved) {
            const auto stream = std::find_if(streams->begin(), streams->end(),
                                             [&](const AudioClientStream& s) { return s.index == moved.stream; });
            if (stream == streams->end() || stream->device != *ours)
                continue;
            QString target = moved.originalSink;
            if (!sinkIndex(*sinks, target) && fallback)
                target = fallback->name;
            back.push_back({moved.stream, target});
        }
    }
    MonitorReplay* replay = m_dependencies.replay;
    // Closing the replay is handed over as a callback, so tearDownNullSink() decides when it
    // happens relative to its other steps.
    SystemAudioHardware::tearDownNullSink(
        *m_dependencies.sinks, m_sink, [replay] { replay->close(); }, back);
    m_moved.clear();
    // Removed last, so a crash during the teardown still leaves the record for the next run.
    removeRecord();
}

void SoundServerMuffleTap::abandon()
{
    // The server answers or fails in bounded time: a start that timed out can be taken down at once.
    teardown();
}

bool SoundServerMuffleTap::isRunning()
{
    return m_dependencies.replay->isRunning();
}

std::optional<float> SoundServerMuffleTap::outputVolume(const QString& output)
{
    return SystemAudioHardware::virtualMainVolume(*m_dependencies.outputs, output);
}

void SoundServerMuffleTap::setOutputVolume(const QString& output, float volume)
{
    const auto state = m_dependencies.outputs->output(output);
    if (!state || state->channelVolumes.empty())
        return;
    // The volume is clamped, so 1.5 gives kNormalVolume and 0.5 half of it. All channels get the
    // same level, which evens out any balance set before.
    const auto level = uint32_t(std::lround(std::clamp(volume, 0.0f, 1.0f) * OutputDeviceState::kNormalVolume));
    m_dependencies.outputs->setChannelVolumes(output, std::vector<uint32_t>(state->channelVolumes.size(), level));
}

// An event says only that something changed, so the present state is compared with the remembered
// one to find out what.
void SoundServerMuffleTap::checkOutputs()
{
    const auto fallback = m_dependencies.outputs->defaultOutput();
    const QString defaultName = fallback ? fallback->name : QString();
    if (defaultName != m_lastDefaultOutput) {
        // Remembered before the handler is called, so a check the handler causes does not report
        // the same change again.
        m_lastDefaultOutput = defaultName;
        if (m_events.defaultChanged)
            m_events.defaultChanged();
    }
    // Tested after the first handler, which may already have torn the tap down or built another.
    if (!m_built)
        return;
    const auto output = m_dependencies.outputs->output(m_outputName);
    // Nothing is remembered about a lost output, so this is reported at every check until the tap
    // is torn down.
    if (!output) {
        if (m_events.wentAway)
            m_events.wentAway();
    } else if (output->sampleRate != m_lastOutputRate) {
        m_lastOutputRate = output->sampleRate;
        if (m_events.sampleRateChanged)
            m_events.sampleRateChanged();
    }
}

void SoundServerMuffleTap::writeRecord() const
{
    if (m_dependencies.recordPath.isEmpty())
        return;
    QJsonArray moved;
    for (const auto& stream : m_moved)
        moved.append(QJsonObject{{"stream", qint64(stream.stream)}, {"originalSink", stream.originalSink}});
    const QJsonObject record{{"sink", m_sink.name}, {"module", qint64(m_sink.module)}, {"moved", moved}};
    // QSaveFile replaces the old record only on commit, so a crash during writing leaves the
    // former one whole. A failure is logged and the tap carries on without an up-to-date record.
    QSaveFile file(m_dependencies.recordPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(record).toJson()) < 0 || !file.commit())
        logErrorMessage("[SystemAudio] muffle record not written:", file.errorString());
}

void SoundServerMuffleTap::removeRecord() const
{
    if (!m_dependencies.recordPath.isEmpty())
        QFile::remove(m_dependencies.recordPath);
}

// Needs no tap object, only the record and the server. Returns how many streams went back to their
// first output; 0 also stands for no usable record.
int SoundServerMuffleTap::recoverAfterCrash(const QString& recordPath, SoundServerSinks& sinks, AudioClients& clients)
{
    QFile file(recordPath);
    if (recordPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QJsonObject record = QJsonDocument::fromJson(file.read(kRecordReadCap)).object();
    file.close();
    // Deleted before it is acted on, so a record is used once at most, even when a step below
    // returns early.
    QFile::remove(recordPath);
    const QString sinkName = record.value("sink").toString();
    // Only a sink of ours is ever touched, whatever the record says.
    if (!sinkName.startsWith(QLatin1String(SystemAudioHardware::kNullSinkPrefix)))
        return 0;
    const auto listed = sinks.sinks();
    const auto streams = clients.streams();
    if (!listed || !streams)
        return 0;
    const std::optional<uint32_t> ours = sinkIndex(*listed, sinkName);
    if (!ours)
        return 0;
    int movedBack = 0;
    for (const QJsonValue& value : record.value("moved").toArray()) {
        // A missing stream number becomes -1, which as uint32_t is 4294967295; like any other
        // index, it counts only if a listed stream on our sink bears it.
        const auto index = uint32_t(value.toObject().value("stream").toInteger(-1));
        const QString original = value.toObject().value("originalSink").toString();
        // The index alone proves little, as the stream may have ended or been moved since. It must
        // still play into our sink.
        const bool stillOurs = std::any_of(streams->begin(), streams->end(), [&](const AudioClientStream& stream) {
            return stream.index == index && stream.device == *ours;
        });
        // A stream whose output is gone follows the server's own rescue when the sink is removed.
        if (stillOurs && sinkIndex(*listed, original) && !sinks.moveStream(index, original))
            ++movedBack;
    }
    // Comes after the moves, so that streams can still be sent to the outputs they came from.
    SystemAudioHardware::recoverLeftoverSinks(sinks);
    logMessage(QStringLiteral("[SystemAudio] recovered %1 stream(s) a previous run left muffled").arg(movedBack));
    return movedBack;
}

} // namespace velm
