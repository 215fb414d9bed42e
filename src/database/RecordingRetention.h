#pragma once

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

class RecordingPolicySource;
class RecordingFolderReader;
class RecordingRepository;
class UserDefaults;

/// Deletes recording folders older than the retention in force, never a
/// meeting. Folder names are the Unix seconds at which the recording began.
/// Blocking; any thread but the main thread.
class RecordingRetention {
public:
    static constexpr auto kRetentionDurationKey = "recordingRetentionDuration";

    RecordingRetention(const RecordingRepository& repository, const RecordingFolderReader& reader,
                       std::function<QString()> recordingsFolder, const UserDefaults* defaults,
                       const RecordingPolicySource* policy);

    /// The organisation's retention when above 0, else the user's; none
    /// when neither is above 0.
    std::optional<double> effectiveRetentionDuration() const;

    /// The folders a cleanup would delete now: named before the cutoff and
    /// known to be dictations (by their row, or by a readable meta.json that
    /// does not say meeting). None when the folder or the meetings cannot
    /// be read, in which case nothing may be deleted.
    std::optional<QStringList> candidatesOlderThan(double seconds,
                                                   const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    /// Deletes the candidates' rows, then their folders; returns the number
    /// of folders removed. Never throws.
    qint64 deleteRecordingsOlderThan(double seconds) const;
    /// The number a cleanup with `seconds` would delete now (the same
    /// candidates the cleanup takes).
    qint64 countDictationsOlderThan(double seconds) const;

private:
    const RecordingRepository& m_repository;
    const RecordingFolderReader& m_reader;
    std::function<QString()> m_recordingsFolder;
    const UserDefaults* m_defaults;
    const RecordingPolicySource* m_policy;
};

} // namespace velm
