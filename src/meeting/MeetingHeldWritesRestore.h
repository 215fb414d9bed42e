#pragma once

#include <QStringList>

namespace velm {

class DesktopNotifications;
class RecordingMetadataWriter;

/// At start, before the unfinished meetings are recovered: what a full disk
/// refused of meetings and was copied off it (MeetingWriteSpill) goes back
/// into their folders, and the user is told what could not be kept, or what
/// still waits for room. Main thread; blocking.
class MeetingHeldWritesRestore {
public:
    static void restore(const QStringList& roots, const RecordingMetadataWriter& writer, DesktopNotifications* notices);
};

} // namespace velm
