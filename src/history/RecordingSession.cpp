#include "history/RecordingSession.h"

#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/WavIO.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/MeetingWriteSpill.h"
#include "history/RecordingMetadataWriter.h"
#include "util/CrashReporter.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace velm {

namespace {

/// Replaces `target` by `temporary` in one step; the old file stays when it fails.
bool swapInto(const QString& temporary, const QString& target)
{
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
}

QString besideTarget(const QString& target)
{
    const QFileInfo info(target);
    return QDir(info.absolutePath()).filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".rewrite"));
}

} // namespace

class RecordingSession::RecordOwner : public RecordingMetadataWriter::Owner {
public:
    explicit RecordOwner(RecordingSession* session) : m_session(session) {}
    std::optional<RecordingMetadata> applyChange(const std::function<void(RecordingMetadata&)>& change) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_session)
            return std::nullopt;
        return m_session->applyOwnedChange(change);
    }
    /// Waits for a change in flight.
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_session = nullptr;
    }

private:
    std::mutex m_mutex;
    RecordingSession* m_session;
};

std::optional<QString> makeRecordingFolder(const QString& baseDirectory)
{
    // One name per second; the lock keeps two sessions of one second apart.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    qint64 seconds = QDateTime::currentSecsSinceEpoch();
    QString candidate = QDir(baseDirectory).filePath(QString::number(seconds));
    while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
        candidate = QDir(baseDirectory).filePath(QString::number(++seconds));
    if (!QDir().mkpath(candidate)) {
        logErrorMessage("Could not create output directory");
        return std::nullopt;
    }
    logDebug(QStringLiteral("Created output directory ") + QDir(baseDirectory).relativeFilePath(candidate));
    return candidate;
}

RecordingSession::RecordingSession(Options options, const RecordingMetadataWriter& writer,
                                   const RecordingRepository* repository, NotificationCenter* notifications)
    : m_kind(options.kind), m_source(options.source), m_audioFormat(options.audioFormat),
      m_llmEnabled(options.llmEnabled), m_organizationId(std::move(options.organizationId)), m_writer(writer),
      m_repository(repository), m_notifications(notifications), m_metadata(std::move(options.initialMetadata)),
      m_audioByteWriter(std::move(options.audioByteWriter)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("velm.wavefilewriter")))
{
    if (m_source == Source::microphone)
        m_startedAt = QDateTime::currentMSecsSinceEpoch();
    m_capturing = m_kind == Kind::dictation && m_source == Source::microphone;
    m_metadata.kind = m_kind == Kind::meeting ? RecordingKind::meeting : RecordingKind::dictation;
    m_folderPath = makeRecordingFolder(options.baseDirectory);
    if (m_folderPath) {
        m_owner = std::make_shared<RecordOwner>(this);
        m_writer.setOwner(*m_folderPath, m_owner);
    }
    if (m_kind == Kind::meeting && m_source == Source::microphone && m_folderPath) {
        m_phase = MeetingPhase::recording;
        {
            // Without a folder off the disk (or with one in memory), the
            // spill keeps only the reserve that names what is held.
            m_spill = std::make_shared<MeetingWriteSpill>(options.heldWritesFolder, *m_folderPath,
                                                          options.heldWritesInMemory);
            // Each refusal of the audio is copied, at its place in the stream.
            m_audioByteWriter = [inner = std::move(m_audioByteWriter),
                                 spill = m_spill](int descriptor, const void* data, std::size_t length) -> ssize_t {
                const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
                const ssize_t written = inner ? inner(descriptor, data, length) : ::write(descriptor, data, length);
                if (written < 0 && (errno == ENOSPC || errno == EDQUOT) && at >= 0) {
                    const int refusal = errno;
                    spill->audioRefused(qint64(at), data, length);
                    errno = refusal;
                }
                return written;
            };
        }
        // Written before any audio, so that a meeting cut off at any point
        // is found at the next launch.
        QFile marker(QDir(*m_folderPath).filePath(kMeetingInProgressFileName));
        if (!marker.open(QIODevice::WriteOnly))
            logErrorMessage(
                QStringLiteral("Could not mark the meeting folder as recording: %1").arg(marker.errorString()));
    }
    if (m_capturing && m_folderPath) {
        // The text is handed on before the audio is on disk: meta.json exists
        // from the start, so a crash after the paste still leaves a folder
        // the next launch takes into the history. No row and no announcement
        // yet: the history shows the dictation once it has audio.
        m_executor->post([this] {
            try {
                m_writer.write(*m_folderPath, m_metadata);
            } catch (const std::exception& error) {
                logErrorMessage(QStringLiteral("Failed to write the first recording metadata in %1: %2")
                                    .arg(*m_folderPath, localizedDescriptionOf(error)));
            }
        });
    }
}

