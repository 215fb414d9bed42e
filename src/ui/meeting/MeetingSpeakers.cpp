/*
 * Builds changes to a meeting's speakers as functions that run later, on whichever record they are
 * handed. The same edit can thus be tried on a throwaway copy and then, wrapped so that its
 * outcome is kept, be run on the stored record. Nothing is shared between calls except the result
 * object the caller passes in.
 */
#include "ui/meeting/MeetingSpeakers.h"

#include "meeting/ReassigningSpeaker.h"
#include "meeting/session/MeetingSession.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace velm {

qint64 MeetingSpeakers::nextNumber(const RecordingMetadata& record)
{
    // Empty until a number is seen, which tells "no speakers" from "highest is 0". No numbers give
    // 0; segments using 0 and 2 with a listed speaker 4 give 5. The list counts too, since a
    // listed speaker may own no segment.
    std::optional<qint64> highest;
    for (const auto& stored : record.segments) {
        if (stored.speaker)
            highest = std::max(highest.value_or(*stored.speaker), *stored.speaker);
    }
    for (const auto& stored : record.speakers)
        highest = std::max(highest.value_or(stored.number), stored.number);
    return highest ? *highest + 1 : 0;
}

QString MeetingSpeakers::freeName(const RecordingMetadata& record, qint64 number)
{
    QStringList taken;
    for (const auto& stored : record.speakers)
        taken << stored.name.toLower();
    // For number 2 the first try is "Speaker 3", then "Speaker 4" if that is taken in any letter
    // case.
    for (qint64 next = number + 1;; ++next) {
        const QString name = QStringLiteral("Speaker %1").arg(next);
        if (!taken.contains(name.toLower()))
            return name;
    }
}

MeetingSpeakers::Edit MeetingSpeakers::reassignment(const MeetingTranscriptSegment& segment, qsizetype location,
                                                    qsizetype length, const TranscriptBlockReassignment& to)
{
    // Made to the record as it stands when the edit runs, whose transcript
    // may be a later one than the window's: the number and name of a new
    // speaker are the ones free there.
    return [text = segment.text, start = float(segment.start), location, length, to](RecordingMetadata& record) {
        qint64 target = 0;
        QString name;
        if (to.speaker) {
            target = *to.speaker;
        } else {
            target = nextNumber(record);
            name = to.newSpeakerName.trimmed();
            if (name.isEmpty())
                name = freeName(record, target);
        }
        auto reassigned = reassigningSpeaker(record.segments, text, start, {location, length}, target);
        // Leaves before the record is assigned to, so a failed move adds no speaker without words.
        if (!reassigned)
            return false;
        record.segments = std::move(*reassigned);
        if (!to.speaker)
            record.speakers.push_back(RecordingSpeaker{.name = name, .number = target});
        return true;
    };
}

bool MeetingSpeakers::applies(const Edit& edit, const RecordingMetadata& copy)
{
    // The trial carries just the two lists that a reassignment reads and changes.
    RecordingMetadata trial;
    trial.segments = copy.segments;
    trial.speakers = copy.speakers;
    return edit(trial);
}

MeetingSpeakers::Edit MeetingSpeakers::keeping(Edit edit, std::shared_ptr<Stored> made)
{
    return [edit = std::move(edit), made = std::move(made)](RecordingMetadata& record) {
        // A failed edit leaves `made` as it was, so callers can take empty segments as "not
        // applied".
        if (!edit(record))
            return false;
        made->segments = record.segments;
        made->speakers = record.speakers;
        return true;
    };
}

} // namespace velm
