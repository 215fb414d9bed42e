#pragma once

#include "velmomarkdown/TextRange.h"

#include <QStringView>

#include <optional>

namespace velmomarkdown {

/// Whether the caret sits in a bullet marker, a task box or a thematic break,
/// which are drawn in place of their source while the caret is elsewhere.
/// Each looks at the caret's line only. Any thread.
namespace CaretQueries {

/// From the bullet to the end of the blanks after it, when the caret lies in it.
std::optional<TextRange> bulletMarkerRange(int caret, QStringView text);
/// From the list marker to the end of the box, when the caret lies in it or right after the box.
std::optional<TextRange> taskCheckboxRange(int caret, QStringView text);
/// The caret's whole line, terminator included, when it is a thematic break.
std::optional<TextRange> thematicBreakLineRange(int caret, QStringView text);

} // namespace CaretQueries

} // namespace velmomarkdown
