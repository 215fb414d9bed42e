#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace velm {

/// The current-meeting card's second row: the speaker label, two spaces and
/// the tail of the latest transcript line, fitted into a number of lines at
/// a width with the desktop's font. Main thread only (fonts).
namespace MeetingLatestLine {

/// The line's font: the desktop font at 13 points. Made once.
const QFont& lineFont();
/// The speaker label's font: the same at medium weight. Made once.
const QFont& speakerFont();
/// ceiling(ascent + descent + leading) of the line font.
qreal lineHeight();

/// The label followed by two spaces when there is a label, else empty.
QString speakerPrefix(const std::optional<QString>& speaker);

/// Whether `text`, after the speaker prefix in the speaker font, fits in
/// `maximumHeight` at `width`: exactly what the card's row shows, measured
/// with leading.
bool latestLineFits(const QString& text, const std::optional<QString>& speaker, qreal width, qreal maximumHeight);

/// The part of `line` to show: the line as received when it fits (or before
/// the width is known, 0 or less), else the shortest run of its last words,
/// joined by single spaces, that fits; the last word alone when none does.
QString fitLatestLine(const QString& line, const std::optional<QString>& speaker, int lineCount, qreal width);

} // namespace MeetingLatestLine

} // namespace velm
