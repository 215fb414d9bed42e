#pragma once

#include <QString>

namespace velm {

/// Something that went wrong while a meeting records (or is finished), for
/// its window to tell: the microphone gave no audio, the audio or the
/// recording's notes could not be written, a stretch of the meeting could
/// not be transcribed yet; the disk refused audio, which is held and written
/// later; the meeting's folder was removed and made again, or not yet; the
/// system would not hold off idle sleep.
struct MeetingRecordingFailure {
    enum class Kind {
        microphoneLost,
        audioNotSaved,
        chunkNotTranscribed,
        notesNotSaved,
        audioHeld,
        folderRestored,
        folderLost,
        sleepNotHeldOff
    };

    Kind kind = Kind::microphoneLost;
    /// The reason as the failing part gave it (a file or server error); may be empty.
    QString detail;

    bool operator==(const MeetingRecordingFailure&) const = default;
};

} // namespace velm