RecordingSession::~RecordingSession()
{
    // A change in flight through the owner ends first; later ones go to the file.
    if (m_owner) {
        m_owner->detach();
        m_writer.setOwner(*m_folderPath, {});
    }
    *m_alive = false;
    m_executor->post([this] {
        // A last try of what a full disk held (the program quits).
        if (m_phase == MeetingPhase::ended)
            retryHeldWrites(true);
        // An unfinished stream is closed so that its file stays readable.
        if (m_encoder) {
            try {
                m_encoder->finish();
            } catch (...) {
            }
            m_encoder.reset();
        }
    });
    // The queued writes run first, while the writer is still reachable: they
    // ask it whether they run on it (a save reads the audio's length).
    waitForWrites();
    m_executor.reset();
}

template <typename Function> auto RecordingSession::onWriter(Function function)
{
    using Result = std::invoke_result_t<Function>;
    if (m_executor->isCurrent())
        return function();
    std::packaged_task<Result()> task(std::move(function));
    auto future = task.get_future();
    m_executor->post([&task] { task(); });
    return future.get();
}

void RecordingSession::setAudioWriteFailureHandler(std::function<void(const Error&)> handler)
{
    onWriter([this, &handler] { m_onAudioWriteFailure = std::move(handler); });
}

void RecordingSession::setSaveFailureHandler(std::function<void(const QString&)> handler)
{
    onWriter([this, &handler] { m_onSaveFailure = std::move(handler); });
}

void RecordingSession::setStorageEventHandler(std::function<void(StorageEvent, const QString&)> handler)
{
    onWriter([this, &handler] { m_onStorageEvent = std::move(handler); });
}

std::optional<QString> RecordingSession::audioFilePath() const
{
    if (!m_folderPath) {
        logErrorMessage("No active output folder URL");
        return std::nullopt;
    }
    return QDir(*m_folderPath)
        .filePath(m_audioFormat == RecordingAudioFormat::ogg ? kRecordingOggFileName : kRecordingWavFileName);
}

void RecordingSession::writeWaveSamples(std::vector<float> samples, std::optional<bool> append,
                                        std::function<void()> completion)
{
    if (!m_folderPath) {
        logErrorMessage("No output file URL available");
        if (completion)
            completion();
        return;
    }
    const QString target = QDir(*m_folderPath).filePath(kRecordingWavFileName);
    captureSamples(samples, append == false);
    m_executor->post([this, samples = std::move(samples), append, target, completion = std::move(completion)] {
        if (skipDiscarded(completion))
            return;
        // Decided here, after the writes queued before: decided by the
        // caller, two quick chunks would both start a new file.
        const bool appending = append.value_or(QFileInfo::exists(target));
        bool written = false;
        // A discard removes the folder at once: never while the audio is being
        // written, and a write after it finds the folder gone.
        m_writer.withFolderLocked(*m_folderPath, [&] {
            if (!QFileInfo(*m_folderPath).isDir()) {
                written = false;
            } else if (appending) {
                written = WavIO::append(samples, target);
            } else if (QFileInfo::exists(target)) {
                const QString temporary = besideTarget(target);
                written = WavIO::write(samples, temporary) && swapInto(temporary, target);
                if (!written)
                    QFile::remove(temporary);
            } else {
                written = WavIO::write(samples, target);
            }
        });
        if (written) {
            logDebug(QStringLiteral("Wrote %1 samples to %2 WAV file")
                         .arg(samples.size())
                         .arg(appending ? QStringLiteral("existing") : QStringLiteral("new")));
            if (!appending)
                saveOnWriter();
        } else {
            logErrorMessage(QStringLiteral("Failed to write audio chunk to ") + target);
        }
        if (completion)
            completion();
    });
}

