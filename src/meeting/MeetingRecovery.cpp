#include "meeting/MeetingRecovery.h"

#include "audio/OggOpusReader.h"
#include "audio/RecordingAudioFormat.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "meeting/MeetingChunkStitching.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingTranscriberPorts.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace velm {

namespace {

constexpr int kSampleRate = 16000;

/// What the folder holds, read off the main thread.
struct FolderContents {
    std::optional<RecordingMetadata> metadata;
    std::vector<float> samples;
};

/// A meeting whose meta.json cannot be read keeps its audio: the file is set
/// aside (never deleted) and a record rebuilt for the audio takes its place,
/// saying why. None when even that cannot be written (the mark stays).
std::optional<RecordingMetadata> rebuildDamagedRecord(const QString& folderPath, const QString& error)
{
    const QString metaPath = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    QString reason = RecordingMetadataWriter::damageOf(folderPath, error);
    if (QFileInfo(metaPath).exists() || QFileInfo(metaPath).isSymLink()) {
        QString aside = metaPath + QStringLiteral(".damaged");
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = metaPath + QStringLiteral(".damaged-%1").arg(n);
        if (std::rename(QFile::encodeName(metaPath).constData(), QFile::encodeName(aside).constData()) != 0) {
            logErrorMessage(QStringLiteral("[MeetingRecovery] %1: the damaged meta.json cannot be set aside")
                                .arg(QFileInfo(folderPath).fileName()));
            return std::nullopt;
        }
        reason = QCoreApplication::translate("MeetingRecovery", "%1; it is kept as %2")
                     .arg(reason, QFileInfo(aside).fileName());
    }
    const RecordingMetadata rebuilt = RecordingMetadataWriter::damagedMeetingRecord(folderPath, reason);
    try {
        RecordingMetadataWriter().write(folderPath, rebuilt);
    } catch (const std::exception& writeError) {
        logErrorMessage(QStringLiteral("[MeetingRecovery] %1: no record could be rebuilt: %2")
                            .arg(QFileInfo(folderPath).fileName(), localizedDescriptionOf(writeError)));
        return std::nullopt;
    }
    logMessage(QStringLiteral("[MeetingRecovery] %1: meta.json damaged, rebuilt from the audio")
                   .arg(QFileInfo(folderPath).fileName()));
    return rebuilt;
}

FolderContents readFolder(const QString& folderPath)
{
    FolderContents contents;
    try {
        contents.metadata = RecordingMetadataWriter::read(folderPath);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("[MeetingRecovery] meta.json of %1 unreadable: %2")
                            .arg(QFileInfo(folderPath).fileName(), localizedDescriptionOf(error)));
        contents.metadata = rebuildDamagedRecord(folderPath, localizedDescriptionOf(error));
        if (!contents.metadata)
            return contents;
    }
    // A stream cut off mid-page decodes up to its last complete page.
    const QString audio = QDir(folderPath).filePath(kRecordingOggFileName);
    if (!QFileInfo::exists(audio))
        return contents;
    try {
        OggOpusReader::Incremental reader(audio);
        while (!reader.atEOF()) {
            const std::vector<float> piece = reader.readAvailable();
            contents.samples.insert(contents.samples.end(), piece.begin(), piece.end());
        }
    } catch (const std::exception& error) {
        // What decoded before the damage is the meeting's audio.
        logMessage(QStringLiteral("[MeetingRecovery] audio of %1 decodes to %2 s, then: %3")
                       .arg(QFileInfo(folderPath).fileName())
                       .arg(double(contents.samples.size()) / kSampleRate, 0, 'f', 1)
                       .arg(localizedDescriptionOf(error)));
    }
    return contents;
}

QCoro::Task<FolderContents> readFolderInBackground(QString folderPath)
{
    auto done = std::make_shared<OneShotEvent>();
    auto result = std::make_shared<FolderContents>();
    QThreadPool::globalInstance()->start([folderPath, done, result] {
        *result = readFolder(folderPath);
        postToMain([done] { done->set(); });
    });
    auto waiting = done->wait();
    co_await waiting;
    co_return std::move(*result);
}

double transcribedUntil(const RecordingMetadata& metadata)
{
    double until = 0;
    for (const RecordingSegment& segment : metadata.segments)
        until = std::max(until, double(segment.end));
    return until;
}

} // namespace

void appendRecoveredTail(RecordingMetadata& metadata, const MeetingChunkResult& tail)
{
    // The stored transcript as the chunk before the tail: a sentence both
    // hold at the seam (heard again in the tail's lead-in, or said just as
    // the transcript was stored) is kept once, as it is stored.
    const SampleRange before{0, tail.nominalRange.lower};
    const MeetingChunkResult stored{before, before, metadata.rawResult, metadata.segments};
    const MeetingChunkResult added = MeetingChunkStitching::trimmingRepeatedStart(stored, tail);
    const QString text = added.text.trimmed();
    if (text.isEmpty())
        return;
    auto joined = [&text](const QString& existing) {
        return existing.trimmed().isEmpty() ? text : existing.trimmed() + QLatin1Char(' ') + text;
    };
    metadata.rawResult = joined(metadata.rawResult);
    metadata.result = joined(metadata.result);
    metadata.segments.insert(metadata.segments.end(), added.segments.begin(), added.segments.end());
}

