#pragma once

#include "util/AppFolders.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class SerialExecutor;

/// Moves the application folder to a parent the user chose, on a worker
/// thread so that the window keeps painting. A move is refused, with a
/// message that says why and what to do, while a dictation or a meeting
/// records or file sync writes (either would split the files between two
/// folders), and for a parent that is relative, inside the current folder,
/// not writable, or already holds a velmorandine folder. Only a completed
/// move changes the stored location (AppFolders' own rule). The move has a
/// thread of its own, never one of the global thread pool: Qt's raster
/// painting splits large fills over that pool and waits for them, so a
/// pool thread held for the whole move would stall the window's painting.
/// Destroying the object waits for a running move to end. Main thread.
class AppFolderMove : public QObject {
    Q_OBJECT
public:
    struct Ports {
        /// The current user data folder (parent + "velmorandine").
        std::function<QString()> currentFolder;
        std::function<bool()> isRecording;
        std::function<bool()> isSyncing;
        /// Whether this process may create a folder in `path`.
        std::function<bool(const QString& path)> isWritable;
        /// The move itself; runs on a worker thread.
        std::function<AppFolders::MoveResult(const QString& parent)> move;
    };

    explicit AppFolderMove(Ports ports, QObject* parent = nullptr);
    ~AppFolderMove() override;

    /// Why a move into `parent` cannot happen now; none when it can.
    std::optional<QString> refusal(const QString& parent) const;
    bool isMoving() const { return m_moving; }
    /// Starts the move when nothing refuses it; false (and `refused`) otherwise.
    bool start(const QString& parent);

    /// Whether the filesystem lets this process create entries in `path`.
    static bool isWritableFolder(const QString& path);

signals:
    void refused(const QString& message);
    void movingChanged(bool moving);
    void finished(AppFolders::MoveResult result);

private:
    Ports m_ports;
    bool m_moving = false;
    /// Started at the first move.
    std::unique_ptr<SerialExecutor> m_worker;
};

} // namespace velm