void RecordingSession::failStream(const Error& error)
{
    if (m_opusStreamFailed)
        return;
    m_opusStreamFailed = true;
    // What the stream was given from here on never reaches the disk.
    m_audioIncomplete = true;
    if (m_onAudioWriteFailure)
        m_onAudioWriteFailure(error);
}

void RecordingSession::resetStream()
{
    m_encoder.reset();
    m_opusSamplesWritten = 0;
    m_opusStreamFailed = false;
}

void RecordingSession::writeOpusSamples(std::vector<float> samples, bool rewrite, std::function<void()> completion)
{
    if (!m_folderPath) {
        logErrorMessage("No ogg output URL available");
        if (completion)
            completion();
        return;
    }
    if (samples.empty()) {
        if (completion)
            completion();
        return;
    }
    const QString target = QDir(*m_folderPath).filePath(kRecordingOggFileName);
    captureSamples(samples, rewrite);
    m_executor->post(
        [this, samples = std::move(samples), rewrite, target, completion = std::move(completion)]() mutable {
            if (skipDiscarded(completion))
                return;
            if (rewrite) {
                // The new audio is complete on disk before it replaces the old.
                if (m_encoder) {
                    try {
                        m_encoder->finish();
                    } catch (...) {
                    }
                }
                const QString temporary = besideTarget(target);
                try {
                    const qint64 count = qint64(samples.size());
                    {
                        OpusOggStreamEncoder encoder(kOpusSampleRate, temporary);
                        encoder.append(std::move(samples));
                        encoder.finish();
                    }
                    if (!swapInto(temporary, target))
                        throw DomainError(QStringLiteral("RecordingSession"), errno,
                                          QStringLiteral("Could not replace ") + target);
                    resetStream();
                    m_opusSamplesWritten = count;
                    saveOnWriter();
                } catch (const std::exception& error) {
                    QFile::remove(temporary);
                    logErrorMessage("Failed to finish opus rewrite:", localizedDescriptionOf(error));
                    crashReporter().captureError(error);
                }
                if (completion)
                    completion();
                return;
            }
            // Writes a full disk or a removed folder refused are tried again.
            retryHeldWrites();
            const qint64 count = qint64(samples.size());
            // A meeting's audio is on disk after each flush, not only when a
            // page is due: a crash then loses at most the audio not yet flushed.
            const bool pageOut = m_kind == Kind::meeting;
            if (m_encoder) {
                m_encoder->append(std::move(samples), pageOut);
            } else if (m_opusStreamFailed) {
                if (completion)
                    completion();
                return;
            } else {
                try {
                    std::weak_ptr<std::atomic<bool>> alive = m_alive;
                    SerialExecutor* executor = m_executor.get();
                    m_encoder = std::make_unique<OpusOggStreamEncoder>(
                        kOpusSampleRate, target,
                        [this, alive, executor](const Error& error) {
                            const auto living = alive.lock();
                            if (!living || !*living)
                                return;
                            const QString text = error.localizedDescription();
                            executor->post([this, text] {
                                failStream(DomainError(QStringLiteral("OpusOggStreamEncoder"), 1, text));
                            });
                        },
                        m_audioByteWriter,
                        [this, alive, executor](bool held, const Error& why) {
                            const auto living = alive.lock();
                            if (!living || !*living)
                                return;
                            const QString text = held ? why.localizedDescription() : QString();
                            executor->post([this, held, text] {
                                if (!held && m_spill)
                                    m_spill->audioWritten();
                                tellStorage(held ? StorageEvent::audioHeld : StorageEvent::audioWritten, text);
                                if (!held && m_phase == MeetingPhase::ended)
                                    removeMarkerIfWhole();
                            });
                        });
                } catch (const Error& error) {
                    logErrorMessage("Failed to start opus stream:", error.localizedDescription());
                    crashReporter().captureError(error);
                    failStream(error);
                    if (completion)
                        completion();
                    return;
                }
                saveOnWriter();
                m_encoder->append(std::move(samples), pageOut);
            }
            m_opusSamplesWritten += count;
            if (m_spill)
                m_spill->audioGiven(m_opusSamplesWritten);
            if (completion)
                completion();
        });
}

