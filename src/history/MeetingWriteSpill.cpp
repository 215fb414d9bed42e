#include "history/MeetingWriteSpill.h"

#include "audio/RecordingAudioFormat.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace velm {

namespace {

constexpr auto kFolderKey = "folder";
constexpr auto kAudioOffsetKey = "audioOffset";
constexpr auto kAudioHeldKey = "audioHeld";
constexpr auto kAudioCopiedKey = "audioCopied";
constexpr auto kRecordHeldKey = "recordHeld";
constexpr auto kRecordCopiedKey = "recordCopied";
constexpr auto kEndedKey = "ended";
constexpr auto kSamplesGivenKey = "samplesGiven";
constexpr qint64 kOpusGranuleRate = 48000;
/// Less than this missing is the stream's own rounding (its last frame, its pre-skip).
constexpr double kLossTolerance = 1.0;

/// Seconds up to the last complete Ogg page of `path`, from its granule position.
double oggSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    for (qsizetype at = bytes.lastIndexOf("OggS"); at >= 0; at = bytes.lastIndexOf("OggS", at - 1)) {
        if (at + 27 > bytes.size())
            continue;
        const auto segments = static_cast<unsigned char>(bytes[at + 26]);
        qint64 length = 27 + segments;
        for (int i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            length += static_cast<unsigned char>(bytes[at + 27 + i]);
        if (at + length > bytes.size())
            continue; // cut off
        quint64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | static_cast<unsigned char>(bytes[at + 6 + i]);
        if (granule == ~quint64(0))
            continue; // a page no packet ends on
        return double(granule) / double(kOpusGranuleRate);
    }
    return 0;
}

bool appendFrom(const QString& part, qint64 from, const QString& target)
{
    QFile source(part);
    QFile file(target);
    if (!source.open(QIODevice::ReadOnly) || !source.seek(from) || !file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    const QByteArray rest = source.readAll();
    if (!file.seek(size) || file.write(rest) != rest.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        // A half-written end would not be one stream any more.
        file.resize(size);
        return false;
    }
    return true;
}

} // namespace

MeetingWriteSpill::MeetingWriteSpill(QString root, QString meetingFolder)
    : m_folder(QDir(root).filePath(QFileInfo(meetingFolder).fileName())), m_meetingFolder(std::move(meetingFolder))
{
}

bool MeetingWriteSpill::holdsCopy() const
{
    std::lock_guard lock(m_mutex);
    return (m_audioHeld && m_audioCopied) || (m_recordHeld && m_recordCopied);
}

void MeetingWriteSpill::audioRefused(qint64 offset, const void* data, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    const bool first = !m_audioHeld;
    if (!m_audioBase) {
        m_audioBase = offset;
        m_audioCopiedEnd = offset;
    }
    m_audioHeld = true;
    // A write tried again sends the bytes already copied first: only what
    // is new goes into the copy, at its place in the stream.
    const qint64 end = offset + qint64(length);
    if (m_audioCopied && end > m_audioCopiedEnd && offset >= *m_audioBase) {
        // Bytes before `offset` that are not copied reached the file.
        const qint64 from = std::max(offset, m_audioCopiedEnd);
        bool copied = QDir().mkpath(m_folder);
        if (copied) {
            const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(kAudioFileName));
            const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            copied = descriptor >= 0;
            const char* bytes = static_cast<const char*>(data) + (from - offset);
            qint64 at = from - *m_audioBase;
            for (qint64 left = end - from; copied && left > 0;) {
                const ssize_t put = ::pwrite(descriptor, bytes, std::size_t(left), off_t(at));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    copied = false;
                    break;
                }
                bytes += put;
                at += put;
                left -= put;
            }
            if (descriptor >= 0)
                ::close(descriptor);
        }
        if (copied) {
            m_audioCopiedEnd = end;
        } else {
            m_audioCopied = false;
            logErrorMessage("[IO] The meeting's audio could not be copied off the full disk either");
        }
        if (!copied || first)
            writeLedger();
    } else if (first) {
        writeLedger();
    }
}

void MeetingWriteSpill::audioGiven(qint64 samples)
{
    std::lock_guard lock(m_mutex);
    if (m_samplesGiven == samples)
        return;
    m_samplesGiven = samples;
    if (m_audioHeld)
        writeLedger();
}

void MeetingWriteSpill::audioWritten()
{
    std::lock_guard lock(m_mutex);
    if (!m_audioHeld)
        return;
    m_audioHeld = false;
    m_audioCopied = true;
    m_audioBase.reset();
    QFile::remove(QDir(m_folder).filePath(kAudioFileName));
    writeLedger();
    removeIfEmpty();
}

void MeetingWriteSpill::recordRefused(const QByteArray& json, bool ended)
{
    std::lock_guard lock(m_mutex);
    m_recordHeld = true;
    m_ended = m_ended || ended;
    try {
        if (!QDir().mkpath(m_folder))
            throw fileWriteError(m_folder, ENOTDIR);
        writePrivateFileAtomically(QDir(m_folder).filePath(kRecordFileName), json);
        m_recordCopied = true;
    } catch (const std::exception& error) {
        if (std::exchange(m_recordCopied, false))
            logErrorMessage("[IO] The meeting's record could not be copied off the full disk either:",
                            localizedDescriptionOf(error));
    }
    writeLedger();
}

void MeetingWriteSpill::recordWritten()
{
    std::lock_guard lock(m_mutex);
    if (!m_recordHeld)
        return;
    m_recordHeld = false;
    m_recordCopied = true;
    QFile::remove(QDir(m_folder).filePath(kRecordFileName));
    writeLedger();
    removeIfEmpty();
}

