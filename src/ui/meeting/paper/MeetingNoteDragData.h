#pragma once

#include <QString>

#include <memory>

class QMimeData;

namespace velm {

/// What a dragged meeting note carries: Markdown text, or a Markdown file as
/// a file list that file managers and chat applications take, and in both
/// cases a marker that tells our own windows a note is coming.
class MeetingNoteDragData {
public:
    static constexpr auto kNoteType = "application/x-velmorandine-meeting-note";
    /// What the marker type carries.
    static constexpr auto kMarker = "meeting-note";

    static std::unique_ptr<QMimeData> forText(const QString& markdown);
    /// `path`: the note's exported file.
    static std::unique_ptr<QMimeData> forFile(const QString& path);
};

} // namespace velm