void RecordingSession::writeMeetingChunk(std::vector<float> samples)
{
    if (m_kind != Kind::meeting) {
        logErrorMessage("writeMeetingChunk on a non-meeting session");
        return;
    }
    writeOpusSamples(std::move(samples), false);
}

void RecordingSession::finishOpusStream(std::function<void()> completion)
{
    m_executor->post([this, completion = std::move(completion)] {
        // A folder removed meanwhile is made again first, so the stream ends in a file.
        retryHeldWrites(true);
        if (m_encoder)
            finishHeldStream();
        if (completion)
            completion();
    });
}

std::optional<QString> RecordingSession::heldWritesCopy() const
{
    if (m_spill && m_spill->holdsCopy())
        return m_spill->location();
    return std::nullopt;
}

bool RecordingSession::audioLost()
{
    return onWriter([this] { return m_audioIncomplete; });
}

bool RecordingSession::filesAreWhole()
{
    return onWriter([this] {
        return m_record == RecordWrite::written && !m_audioIncomplete && !(m_encoder && m_encoder->isHolding()) &&
               m_folderPath && QFileInfo(*m_folderPath).isDir();
    });
}

double RecordingSession::audioSecondsOnDisk()
{
    return onWriter(
        [this] { return double(m_encoder ? m_encoder->samplesOnDisk() : m_opusSamplesOnDisk) / kOpusSampleRate; });
}

std::vector<float> RecordingSession::loadSamples()
{
    if (!m_folderPath) {
        logErrorMessage("Recording folder URL is nil");
        return {};
    }
    return onWriter([this] {
        const QString ogg = QDir(*m_folderPath).filePath(kRecordingOggFileName);
        const QString wav = QDir(*m_folderPath).filePath(kRecordingWavFileName);
        const bool oggFirst = m_audioFormat == RecordingAudioFormat::ogg;
        QString chosen = oggFirst ? ogg : wav;
        if (!QFileInfo::exists(chosen))
            chosen = oggFirst ? wav : ogg;
        if (!QFileInfo::exists(chosen))
            return std::vector<float>();
        try {
            if (chosen.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive)) {
                OggOpusReader::Incremental reader(chosen);
                std::vector<float> samples;
                // A meeting's whole audio: grown by doubling, its copies
                // would briefly hold half as much again. A second over what
                // the writer counted covers the codec's last frame.
                const qint64 onDisk = m_encoder ? m_encoder->samplesOnDisk() : m_opusSamplesOnDisk;
                if (onDisk > 0)
                    samples.reserve(std::size_t(onDisk + kOpusSampleRate));
                // Decoded straight into the samples: a step of 64 kB is some
                // 30 s of audio, which would otherwise be held twice.
                while (!reader.atEOF())
                    reader.readAvailableInto(samples, 65536);
                return samples;
            }
            return WavIO::readSamples(chosen).value_or(std::vector<float>());
        } catch (const std::exception& error) {
            logErrorMessage("Failed to read recording audio:", localizedDescriptionOf(error));
            return std::vector<float>();
        }
    });
}

void RecordingSession::captureSamples(const std::vector<float>& samples, bool replace)
{
    std::lock_guard lock(m_capturedMutex);
    if (!m_capturing)
        return;
    if (replace) {
        m_captured.clear();
        m_capturedTooLong = false;
    }
    if (m_capturedTooLong)
        return;
    // A long dictation is read back from its file: kept whole in memory it
    // would grow by megabytes a minute for as long as the user speaks.
    if (m_captured.size() + samples.size() > size_t(kCapturedSecondsMost) * kOpusSampleRate) {
        std::vector<float>().swap(m_captured);
        m_capturedTooLong = true;
        return;
    }
    m_captured.insert(m_captured.end(), samples.begin(), samples.end());
}

std::vector<float> RecordingSession::takeCapturedSamples()
{
    std::lock_guard lock(m_capturedMutex);
    m_capturing = false;
    m_capturedTooLong = false;
    return std::exchange(m_captured, {});
}

