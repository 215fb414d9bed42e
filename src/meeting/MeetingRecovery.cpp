#include "meeting/MeetingRecovery.h"

#include "audio/OggOpusReader.h"
#include "audio/RecordingAudioFormat.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "meeting/MeetingChunkStitching.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/MeetingTranscriberPorts.h"
#include "platform/DesktopNotifications.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <stdio.h>

namespace velm {

namespace {

constexpr int kSampleRate = 16000;

/// What the folder holds, read off the main thread.
struct FolderContents {
    std::optional<RecordingMetadata> metadata;
    std::vector<float> samples;
    /// meta.json could not be read this time, for a reason that is not
    /// damage (a passing system error, a record of another version): nothing
    /// was changed, and the read is tried again.
    std::optional<QString> unreadable;
};

/// Sets a damaged meta.json aside, beside every file set aside before;
/// none when it cannot be.
std::optional<QString> setAside(const QString& metaPath)
{
    const QByteArray from = QFile::encodeName(metaPath);
    for (int n = 1; n < 1000; ++n) {
        const QString aside = metaPath + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        // Never over a file set aside before, even one made meanwhile.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE) ==
            0)
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

/// A meeting whose meta.json is damaged keeps its audio: the file is set
/// aside (never deleted) and a record rebuilt for the audio takes its place,
/// saying why. None when even that cannot be written (the mark stays).
std::optional<RecordingMetadata> rebuildDamagedRecord(const QString& folderPath, const QString& error)
{
    const QString metaPath = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    QString reason = RecordingMetadataWriter::damageOf(folderPath, error);
    if (QFileInfo(metaPath).isFile() && QFileInfo(metaPath).size() > FileSizeLimit::recordingMetadata)
        reason = QCoreApplication::translate("RecordingMetadataWriter", "its meta.json was larger than %1 MB")
                     .arg(FileSizeLimit::recordingMetadata >> 20);
    if (QFileInfo(metaPath).exists() || QFileInfo(metaPath).isSymLink()) {
        const std::optional<QString> aside = setAside(metaPath);
        if (!aside) {
            logErrorMessage(QStringLiteral("[MeetingRecovery] %1: the damaged meta.json cannot be set aside")
                                .arg(QFileInfo(folderPath).fileName()));
            return std::nullopt;
        }
        reason = QCoreApplication::translate("MeetingRecovery", "%1; it is kept as %2")
                     .arg(reason, QFileInfo(*aside).fileName());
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

/// Only a meta.json that is missing, empty, too large to be read or not JSON
/// at all is damaged; any other failure to read it leaves it as it is.
FolderContents readMetadata(const QString& folderPath, const MeetingRecovery::MetadataFileReader& readFile)
{
    FolderContents contents;
    const QString folderName = QFileInfo(folderPath).fileName();
    const QString metaPath = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    std::optional<QString> damage;
    QByteArray bytes;
    if (!QFileInfo::exists(metaPath)) {
        damage = QString();
    } else {
        try {
            bytes = readFile ? readFile(metaPath) : readFileContents(metaPath, FileSizeLimit::recordingMetadata);
            if (bytes.isEmpty())
                damage = QString();
        } catch (const std::exception& error) {
            const QFileInfo info(metaPath);
            // Past the size only a meeting still marked as recording is
            // ours; any other stays as it is for the history.
            if (!info.exists()) {
                damage = localizedDescriptionOf(error);
            } else if (info.isFile() && info.size() > FileSizeLimit::recordingMetadata &&
                       QFileInfo::exists(QDir(folderPath).filePath(kMeetingInProgressFileName))) {
                // Read bounded, as the history opens it: only what even that
                // cannot make a record of is damaged.
                try {
                    contents.metadata = RecordingMetadataWriter::read(folderPath, MetaJsonBudget());
                } catch (const Error& boundedError) {
                    if (boundedError.domain() == kCocoaErrorDomain)
                        contents.unreadable = localizedDescriptionOf(boundedError);
                    else
                        damage = localizedDescriptionOf(boundedError);
                } catch (const std::exception& boundedError) {
                    damage = localizedDescriptionOf(boundedError);
                }
            } else {
                contents.unreadable = localizedDescriptionOf(error);
            }
        }
    }
    if (!damage && !contents.unreadable && !contents.metadata) {
        QJsonParseError parsing;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsing);
        if (parsing.error != QJsonParseError::NoError || !document.isObject()) {
            damage = parsing.error != QJsonParseError::NoError
                         ? parsing.errorString()
                         : QCoreApplication::translate("MeetingRecovery", "it holds no record");
        } else {
            try {
                contents.metadata = RecordingMetadata::fromJson(bytes);
            } catch (const std::exception& error) {
                // JSON, but not a record this version reads (a newer one's):
                // what it holds is the user's, so it stays where it is.
                contents.unreadable = localizedDescriptionOf(error);
            }
        }
    }
    if (contents.unreadable) {
        logErrorMessage(QStringLiteral("[MeetingRecovery] meta.json of %1 cannot be read now: %2")
                            .arg(folderName, *contents.unreadable));
    } else if (damage) {
        logErrorMessage(QStringLiteral("[MeetingRecovery] meta.json of %1 is damaged: %2")
                            .arg(folderName, damage->isEmpty() ? QStringLiteral("missing or empty") : *damage));
        contents.metadata = rebuildDamagedRecord(folderPath, *damage);
    }
    return contents;
}

FolderContents readFolder(const QString& folderPath, const MeetingRecovery::MetadataFileReader& readFile)
{
    FolderContents contents = readMetadata(folderPath, readFile);
    if (!contents.metadata)
        return contents;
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

QCoro::Task<FolderContents> readFolderInBackground(QString folderPath, MeetingRecovery::MetadataFileReader readFile)
{
    auto done = std::make_shared<OneShotEvent>();
    auto result = std::make_shared<FolderContents>();
    QThreadPool::globalInstance()->start([folderPath, readFile, done, result] {
        *result = readFolder(folderPath, readFile);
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
    // the transcript was stored) is kept once, as it is stored; one only the
    // lead-in holds is added.
    const SampleRange before{0, tail.nominalRange.lower};
    const MeetingChunkResult stored{before, before, metadata.rawResult, metadata.segments};
    const MeetingChunkResult added = MeetingChunkStitching::trimmingRepeatedStart(
        stored, MeetingChunkStitching::withoutLeadInHeardBefore(stored, tail));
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

FinishedMeetingNotes finishedMeetingNotesOf(const MeetingNotesResult& notes)
{
    return {notes.title,       notes.succeeded, notes.templateKey,   notes.templateName,
            notes.summaryBody, notes.prompt,    notes.processingTime};
}

std::vector<SampleRange> recoveredTailPieces(const std::vector<float>& samples, qint64 from, qint64 end)
{
    constexpr qint64 kSearchSamples = 10 * kSampleRate;
    constexpr qint64 kWindowSamples = kSampleRate / 10;
    end = std::min(end, qint64(samples.size()));
    std::vector<SampleRange> pieces;
    while (end - from > MeetingRecovery::kTailPieceSamples) {
        // The quietest window near the piece's end becomes the cut.
        const qint64 limit = from + MeetingRecovery::kTailPieceSamples;
        qint64 cut = limit;
        double quietest = std::numeric_limits<double>::infinity();
        for (qint64 at = limit - kSearchSamples; at + kWindowSamples <= limit; at += kWindowSamples) {
            double energy = 0;
            for (qint64 i = at; i < at + kWindowSamples; ++i)
                energy += double(samples[std::size_t(i)]) * double(samples[std::size_t(i)]);
            if (energy < quietest) {
                quietest = energy;
                cut = at + kWindowSamples / 2;
            }
        }
        pieces.push_back({from, cut});
        from = cut;
    }
    if (end > from)
        pieces.push_back({from, end});
    return pieces;
}

MeetingRecovery::MeetingRecovery(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (!m_deps.clock)
        m_ownClock = std::make_unique<SystemMeetingClock>();
}

MeetingRecovery::~MeetingRecovery() = default;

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

QCoro::Task<void> MeetingRecovery::transcribeHeldTail(QString folderPath)
{
    const QPointer<MeetingRecovery> self(this);
    logMessage(QStringLiteral("[MeetingRecovery] %1: the audio held at the end is on disk; its tail is transcribed")
                   .arg(QFileInfo(folderPath).fileName()));
    auto recovering = recoverFolder(folderPath, false);
    co_await std::move(recovering);
}

QCoro::Task<bool> MeetingRecovery::recoverFolder(QString folderPath, bool cutOff)
{
    const QPointer<MeetingRecovery> self(this);
    const QString folderName = QFileInfo(folderPath).fileName();
    const QString marker = QDir(folderPath).filePath(kMeetingInProgressFileName);
    m_published.setTranscribing(folderName, cutOff);
    MeetingClock& clock = m_deps.clock ? *m_deps.clock : *m_ownClock;
    FolderContents contents;
    for (std::size_t attempt = 0;; ++attempt) {
        auto reading = readFolderInBackground(folderPath, m_deps.readMetadataFile);
        contents = co_await std::move(reading);
        if (!self)
            co_return false;
        if (!contents.unreadable || attempt >= std::size(kReadRetryDelaysSeconds))
            break;
        auto waiting = clock.sleep(kReadRetryDelaysSeconds[attempt]);
        co_await std::move(waiting);
        if (!self)
            co_return false;
    }
    if (contents.unreadable && !cutOff) {
        logErrorMessage(QStringLiteral("[MeetingRecovery] %1: the held tail is not transcribed").arg(folderName));
        m_published.clear(folderName);
        co_return false;
    }
    if (contents.unreadable) {
        // Left as it is, mark included: the next launch tries again.
        const QString why =
            tr("Its details could not be read (%1). Nothing was changed; it is tried again at the next launch.")
                .arg(*contents.unreadable);
        m_published.setNotTranscribed(folderName, why);
        if (m_deps.notices)
            //: Context: meetings.notice; Title when a cut-off meeting's meta.json cannot be read at launch.
            m_deps.notices->show({tr("A meeting could not be recovered"), why, {}});
        co_return false;
    }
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

    const qint64 duration = qint64(audioSeconds * 1000.0);
    std::optional<QString> tailFailure;
    bool stored = false;
    bool written = true;
    // A transcript read bounded goes on past what was read of it: where it
    // ends is unknown and its list takes no more, so only the length and the
    // mark are put right.
    if (contents.metadata->omittedSegmentCount > 0) {
        logMessage(QStringLiteral("[MeetingRecovery] %1: transcript read bounded, %2 segments left out; no tail")
                       .arg(folderName)
                       .arg(contents.metadata->omittedSegmentCount));
        tailFailure = tr("Its transcript is too long for the end of the recording to be added to it.");
    } else if (audioSeconds - from >= kMinimumTailSeconds) {
        const qint64 end = qint64(contents.samples.size());
        const qint64 start = std::min(end, qint64(std::llround(from * kSampleRate)));
        const std::vector<SampleRange> pieces = recoveredTailPieces(contents.samples, start, end);
        const auto samples = std::make_shared<const std::vector<float>>(std::move(contents.samples));
        for (const SampleRange& piece : pieces) {
            std::optional<MeetingChunkResult> result;
            try {
                auto transcribing = transcribePiece(samples, piece, folderName);
                result = co_await std::move(transcribing);
            } catch (const std::exception& error) {
                // What was stored stays; the rest is in the audio, which the
                // recording's own transcription can redo.
                tailFailure = localizedDescriptionOf(error);
            }
            if (!self)
                co_return false;
            if (!result) {
                logErrorMessage(
                    QStringLiteral("[MeetingRecovery] %1: tail not transcribed: %2").arg(folderName, *tailFailure));
                break;
            }
            logMessage(QStringLiteral("[MeetingRecovery] %1: tail %2-%3 s transcribed, %4 characters")
                           .arg(folderName)
                           .arg(double(piece.lower) / kSampleRate, 0, 'f', 1)
                           .arg(double(piece.upper) / kSampleRate, 0, 'f', 1)
                           .arg(result->text.size()));
            auto storing = store(folderPath, duration, std::move(result), cutOff);
            written = co_await std::move(storing);
            if (!self)
                co_return false;
            if (!written)
                break;
            stored = true;
        }
    }
    // The length and the mark are put right even when no text was added.
    if (!stored && written) {
        auto storing = store(folderPath, duration, std::nullopt, cutOff);
        written = co_await std::move(storing);
        if (!self)
            co_return false;
    }
    // Left in place when meta.json could not be written: the next launch tries again.
    if (written && cutOff)
        QFile::remove(marker);
    // Cleared only now, so the row goes from the running state straight to
    // the stored mark and text. A tail that failed stays shown, with why:
    // the user can process the recording again.
    if (written && tailFailure)
        m_published.setNotTranscribed(folderName, *tailFailure);
    else
        m_published.clear(folderName);
    if (written && cutOff) {
        auto noting = writeNotes(folderPath);
        co_await std::move(noting);
        if (!self)
            co_return false;
    }
    co_return written;
}

QCoro::Task<void> MeetingRecovery::writeNotes(QString folderPath)
{
    const QPointer<MeetingRecovery> self(this);
    // Read through the history's own update, so nothing written meanwhile is lost.
    auto stored = std::make_shared<std::optional<RecordingMetadata>>();
    auto reading = m_deps.updateMetadata(folderPath, [stored](RecordingMetadata& metadata) { *stored = metadata; });
    const bool read = co_await std::move(reading);
    if (!self || !read || !*stored)
        co_return;
    const RecordingMetadata& metadata = **stored;
    const bool hasNotes = (metadata.llmResult && !metadata.llmResult->trimmed().isEmpty()) ||
                          (metadata.templateSummaries && !metadata.templateSummaries->empty());
    const bool hasTitle = metadata.title && !metadata.title->trimmed().isEmpty();
    if (hasNotes && hasTitle)
        co_return;
    MeetingNotesPort::Request request;
    request.transcript = metadata.result;
    request.title = metadata.title.value_or(QString());
    request.date = parseRecordingDate(metadata.datetime).value_or(QDateTime::currentDateTimeUtc());
    request.mode = m_deps.modes.ensureMeetingMode();
    const bool allowed = !m_deps.notesAllowed || m_deps.notesAllowed();
    TranscriptOnlyMeetingNotes transcriptOnly;
    MeetingNotesPort& notes = m_deps.notes && allowed && !hasNotes && !metadata.result.trimmed().isEmpty()
                                  ? *m_deps.notes
                                  : static_cast<MeetingNotesPort&>(transcriptOnly);
    auto summarizing = notes.summarize(std::move(request), std::stop_token());
    const MeetingNotesResult output = co_await std::move(summarizing);
    if (!self)
        co_return;
    logMessage(QStringLiteral("[MeetingRecovery] %1: notes %2")
                   .arg(QFileInfo(folderPath).fileName(),
                        output.succeeded ? QStringLiteral("written") : QStringLiteral("not written, title only")));
    auto storing =
        m_deps.updateMetadata(folderPath, [notes = finishedMeetingNotesOf(output)](RecordingMetadata& metadata) {
            applyFinishedMeetingNotes(metadata, notes);
        });
    co_await std::move(storing);
}

QCoro::Task<MeetingChunkResult> MeetingRecovery::transcribePiece(std::shared_ptr<const std::vector<float>> samples,
                                                                 SampleRange nominal, QString folderName)
{
    const QPointer<MeetingRecovery> self(this);
    const SampleRange audio{std::max<qint64>(0, nominal.lower - kTailPreRollSamples), nominal.upper};
    const Mode mode = m_deps.modes.ensureMeetingMode();
    const std::optional<Model> model = m_deps.modes.voiceModel(mode.voiceModelID);
    MeetingClock& clock = m_deps.clock ? *m_deps.clock : *m_ownClock;
    constexpr std::size_t kAttempts = std::size(kRetryDelaysSeconds) + 1;
    for (std::size_t attempt = 1;; ++attempt) {
        MeetingTranscriptionRequest request;
        request.samples.assign(samples->begin() + audio.lower, samples->begin() + audio.upper);
        request.mode = mode;
        request.model = model;
        request.label = QStringLiteral("meeting-chunk");
        QString failure;
        try {
            auto transcribing = m_deps.voiceModel.transcribe(std::move(request));
            VoiceModelStageOutput output = co_await std::move(transcribing);
            // Times within the upload onto the meeting's; what the stored
            // transcript holds of the lead-in goes when the tail is joined.
            co_return MeetingChunkStitching::makeChunkResult(
                output.text, std::vector<RecordingSegment>(output.segments.begin(), output.segments.end()), nominal,
                audio, kSampleRate);
        } catch (const std::exception& error) {
            if (attempt >= kAttempts || !self)
                throw;
            failure = localizedDescriptionOf(error);
        }
        // A busy engine, a time-out or a dropped connection: the words are
        // in the audio, so the piece is asked for again.
        const double delay = kRetryDelaysSeconds[attempt - 1];
        logErrorMessage(QStringLiteral("[MeetingRecovery] %1: tail %2-%3 s failed (attempt %4), again in %5 s: %6")
                            .arg(folderName)
                            .arg(double(nominal.lower) / kSampleRate, 0, 'f', 1)
                            .arg(double(nominal.upper) / kSampleRate, 0, 'f', 1)
                            .arg(attempt)
                            .arg(delay, 0, 'f', 0)
                            .arg(failure));
        auto waiting = clock.sleep(delay);
        co_await std::move(waiting);
        if (!self)
            throw std::runtime_error("the recovery ended");
    }
}

QCoro::Task<bool> MeetingRecovery::store(QString folderPath, qint64 durationMs, std::optional<MeetingChunkResult> piece,
                                         bool cutOff)
{
    auto change = [durationMs, piece = std::move(piece), cutOff](RecordingMetadata& metadata) {
        if (durationMs > 0)
            metadata.duration = durationMs;
        if (piece)
            appendRecoveredTail(metadata, *piece);
        if (cutOff)
            metadata.endedUnexpectedly = true;
    };
    auto updating = m_deps.updateMetadata(std::move(folderPath), change);
    const bool written = co_await std::move(updating);
    co_return written;
}

} // namespace velm
