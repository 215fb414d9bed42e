/*
 * Selects dictation folders whose names are times before a cutoff, then deletes their database
 * rows and after that the folders themselves. candidatesOlderThan makes the choice from the folder
 * listing, the kinds stored in the rows and the kind read from the folder; counting and deleting
 * both go through it, so they apply the same rules. When the listing or the rows cannot be read it
 * yields none, and both callers then report 0 and touch nothing. The age limit comes from the
 * caller; effectiveRetentionDuration works out the one in force.
 */
#include "database/RecordingRetention.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFolderRemoval.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStorePorts.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

/// The whole name as a C-locale number; none for anything else (a leading
/// blank, trailing letters, infinities and not-a-number included).
std::optional<double> folderTime(const QString& name)
{
    // strtod skips leading blanks by itself, so they are refused here. Comparing the Latin-1 and
    // UTF-8 bytes lets ASCII names alone through, because other characters differ between the two
    // encodings.
    const QByteArray bytes = name.toLatin1();
    if (bytes.isEmpty() || name.toLatin1() != name.toUtf8() || std::isspace(static_cast<unsigned char>(bytes[0])))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(bytes.constData(), &end);
    // The parse has to end at the last byte: "1700000000.5" passes, while "1700000000-copy" stops
    // at the dash and is refused. A number too large for a double comes back as infinity and is
    // refused too.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

RecordingRetention::RecordingRetention(const RecordingRepository& repository, const RecordingFolderReader& reader,
                                       std::function<QString()> recordingsFolder, const UserDefaults* defaults,
                                       const RecordingPolicySource* policy)
    : m_repository(repository), m_reader(reader), m_recordingsFolder(std::move(recordingsFolder)), m_defaults(defaults),
      m_policy(policy)
{
}

std::optional<double> RecordingRetention::effectiveRetentionDuration() const
{
    if (m_policy) {
        // A policy value of 0 does not switch retention off; it falls through to the user's
        // setting. With a policy of 0 and a user value of 604800 the result is 604800, while any
        // policy above 0 wins even when the user's value is shorter.
        if (const auto policy = m_policy->policy(); policy && policy->recordingRetentionDuration > 0)
            return policy->recordingRetentionDuration;
    }
    if (m_defaults && m_defaults->contains(QLatin1String(kRetentionDurationKey))) {
        const double seconds = m_defaults->doubleValue(QLatin1String(kRetentionDurationKey));
        if (seconds > 0)
            return seconds;
    }
    return std::nullopt;
}

std::optional<QStringList> RecordingRetention::candidatesOlderThan(double seconds, const QDateTime& now) const
{
    // The negated test also refuses not-a-number. An empty list means that nothing qualifies,
    // whereas none means that a read failed.
    if (!(seconds > 0))
        return QStringList();
    const QString folder = m_recordingsFolder();
    QString listingError;
    const auto entries = RecordingFolderSync::listFolder(folder, &listingError);
    if (!entries) {
        logErrorMessage("Failed to list recordings directory:", listingError);
        return std::nullopt;
    }
    QSet<QString> meetings;
    QSet<QString> dictations;
    // Without an open database both sets stay empty, so a folder can then qualify by the kind read
    // from it and in no other way.
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            queue->read([&](SqlConnection& db) {
                const auto meetingNames = RecordingRepository::folderNames(RecordingKindText::meeting, db);
                const auto dictationNames = RecordingRepository::folderNames(RecordingKindText::dictation, db);
                meetings = QSet<QString>(meetingNames.begin(), meetingNames.end());
                dictations = QSet<QString>(dictationNames.begin(), dictationNames.end());
            });
        } catch (const std::exception& error) {
            logErrorMessage("Failed to identify meetings for retention cleanup:", localizedDescriptionOf(error));
            return std::nullopt;
        }
    }
    // Seconds with a millisecond fraction, the unit of the folder names. At 1700000000 with a
    // retention of 86400 the cutoff is 1699913600; a folder named exactly that stays, since the
    // comparison below is strict.
    const double cutoff = double(now.toMSecsSinceEpoch()) / 1000.0 - seconds;
    QStringList candidates;
    for (const auto& name : *entries) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        if (!info.isDir())
            continue;
        const auto time = folderTime(name);
        // A meeting row spares the folder before its files are looked at, whatever kind they
        // state.
        if (!time || !(*time < cutoff) || meetings.contains(name))
            continue;
        // A folder that is a link is never read through: only its row tells
        // what it is, and only the link itself is ever removed.
        const auto kind = info.isSymLink() ? std::nullopt : m_reader.readKind(path);
        if (kind && *kind == RecordingKindText::meeting)
            continue;
        // Without a readable meta.json only a dictation row tells what the
        // folder is; an unknown folder may be a meeting and stays.
        if (!kind && !dictations.contains(name))
            continue;
        candidates << name;
    }
    return candidates;
}

qint64 RecordingRetention::countDictationsOlderThan(double seconds) const
{
    if (!(seconds > 0))
        return 0;
    // A failed read counts as 0, matching the cleanup, which deletes nothing in that case.
    return candidatesOlderThan(seconds).value_or(QStringList()).size();
}

qint64 RecordingRetention::deleteRecordingsOlderThan(double seconds) const
{
    if (!(seconds > 0))
        return 0;
    const auto candidates = candidatesOlderThan(seconds);
    if (!candidates || candidates->isEmpty())
        return 0;
    logMessage("Recording retention cleanup: found", candidates->size(), "recordings to delete");
    // Each slice is deleted in one transaction, so one failing name undoes its whole slice. The
    // retry name by name confines the failure to the rows that cause it. With 1000 candidates the
    // slices hold 900 and 100 names.
    for (const auto& chunk : chunked(*candidates, 900)) {
        try {
            m_repository.deleteRecordingRows(chunk);
        } catch (const std::exception& error) {
            logErrorMessage("Retention cleanup: chunk delete failed, retrying individually:",
                            localizedDescriptionOf(error));
            for (const auto& name : chunk) {
                try {
                    m_repository.deleteRecordingRows({name});
                } catch (const std::exception& nameError) {
                    logErrorMessage(QStringLiteral("Retention cleanup: failed to delete %1 from database: %2")
                                        .arg(name, localizedDescriptionOf(nameError)));
                }
            }
        }
    }
    const QString folder = m_recordingsFolder();
    qint64 removed = 0;
    for (const auto& name : *candidates) {
        const RecordingFolderRemoval removal = removeRecordingFolder(QDir(folder).filePath(name));
        if (removal.removed)
            ++removed;
        else
            logErrorMessage(QStringLiteral("Failed to delete recording folder %1: %2").arg(name, removal.error));
    }
    if (removed > 0)
        logMessage("Recording retention cleanup: deleted", removed, "recordings from disk");
    return removed;
}

} // namespace velm