double RecordingSession::audioDuration()
{
    if (!m_folderPath)
        return 0;
    if (m_audioFormat == RecordingAudioFormat::ogg) {
        const auto info = oggAudioInfo();
        return info ? double(info->duration) : 0.0;
    }
    // The length of the audio, not the time since the session began.
    return double(wavAudioInfo().duration);
}

namespace {
/// The size of a file, or why it cannot be had.
std::optional<quint64> fileSizeOf(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("No such file: ") + path;
        return std::nullopt;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("Not a file: ") + path;
        return std::nullopt;
    }
    return quint64(info.size());
}
} // namespace

std::optional<RecordingSession::AudioInfo> RecordingSession::oggAudioInfo()
{
    if (!m_folderPath)
        return std::nullopt;
    // On the writer: the count includes every write queued before this call.
    // Audio that never reached the disk, or waits for it, is not counted.
    const qint64 samples = onWriter([this] {
        const bool short_ = m_audioIncomplete || (m_encoder && m_encoder->isHolding());
        if (!short_)
            return m_opusSamplesWritten;
        return std::min(m_opusSamplesWritten, m_encoder ? qint64(m_encoder->samplesOnDisk()) : m_opusSamplesOnDisk);
    });
    const float duration = float(double(samples) / kOpusSampleRate);
    QString error;
    const auto size = fileSizeOf(QDir(*m_folderPath).filePath(kRecordingOggFileName), &error);
    if (!size) {
        if (samples == 0)
            return std::nullopt;
        logErrorMessage("Error getting ogg audio file attributes: " + error);
        return AudioInfo{duration, std::nullopt};
    }
    return AudioInfo{duration, size};
}

RecordingSession::AudioInfo RecordingSession::wavAudioInfo()
{
    if (!m_folderPath)
        return {};
    const QString path = QDir(*m_folderPath).filePath(kRecordingWavFileName);
    // Reads the file on the writer, after the writes queued before this call.
    const float duration = onWriter([&path] { return WavIO::duration(path); });
    QString error;
    const auto size = fileSizeOf(path, &error);
    if (!size)
        logErrorMessage("Error getting file attributes: " + error);
    return AudioInfo{duration, size};
}

qint64 RecordingSession::elapsedMilliseconds() const
{
    return m_startedAt ? QDateTime::currentMSecsSinceEpoch() - *m_startedAt : 0;
}

bool RecordingSession::skipDiscarded(const std::function<void()>& completion)
{
    // Audio still queued when the dictation was thrown away (the stop does
    // not wait for the writer) has nowhere to go: no error, no new file.
    if (!m_discarded.load())
        return false;
    if (completion)
        completion();
    return true;
}

void RecordingSession::discard()
{
    if (!m_folderPath)
        return;
    m_discarded.store(true);
    if (m_spill)
        m_spill->discard();
    // Under the recording's writer lock: a save in flight either finishes
    // before the folder goes or finds it gone.
    if (!m_writer.removeRecording(*m_folderPath))
        logErrorMessage(QStringLiteral("Failed to delete contents of recording folder ") + *m_folderPath);
    m_executor->post([this] {
        if (m_encoder) {
            m_encoder->setConsumed(false);
            m_encoder.reset();
        }
        if (m_repository) {
            if (DatabaseQueue* queue = m_repository->database().queue()) {
                try {
                    queue->write([this](SqlConnection& db) { RecordingRepository::deleteRecordingRow(m_id, db); });
                } catch (const std::exception& error) {
                    logErrorMessage(QStringLiteral("Failed to delete recording row %1: %2")
                                        .arg(m_id.toString(QUuid::WithoutBraces), localizedDescriptionOf(error)));
                }
            }
        }
        if (m_notifications)
            m_notifications->post(notifications::DBRecordingUpdate);
    });
}

