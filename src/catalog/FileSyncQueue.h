#pragma once

#include <QString>

namespace velm {

/// Where changed files of the user data folder are queued for file sync.
/// Implemented by the file sync service; tests use a fake.
class FileSyncQueue {
public:
    virtual ~FileSyncQueue() = default;
    /// `path` is the file's absolute path inside the user data folder.
    /// Main thread only; never fails.
    virtual void queueUpload(const QString& path) = 0;
    virtual void queueDelete(const QString& path) = 0;
};

} // namespace velm
