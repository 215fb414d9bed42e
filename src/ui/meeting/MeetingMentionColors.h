#pragma once

#include "meeting/session/MeetingSession.h"
#include "ui/meeting/MeetingSpeakerList.h"

#include <QColor>
#include <QMap>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace velmomarkdown {
class MentionColorIndex;
}

namespace velm {

/// The colours of the speakers that a meeting's notes can mention, as its
/// rows and the names given in the window make them. Any thread; the
/// speakers' palette is read on the GUI thread first
/// (`SpeakerColorPalette::hueTable`).
struct MeetingMentionColors {
    /// Label to light and dark colour of the last ContentBudget::kListItems
    /// speakers to talk: every notes editor and key visits it.
    QMap<QString, std::pair<QColor, QColor>> listed;
    /// More speakers talk than are listed: the rest are found by name in
    /// an index of them all.
    bool more = false;

    static MeetingMentionColors of(const std::vector<MeetingTranscriptSegment>& rows, const MeetingSpeakerNames& names);
    /// The index of every speaker among `speakers` (the rows' speakers, in
    /// their order) by label.
    static std::shared_ptr<const velmomarkdown::MentionColorIndex> indexOf(const std::vector<Speaker>& speakers,
                                                                           const MeetingSpeakerNames& names);
};

/// A saved meeting's mention colours as its window shows them once opened
/// (no names given in the window yet), made beside its session off the GUI
/// thread; with the rows' speakers that the index is built from when more
/// speakers talk than are listed. Any thread.
struct MeetingPreparedMentions {
    MeetingMentionColors colors;
    std::vector<Speaker> speakers;

    static MeetingPreparedMentions of(const std::vector<MeetingTranscriptSegment>& rows);
};

} // namespace velm
