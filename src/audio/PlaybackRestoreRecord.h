#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace velm {

/// An output's volume and mute before playback suppression changed them.
struct SavedOutputLevel {
    QString outputName;
    std::vector<uint32_t> channelVolumes;
    bool muted = false;
    bool operator==(const SavedOutputLevel&) const = default;
};

/// The volumes a lowered or muted output must get back, kept in a small
/// file from before the first change until the restore, so that a run that
/// ends mid-dictation (a crash, a kill) is undone at the next launch.
/// Not thread-safe: one owner uses it from one thread at a time.
class PlaybackRestoreRecord {
public:
    /// An empty path keeps nothing.
    explicit PlaybackRestoreRecord(QString path);

    /// The saved levels; an unreadable or hand-broken file gives the entries
    /// that can be read, or none.
    std::vector<SavedOutputLevel> entries() const;
    /// Records an output's level unless one is recorded for it already (the
    /// first is the one to restore). False when the file cannot be written.
    bool add(const SavedOutputLevel& level);
    /// Forgets an output, removing the file with its last entry.
    void remove(const QString& outputName);
    void clear();

    const QString& path() const { return m_path; }

private:
    bool write(const std::vector<SavedOutputLevel>& entries);

    QString m_path;
};

} // namespace velm
