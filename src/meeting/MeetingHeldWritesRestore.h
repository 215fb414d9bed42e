#pragma once

#include "history/MeetingWriteSpill.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velm {

class DesktopNotifications;
class MeetingRepeatingTimer;
class MeetingScheduler;
class NotificationCenter;
class RecordingMetadataWriter;

/// What a full disk refused of meetings and was copied off it
/// (MeetingWriteSpill) goes back into their folders: at start, before the
/// unfinished meetings are recovered, then what the disk still refuses
/// again while the program runs (after kFirstRetrySeconds, twice as long
/// each time up to kLastRetrySeconds, and at once when a recording is
/// saved). The user is told what could not be kept, what was kept aside
/// and why, and what still waits for room. Main thread; blocking.
class MeetingHeldWritesRestore {
public:
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kLastRetrySeconds = 60;

    struct Dependencies {
        QStringList roots;
        std::function<QString()> recordingsFolder;
        const RecordingMetadataWriter& writer;
        DesktopNotifications* notices = nullptr;
        MeetingScheduler& scheduler;
        /// A recording saved (recordingSaved) means room again: tried at once.
        NotificationCenter* notifications = nullptr;
        /// How what is held goes into a meeting's folder; null: the real files.
        const MeetingWriteSpill::FolderFileWriter* files = nullptr;
        /// A meeting's folder got back what was held (its meta.json written
        /// beside the history): the history reads it, and its row and the
        /// windows showing it take what was put back. None: nobody follows.
        std::function<void(const QString& folderPath)> putBackStored;
    };
    explicit MeetingHeldWritesRestore(Dependencies dependencies);
    ~MeetingHeldWritesRestore();
    MeetingHeldWritesRestore(const MeetingHeldWritesRestore&) = delete;
    MeetingHeldWritesRestore& operator=(const MeetingHeldWritesRestore&) = delete;

    /// Every copy the roots hold now (the start's).
    void restore();
    /// What is still held, tried now.
    void retry();
    /// True while a copy waits for room.
    bool holdsCopies() const;

private:
    void putBack(const QString& root, const QSet<QString>* only);
    void schedule();

    Dependencies m_deps;
    /// Per root, the ids of the copies the disk still refuses.
    QHash<QString, QSet<QString>> m_held;
    /// Copies told as still held, so each is told once.
    QSet<QString> m_toldHeld;
    std::unique_ptr<MeetingRepeatingTimer> m_timer;
    double m_delay = kFirstRetrySeconds;
    double m_waited = 0;
    quint64 m_observer = 0;
};

} // namespace velm
