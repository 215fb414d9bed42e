#pragma once

#include <QString>

#include <optional>

namespace velm {

/// Something that went wrong while a meeting records (or is finished), for
/// its window to tell: the microphone gave no audio, the audio or the
/// recording's notes could not be written, a stretch of the meeting could
/// not be transcribed yet; a dictation holds the microphone, so the meeting
/// records none of the user's voice until it ends; the disk refused audio, which is held and written
/// later; the meeting's folder was removed and made again, or not yet; the
/// meeting ended with writes still held; the system would not hold off idle
/// sleep.
struct MeetingRecordingFailure {
    enum class Kind {
        microphoneLost,
        audioNotSaved,
        chunkNotTranscribed,
        notesNotSaved,
        audioHeld,
        folderRestored,
        folderLost,
        heldAtEnd, ///< The meeting ended while the disk still refused some of its writes.
        sleepNotHeldOff,
        microphoneWithDictation ///< Resolved when the dictation gives the microphone back.
    };

    Kind kind = Kind::microphoneLost;
    /// The reason as the failing part gave it (a file or server error); may be empty.
    QString detail;
    /// Where a copy of what the disk refused is kept, off it; none: in memory only.
    std::optional<QString> copiedTo;

    bool operator==(const MeetingRecordingFailure&) const = default;
};

} // namespace velm