bool RecordingSession::saveOnWriter(Telling telling)
{
    if (!m_folderPath) {
        logErrorMessage("[IO] Could not form metadata URL (no recording folder) - possibly already cleaned up");
        return false;
    }
    if (m_phase == MeetingPhase::recording && !m_discarded.load() && !QFileInfo(*m_folderPath).isDir())
        restoreFolder(); // removed while the meeting records: made again
    if (!QFileInfo(*m_folderPath).isDir()) {
        logErrorMessage(QStringLiteral("[IO] Recording folder no longer exists: ") + *m_folderPath);
        if (m_phase == MeetingPhase::recording && !m_discarded.load()) {
            m_record = RecordWrite::pending;
            m_recordFailure = QCoreApplication::translate("RecordingSession",
                                                          "The recording folder was removed and cannot be made again.");
            if (m_onSaveFailure && telling == Telling::told)
                m_onSaveFailure(m_recordFailure);
        }
        return false;
    }
    try {
        m_writer.write(*m_folderPath, m_metadata);
    } catch (const std::exception& error) {
        // Nothing is announced for data that is not on disk. A meeting's
        // record waits in memory and is written again (retryHeldWrites).
        logErrorMessage(QStringLiteral("Failed to write recording metadata in %1: %2")
                            .arg(*m_folderPath, localizedDescriptionOf(error)));
        if (telling == Telling::told)
            crashReporter().captureError(error);
        // A record too large to be read back stays so however often it is
        // tried; only a change (which saves at once) can shrink it.
        const auto* refusal = dynamic_cast<const Error*>(&error);
        const bool tooLarge = refusal && refusal->code() == EFBIG &&
                              refusal->domain() == QLatin1String(RecordingMetadataWriter::kErrorDomain);
        m_record = tooLarge ? RecordWrite::tooLarge : RecordWrite::pending;
        m_recordFailure = localizedDescriptionOf(error);
        if (m_spill && !tooLarge)
            m_spill->recordRefused(m_metadata.toJson(), m_phase == MeetingPhase::ended);
        // Told when a write the recording asked for fails, not at each retry.
        if (m_onSaveFailure && telling == Telling::told)
            m_onSaveFailure(m_recordFailure);
        return false;
    }
    if (std::exchange(m_record, RecordWrite::written) != RecordWrite::written) {
        logMessage("[IO] The recording's metadata was written again after failed writes");
        if (m_spill)
            m_spill->recordWritten();
        tellStorage(StorageEvent::metadataWritten);
    }
    if (m_phase == MeetingPhase::ended)
        removeMarkerIfWhole();
    if (m_repository) {
        try {
            const QString folderName = QFileInfo(*m_folderPath).fileName();
            const RecordingContext context{m_id, *m_folderPath, m_source == Source::file, m_llmEnabled,
                                           m_organizationId};
            m_repository->saveRecording(m_metadata.makeTableRow(m_id, folderName, context.fromFile), context);
        } catch (const std::exception& error) {
            logErrorMessage("Failed to save recording to database:", localizedDescriptionOf(error));
        }
    }
    if (m_notifications)
        m_notifications->postOnMain(notifications::recordingSaved, *m_folderPath);
    return true;
}

RecordingMetadata RecordingSession::metadata()
{
    return onWriter([this] { return m_metadata; });
}

void RecordingSession::readMetadata(std::function<void(RecordingMetadata)> done)
{
    m_executor->post([this, done = std::move(done)] { done(m_metadata); });
}

void RecordingSession::save()
{
    m_executor->post([this] { saveOnWriter(); });
}

void RecordingSession::updateMetadata(std::function<void(RecordingMetadata&)> change)
{
    m_executor->post([this, change = std::move(change)] {
        change(m_metadata);
        saveOnWriter();
    });
}

void RecordingSession::saveResult(QString text, std::vector<RecordingSegment> segments,
                                  std::vector<RecordingSpeaker> speakers, std::optional<qint64> processingTime)
{
    m_executor->post([this, text, segments = std::move(segments), speakers = std::move(speakers), processingTime] {
        m_metadata.rawResult = text;
        m_metadata.result = text;
        m_metadata.segments = segments;
        if (!speakers.empty())
            m_metadata.speakers = speakers;
        m_metadata.duration = qint64(audioDuration() * 1000.0);
        if (processingTime)
            m_metadata.processingTime = *processingTime;
        saveOnWriter();
    });
}

void RecordingSession::saveAudioDuration()
{
    m_executor->post([this] {
        m_metadata.duration = qint64(audioDuration() * 1000.0);
        saveOnWriter();
    });
}