void MeetingWriteSpill::discard()
{
    std::lock_guard lock(m_mutex);
    m_audioHeld = m_recordHeld = false;
    QDir(m_folder).removeRecursively();
}

void MeetingWriteSpill::writeLedger()
{
    if (!m_audioHeld && !m_recordHeld)
        return;
    QJsonObject ledger;
    ledger.insert(kFolderKey, m_meetingFolder);
    ledger.insert(kAudioOffsetKey, m_audioBase.value_or(0));
    ledger.insert(kAudioHeldKey, m_audioHeld);
    ledger.insert(kAudioCopiedKey, m_audioCopied);
    ledger.insert(kRecordHeldKey, m_recordHeld);
    ledger.insert(kRecordCopiedKey, m_recordCopied);
    ledger.insert(kEndedKey, m_ended);
    ledger.insert(kSamplesGivenKey, m_samplesGiven);
    try {
        if (!QDir().mkpath(m_folder))
            throw fileWriteError(m_folder, ENOTDIR);
        writePrivateFileAtomically(QDir(m_folder).filePath(kLedgerFileName), QJsonDocument(ledger).toJson());
    } catch (const std::exception& error) {
        logErrorMessage("[IO] What the full disk refused could not be noted off it:", localizedDescriptionOf(error));
    }
}

void MeetingWriteSpill::removeIfEmpty()
{
    if (!m_audioHeld && !m_recordHeld)
        QDir(m_folder).removeRecursively();
}

std::vector<MeetingWriteSpill::Restored> MeetingWriteSpill::restore(const QString& root,
                                                                    const RecordingMetadataWriter& writer)
{
    std::vector<Restored> found;
    const QDir rootDir(root);
    for (const QString& name : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir copy(rootDir.filePath(name));
        QFile ledgerFile(copy.filePath(kLedgerFileName));
        const QJsonObject ledger = ledgerFile.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(ledgerFile.readAll()).object()
                                       : QJsonObject();
        const QString folder = ledger.value(kFolderKey).toString();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            // The meeting is gone (deleted meanwhile): nothing to put back.
            copy.removeRecursively();
            continue;
        }
        Restored restored;
        restored.folderPath = folder;
        if (ledger.value(kRecordHeldKey).toBool()) {
            QFile record(copy.filePath(kRecordFileName));
            if (!ledger.value(kRecordCopiedKey).toBool() || !record.open(QIODevice::ReadOnly)) {
                restored.recordLost = true;
            } else {
                try {
                    writer.write(folder, RecordingMetadata::fromJson(record.readAll()));
                } catch (const std::exception& error) {
                    logErrorMessage("[IO] A meeting's record kept off the full disk cannot be put back yet:",
                                    localizedDescriptionOf(error));
                    restored.stillHeld = true;
                }
            }
        }
        const QString audio = QDir(folder).filePath(kRecordingOggFileName);
        if (ledger.value(kAudioHeldKey).toBool() && ledger.value(kAudioCopiedKey).toBool()) {
            const qint64 base = qint64(ledger.value(kAudioOffsetKey).toDouble());
            const qint64 onDisk = QFileInfo(audio).size();
            const qint64 copied = QFileInfo(copy.filePath(kAudioFileName)).size();
            // Only the continuation of what the file holds fits it.
            if (onDisk >= base && onDisk < base + copied &&
                !appendFrom(copy.filePath(kAudioFileName), onDisk - base, audio))
                restored.stillHeld = true;
        }
        const double given = ledger.value(kSamplesGivenKey).toDouble() / RecordingSession::kOpusSampleRate;
        if (!restored.stillHeld && given - oggSeconds(audio) > kLossTolerance)
            restored.audioSecondsLost = given - oggSeconds(audio);
        if (restored.stillHeld) {
            found.push_back(restored);
            continue;
        }
        // The record put back holds the meeting's end: it was not cut off.
        if (ledger.value(kEndedKey).toBool() && !restored.recordLost)
            QFile::remove(QDir(folder).filePath(kMeetingInProgressFileName));
        copy.removeRecursively();
        logMessage(QStringLiteral("[IO] What the full disk refused of meeting %1 was put back").arg(name));
        found.push_back(restored);
    }
    return found;
}

QStringList MeetingWriteSpill::roots()
{
    return {QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("held-meetings"),
            QDir(RuntimeFolder::location()).filePath("held-meetings")};
}

QString MeetingWriteSpill::rootFor(const QString& recordingsFolder)
{
    struct stat recordings {};
    if (::stat(QFile::encodeName(recordingsFolder).constData(), &recordings) != 0)
        return {};
    const QStringList candidates = roots();
    for (const QString& root : candidates) {
        // The fallback runtime folder under /tmp is made private before anything goes in.
        if (root == candidates.back() && !RuntimeFolder::prepare())
            continue;
        // Its nearest folder that exists tells the filesystem it is on.
        QString existing = root;
        while (!QFileInfo::exists(existing) && QFileInfo(existing).dir().path() != existing)
            existing = QFileInfo(existing).dir().path();
        struct stat candidate {};
        struct statvfs space {};
        const QByteArray native = QFile::encodeName(existing);
        if (::stat(native.constData(), &candidate) != 0 || candidate.st_dev == recordings.st_dev ||
            ::statvfs(native.constData(), &space) != 0 || space.f_bavail == 0)
            continue;
        return root;
    }
    return {};
}

} // namespace velm
