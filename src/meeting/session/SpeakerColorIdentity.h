#pragma once

#include "meeting/session/MeetingSession.h"

#include <QString>

#include <map>
#include <vector>

namespace velm {

/// The palette slot of every speaker, kept across rebuilds of a transcript:
/// one slot per distinct name (trimmed, lower-cased), a renamed speaker
/// keeps its slot through its diarizer voice, and two speakers never share
/// a slot by accident. Slots are never handed out twice. A plain value.
struct SpeakerColorIdentity {
    std::map<QString, int> names;
    std::map<qint64, int> mints;
    int nextColor = 0;

    /// The segments with their speakers' colour slots set; rows without an
    /// assigned speaker come back unchanged.
    std::vector<MeetingTranscriptSegment> assign(std::vector<MeetingTranscriptSegment> segments);
    /// The slots a new identity gives the segments, for a transcript built
    /// once (a saved meeting's): found by hash, as nothing is kept.
    static std::vector<MeetingTranscriptSegment> assignedOnce(std::vector<MeetingTranscriptSegment> segments);

    static QString keyOf(const QString& name) { return name.trimmed().toLower(); }
};

/// The row id of every rebuilt segment: the id of the previous segment it
/// continues (same start, grown text, or the same speaker close by), or a
/// new one never handed out before. A plain value.
struct TranscriptRowIdentity {
    qint64 nextID = 0;

    std::vector<MeetingTranscriptSegment> assignIDs(const std::vector<MeetingTranscriptSegment>& previous,
                                                    std::vector<MeetingTranscriptSegment> current);
};

} // namespace velm
