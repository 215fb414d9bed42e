#pragma once

#include "modes/Settings.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace velm {

class DataFileSystem;
class SerialExecutor;

/// Writes settings.json on a thread of its own, one write at a time and in
/// the order they were asked for, so that a large file never holds up the
/// main thread. Each write replaces the file atomically (a failed or cut-off
/// write leaves the previous file). Destroying the writer waits for every
/// write already asked for, so quitting never loses one.
class SettingsFileWriter {
public:
    explicit SettingsFileWriter(DataFileSystem& files);
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    /// Queues a write of `settings` to `path`. The future holds the reason the
    /// write failed, as the user reads it; empty when the file was written.
    /// Main thread only.
    QFuture<QString> write(const Settings& settings, const QString& path);
    /// Blocks until every write asked for has ended. Main thread only.
    void waitForWrites();

private:
    DataFileSystem& m_files;
    std::unique_ptr<SerialExecutor> m_thread;
    QFuture<QString> m_lastWrite;
};

} // namespace velm
