#pragma once

#include "history/RecordingMetadata.h"
#include "ui/meeting/TranscriptBlockReassignment.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velm {

struct MeetingTranscriptSegment;

/// The speakers of a saved meeting as its reassignments change them. The
/// stored record is the one owner of their numbers: a new speaker takes the
/// number free there, and the window takes the record's speakers as the
/// edit left them, never numbers of its own. Any thread (plain values).
class MeetingSpeakers {
public:
    /// The record's transcript and speakers once an edit was made to it.
    struct Stored {
        std::vector<RecordingSegment> segments;
        std::vector<RecordingSpeaker> speakers;
    };
    using Edit = std::function<bool(RecordingMetadata&)>;

    /// The edit that moves the words of `segment` which `location`/`length`
    /// touch to `to`; false when the record no longer holds those words.
    static Edit reassignment(const MeetingTranscriptSegment& segment, qsizetype location, qsizetype length,
                             const TranscriptBlockReassignment& to);
    /// Whether `edit` applies to the window's copy, which it leaves as it is.
    static bool applies(const Edit& edit, const RecordingMetadata& copy);
    /// `edit`, which also keeps in `made` what the record became.
    static Edit keeping(Edit edit, std::shared_ptr<Stored> made);
    /// The number after the highest one `record` uses.
    static qint64 nextNumber(const RecordingMetadata& record);
    /// "Speaker N" (from `number` + 1 on) that no speaker of `record` is called.
    static QString freeName(const RecordingMetadata& record, qint64 number);
};

} // namespace velm