void RecordingSession::keepUntranscribed()
{
    m_executor->post([this] {
        if (!m_metadata.result.isEmpty() || !m_metadata.rawResult.isEmpty())
            return;
        m_metadata.duration = qint64(audioDuration() * 1000.0);
        m_metadata.endedUnexpectedly = true;
        saveOnWriter();
    });
}

void RecordingSession::updateVoiceModel(QString key, QString name)
{
    m_executor->post([this, key, name] {
        m_metadata.modelKey = key;
        m_metadata.modelName = name;
        saveOnWriter();
    });
}

void RecordingSession::updateMeetingDetails(std::optional<QString> title, QStringList attendees,
                                            std::optional<QString> calendarEventID,
                                            std::optional<QString> calendarEventTitle)
{
    m_executor->post([this, title, attendees, calendarEventID, calendarEventTitle] {
        if (title && !title->isEmpty())
            m_metadata.title = title;
        if (!attendees.isEmpty())
            m_metadata.attendees = attendees;
        if (calendarEventID && !calendarEventID->isEmpty())
            m_metadata.calendarEventID = calendarEventID;
        if (calendarEventTitle && !calendarEventTitle->isEmpty())
            m_metadata.calendarEventTitle = calendarEventTitle;
        saveOnWriter();
    });
}

void RecordingSession::saveLanguageModelResult(std::optional<QString> llmResult, QString prompt,
                                               std::optional<qint64> processingTime)
{
    m_executor->post([this, llmResult, prompt, processingTime] {
        m_metadata.llmResult = llmResult;
        m_metadata.prompt = prompt;
        if (!m_metadata.languageModelProcessingTime)
            m_metadata.languageModelProcessingTime = processingTime;
        saveOnWriter();
    });
}

void RecordingSession::updateNotes(QString title, QString privateNotes, std::optional<QString> privateNotesTitle,
                                   std::function<void(bool written)> done)
{
    m_executor->post([this, title, privateNotes, privateNotesTitle, done = std::move(done)] {
        m_metadata.title = title.isEmpty() ? std::nullopt : std::optional(title);
        // Notes the user deleted are gone from the file too.
        m_metadata.privateNotes = privateNotes.isEmpty() ? std::nullopt : std::optional(privateNotes);
        m_metadata.privateNotesTitle =
            privateNotesTitle && !privateNotesTitle->isEmpty() ? privateNotesTitle : std::nullopt;
        // A discarded meeting keeps nothing, and nothing is missing.
        const bool written = m_discarded.load() || saveOnWriter();
        if (done)
            done(written);
    });
}

void RecordingSession::saveMeetingNotes(FinishedMeetingNotes notes)
{
    // The record in memory holds every change made to it (the review's
    // through the owner), so the rule sees what the user named and wrote.
    m_executor->post([this, notes = std::move(notes)] {
        applyFinishedMeetingNotes(m_metadata, notes);
        saveOnWriter();
    });
}

RecordingMetadata RecordingSession::applyOwnedChange(const std::function<void(RecordingMetadata&)>& change)
{
    return onWriter([this, &change]() -> RecordingMetadata {
        const QString metaPath =
            m_folderPath ? QDir(*m_folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName)) : QString();
        if (m_discarded.load() || !m_folderPath)
            throw fileWriteError(metaPath, ENOENT);
        // On a copy: a change that throws leaves the record as it was.
        RecordingMetadata changed = m_metadata;
        change(changed);
        m_metadata = std::move(changed);
        if (saveOnWriter())
            return m_metadata;
        if (m_phase == MeetingPhase::none)
            throw fileWriteError(metaPath, EIO);
        throw DomainError(
            QStringLiteral("RecordingSession"), ENOSPC,
            QCoreApplication::translate("RecordingSession", "It is kept and written as soon as the disk takes it (%1).")
                .arg(m_recordFailure));
    });
}

void RecordingSession::forgetRepository()
{
    waitForWrites();
    onWriter([this] { m_repository = nullptr; });
}

void RecordingSession::waitForWrites()
{
    // Audio handed to the encoder is only written once its worker has run.
    onWriter([this] {
        if (m_encoder)
            m_encoder->waitForAppends();
    });
}

} // namespace velm
