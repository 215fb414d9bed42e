#include "history/RecordingSession.h"

#include "history/MeetingWriteSpill.h"

#include "audio/OpusOggStreamEncoder.h"
#include "history/RecordingMetadataWriter.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <stdio.h>

namespace velm {

// A meeting's writes that a full disk or a removed folder refused: held on
// the session's writer and tried again with its audio.

void RecordingSession::tellStorage(StorageEvent event, const QString& detail)
{
    if (m_onStorageEvent)
        m_onStorageEvent(event, detail);
}

void RecordingSession::retryHeldWrites(bool now)
{
    if (m_kind != Kind::meeting || !m_folderPath || m_discarded.load())
        return;
    const qint64 at =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (!now && at - m_lastRetryAt < kRetryIntervalMs)
        return;
    m_lastRetryAt = at;
    const QString audio = QDir(*m_folderPath).filePath(kRecordingOggFileName);
    if (m_phase == MeetingPhase::recording && !QFileInfo(*m_folderPath).isDir()) {
        restoreFolder();
    } else if (m_phase == MeetingPhase::recording && m_encoder && !QFileInfo::exists(audio)) {
        // The folder is back (or only the file went): the stream so far is
        // written out again from the open file.
        if (m_encoder->relocate(audio)) {
            logMessage("[IO] The meeting's audio file was written again after it was removed");
            m_folderLostTold = false;
            tellStorage(StorageEvent::folderRestored);
        }
    }
    if (m_record == RecordWrite::pending && QFileInfo(*m_folderPath).isDir())
        saveOnWriter(Telling::quiet);
    // After the end, the end of the audio a full disk held; a folder the user
    // deleted meanwhile takes it with it.
    if (m_phase == MeetingPhase::ended && m_encoder && m_encoder->isEnded() && QFileInfo(*m_folderPath).isDir())
        finishHeldStream();
}

namespace {

/// A plain file where the folder should be is moved beside it, never over
/// another file, so that the folder can be made again and nothing is lost.
bool moveAsideFileAt(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists() || info.isDir())
        return true;
    for (int n = 1; n < 1000; ++n) {
        const QString aside = folder + QStringLiteral(".displaced-%1").arg(n);
        if (::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                        RENAME_NOREPLACE) == 0) {
            logErrorMessage(QStringLiteral("[IO] A file had taken the meeting folder's place; it is kept as ") +
                            QFileInfo(aside).fileName());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

void RecordingSession::restoreFolder()
{
    const QString folder = *m_folderPath;
    bool made = false;
    // Under the folder's lock, so that a discard that removes the folder
    // meanwhile is never undone.
    m_writer.withFolderLocked(folder, [&] {
        if (!m_discarded.load())
            made = moveAsideFileAt(folder) && QDir().mkpath(folder);
    });
    if (m_discarded.load())
        return;
    if (!made) {
        logErrorMessage("[IO] The meeting's folder was removed and cannot be made again yet");
        if (!m_folderLostTold)
            tellStorage(StorageEvent::folderLost, folder);
        m_folderLostTold = true;
        m_record = RecordWrite::pending;
        return;
    }
    QFile marker(QDir(folder).filePath(kMeetingInProgressFileName));
    if (!marker.open(QIODevice::WriteOnly))
        logErrorMessage(QStringLiteral("Could not mark the meeting folder as recording: %1").arg(marker.errorString()));
    marker.close();
    m_record = RecordWrite::pending;
    const bool audioKept = !m_encoder || m_encoder->relocate(QDir(folder).filePath(kRecordingOggFileName));
    logMessage(QStringLiteral("[IO] The meeting's folder was removed while recording and made again; audio %1")
                   .arg(audioKept ? QStringLiteral("written again") : QStringLiteral("not yet written again")));
    if (audioKept) {
        m_folderLostTold = false;
        tellStorage(StorageEvent::folderRestored);
    } else if (!m_folderLostTold) {
        m_folderLostTold = true;
        tellStorage(StorageEvent::folderLost, folder);
    }
}

void RecordingSession::finishHeldStream()
{
    try {
        m_encoder->finish();
    } catch (const std::exception& error) {
        if (m_encoder->isEnded() && m_encoder->isHolding() && !m_encoder->isFailed()) {
            // The disk is still full: the end of the audio waits in the
            // stream, written once it takes it (retryHeldWrites).
            logErrorMessage(QStringLiteral("[IO] output.ogg holds %1 s of the %2 s recorded; the rest is held")
                                .arg(double(m_encoder->samplesOnDisk()) / kOpusSampleRate, 0, 'f', 1)
                                .arg(double(m_opusSamplesWritten) / kOpusSampleRate, 0, 'f', 1));
            return;
        }
        m_audioIncomplete = true;
        logErrorMessage("Failed to finish opus stream:", localizedDescriptionOf(error));
        crashReporter().captureError(error);
    }
    m_opusSamplesOnDisk = m_encoder->samplesOnDisk();
    if (m_audioIncomplete)
        logErrorMessage(QStringLiteral("[IO] output.ogg holds %1 s of the %2 s recorded")
                            .arg(double(m_opusSamplesOnDisk) / kOpusSampleRate, 0, 'f', 1)
                            .arg(double(m_opusSamplesWritten) / kOpusSampleRate, 0, 'f', 1));
    m_encoder.reset();
    // The length stored while the end was held counted only what was on disk.
    const qint64 length = qint64(audioDuration() * 1000.0);
    if (m_phase == MeetingPhase::ended && m_metadata.duration < length) {
        m_metadata.duration = length;
        saveOnWriter(Telling::quiet);
    }
}

void RecordingSession::markMeetingEnded()
{
    m_executor->post([this] {
        m_phase = MeetingPhase::ended;
        retryHeldWrites(true);
        removeMarkerIfWhole();
    });
}

void RecordingSession::retryHeldWritesAfterEnd(std::function<void(bool nothingHeld)> done)
{
    m_executor->post([this, done = std::move(done)] {
        retryHeldWrites(true);
        removeMarkerIfWhole();
        if (done)
            done(nothingHeld());
    });
}

bool RecordingSession::nothingHeld()
{
    if (m_discarded.load() || !m_folderPath || !QFileInfo(*m_folderPath).isDir())
        return true;
    // A record refused as too large stays so until it changes: not waited for.
    return m_record != RecordWrite::pending && !(m_encoder && m_encoder->isHolding() && !m_encoder->isFailed());
}

void RecordingSession::removeMarkerIfWhole()
{
    if (m_phase != MeetingPhase::ended || !m_folderPath || m_discarded.load())
        return;
    const QString marker = QDir(*m_folderPath).filePath(kMeetingInProgressFileName);
    if (!QFileInfo::exists(marker))
        return;
    if (!filesAreWhole()) {
        // The next launch recovers the meeting from what is on disk.
        logErrorMessage("[IO] The meeting's files are not whole; its in-progress mark stays for the next launch");
        return;
    }
    QFile::remove(marker);
    QFile::remove(QDir(*m_folderPath).filePath(MeetingWriteSpill::kReserveFileName));
    QFile::remove(QDir(*m_folderPath).filePath(MeetingWriteSpill::kReserveSpareFileName));
}

} // namespace velm
