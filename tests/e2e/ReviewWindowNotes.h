#pragma once

#include "support/AtspiClient.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm {
struct RecordingMetadata;
}

namespace velm::test {

class DictationDesktop;
class MeetingWindowRoad;

enum class NotesPane { privateNotes, summary };

/// The notes of the running application's review window as a user meets
/// them: the pane's field found over the accessibility bus, its first
/// characters read without moving the whole text, the caret put at its start.
class ReviewWindowNotes {
public:
    ReviewWindowNotes(const DictationDesktop& desktop, MeetingWindowRoad& road);
    ~ReviewWindowNotes();
    ReviewWindowNotes(const ReviewWindowNotes&) = delete;
    ReviewWindowNotes& operator=(const ReviewWindowNotes&) = delete;

    /// The pane's showing notes field in the review window, told by the
    /// placeholder it describes itself with.
    std::optional<AtspiNode> field(NotesPane pane) const;
    /// The first `length` characters of a text element; empty when it does not answer.
    QString textStart(const AtspiNode& node, int length) const;
    /// Clicks into the field near its top (a long note's field is taller than
    /// the screen) and goes to its start with Ctrl+Home. Empty on success.
    QString focusStart(const AtspiNode& node);

private:
    MeetingWindowRoad& m_road;
    QString m_connectionName;
};

/// A meeting of a minute an hour ago: three speakers, a sentence each,
/// private notes starting "Bench notes" and a one-line summary.
RecordingMetadata shortMeeting(const QString& title);
/// Makes `count` speakers speak a segment each, in place of the meeting's talk.
void makeEveryoneSpeak(RecordingMetadata& metadata, int count);

/// Writes meetings' folders and database rows into the desktop's data folder
/// before the application starts, in place of any written before; `folders`
/// gets their folders in order. Empty on success, else what failed. A
/// meta.json larger than the application's writer makes is written as it
/// is, as another device or an older version may have left it.
QString writeMeetings(const DictationDesktop& desktop, std::vector<RecordingMetadata> meetings, QStringList& folders);

/// Whether the pane's notes in the folder's meta.json start with `start` (plain letters).
bool storedNotesStartWith(const QString& folder, NotesPane pane, const QString& start);

} // namespace velm::test