MeetingRecovery::MeetingRecovery(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

QStringList MeetingRecovery::unfinishedMeetingFolders(const QString& recordingsFolder)
{
    QStringList folders;
    const QDir base(recordingsFolder);
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo::exists(base.filePath(name) + QLatin1Char('/') + kMeetingInProgressFileName))
            folders << base.filePath(name);
    return folders;
}

QCoro::Task<void> MeetingRecovery::recover(QStringList folderPaths)
{
    const QPointer<MeetingRecovery> self(this);
    for (const QString& folderPath : folderPaths) {
        auto recovering = recoverFolder(folderPath);
        const bool recovered = co_await std::move(recovering);
        if (!self)
            co_return;
        emit folderRecovered(folderPath, recovered);
    }
}

QCoro::Task<bool> MeetingRecovery::recoverFolder(QString folderPath)
{
    const QPointer<MeetingRecovery> self(this);
    const QString folderName = QFileInfo(folderPath).fileName();
    const QString marker = QDir(folderPath).filePath(kMeetingInProgressFileName);
    m_published.setTranscribing(folderName);
    auto reading = readFolderInBackground(folderPath);
    FolderContents contents = co_await std::move(reading);
    if (!self)
        co_return false;
    if (!contents.metadata) {
        // Not even a rebuilt record could be written (a full disk): the mark
        // stays, so the next launch tries again.
        m_published.clear(folderName);
        co_return false;
    }
    const double audioSeconds = double(contents.samples.size()) / kSampleRate;
    const double from = std::min(transcribedUntil(*contents.metadata), audioSeconds);
    logMessage(QStringLiteral("[MeetingRecovery] %1: %2 s of audio, transcript to %3 s, stored duration %4 s")
                   .arg(folderName)
                   .arg(audioSeconds, 0, 'f', 1)
                   .arg(from, 0, 'f', 1)
                   .arg(double(contents.metadata->duration) / 1000.0, 0, 'f', 1));

    std::optional<MeetingChunkResult> tail;
    std::optional<QString> tailFailure;
    if (audioSeconds - from >= kMinimumTailSeconds) {
        const qint64 end = qint64(contents.samples.size());
        const SampleRange nominal{std::min(end, qint64(std::llround(from * kSampleRate))), end};
        const SampleRange audio{std::max<qint64>(0, nominal.lower - kTailPreRollSamples), end};
        MeetingTranscriptionRequest request;
        request.samples.assign(contents.samples.begin() + audio.lower, contents.samples.end());
        request.mode = m_deps.modes.ensureMeetingMode();
        request.model = m_deps.modes.voiceModel(request.mode.voiceModelID);
        request.label = QStringLiteral("meeting-chunk");
        contents.samples = {};
        try {
            auto transcribing = m_deps.voiceModel.transcribe(std::move(request));
            VoiceModelStageOutput output = co_await std::move(transcribing);
            if (!self)
                co_return false;
            // Times within the upload onto the meeting's, what lies in the
            // lead-in left to the stored transcript.
            tail = MeetingChunkStitching::makeChunkResult(
                output.text, std::vector<RecordingSegment>(output.segments.begin(), output.segments.end()), nominal,
                audio, kSampleRate);
            logMessage(QStringLiteral("[MeetingRecovery] %1: tail of %2 s transcribed, %3 characters")
                           .arg(folderName)
                           .arg(audioSeconds - from, 0, 'f', 1)
                           .arg(tail->text.size()));
        } catch (const std::exception& error) {
            if (!self)
                co_return false;
            // The length and the mark are still put right; the tail stays in
            // the audio, which the recording's own transcription can redo.
            tailFailure = localizedDescriptionOf(error);
            logErrorMessage(
                QStringLiteral("[MeetingRecovery] %1: tail not transcribed: %2").arg(folderName, *tailFailure));
        }
    }

    const qint64 duration = qint64(audioSeconds * 1000.0);
    auto change = [duration, tail](RecordingMetadata& metadata) {
        if (duration > 0)
            metadata.duration = duration;
        if (tail)
            appendRecoveredTail(metadata, *tail);
        metadata.endedUnexpectedly = true;
    };
    auto updating = m_deps.updateMetadata(folderPath, change);
    const bool written = co_await std::move(updating);
    if (!self)
        co_return false;
    // Left in place when meta.json could not be written: the next launch tries again.
    if (written)
        QFile::remove(marker);
    // Cleared only now, so the row goes from the running state straight to
    // the stored mark and text. A tail that failed stays shown, with why:
    // the user can process the recording again.
    if (written && tailFailure)
        m_published.setNotTranscribed(folderName, *tailFailure);
    else
        m_published.clear(folderName);
    co_return written;
}

} // namespace velm
