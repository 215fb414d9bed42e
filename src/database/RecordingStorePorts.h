#pragma once

#include "database/RecordingTable.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

/// Reads a recording folder's meta.json for the folder sync and the
/// retention cleanup. The recording history implements it; the database
/// never parses meta.json itself. Any thread.
class RecordingFolderReader {
public:
    enum class Status { ok, missing, unreadable };
    struct Result {
        Status status = Status::missing;
        std::optional<RecordingTable> row; ///< With a new id, the folder's name and fromFile false.
        QString error;
    };

    virtual ~RecordingFolderReader() = default;
    /// The row a folder's meta.json describes; its date is the one written
    /// in meta.json. An unreadable one may still give a row: the stand-in of
    /// a damaged meeting, whose audio stays reachable.
    virtual Result readFolder(const QString& folderPath) const = 0;
    /// The kind meta.json names ("dictation" when it names none); none when
    /// meta.json is missing or cannot be read.
    virtual std::optional<QString> readKind(const QString& folderPath) const = 0;
};

/// The organisation policy as far as the recording store needs it.
struct OrganizationRecordingPolicy {
    QString organizationId;
    bool syncStatsEnabled = false;
    double recordingRetentionDuration = 0; ///< Seconds; 0 or less: none.
};

/// Where the account and organisation policy come from. Any thread.
class RecordingPolicySource {
public:
    virtual ~RecordingPolicySource() = default;
    virtual std::optional<OrganizationRecordingPolicy> policy() const = 0;
    virtual QString userEmail() const = 0;
};

/// The answer of the product API to one upload.
struct StatsUploadResponse {
    int status = 0;
    bool success = false;
    QString message;
};

/// Sends the organisation statistics: POST of a JSON body to a path of the
/// product API, signed and authenticated by the implementation. Main thread.
class StatsUploadClient {
public:
    virtual ~StatsUploadClient() = default;
    /// Throws on transport failures.
    virtual QCoro::Task<StatsUploadResponse> postJson(const QString& path, const QJsonObject& body) = 0;
};

} // namespace velm
