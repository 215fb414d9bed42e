#pragma once

#include <QStringView>

namespace velmomarkdown {

/// Past this many UTF-16 units a text is neither parsed nor styled: it
/// shows as plain text. Parsing and styling cost a few microseconds a unit
/// on the thread that shows the text, so a larger note would hold it for
/// seconds.
inline constexpr qsizetype kMostStyledUnits = 512 * 1024;

/// Whether `text` is shown as plain text for its size.
inline bool isTooLargeToStyle(QStringView text)
{
    return text.size() > kMostStyledUnits;
}

/// Quotes nested deeper than this are indented and drawn at this depth:
/// each level takes indent and a bar on every line, so 20,000 of them left
/// no room for the text and took a minute to paint.
inline constexpr int kDeepestDrawnQuoteLevel = 8;

} // namespace velmomarkdown
