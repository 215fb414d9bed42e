#pragma once

#include <QString>
#include <QStringList>

namespace velm {

/// True when the text holds two spaces in a row or any white space other
/// than a space, a line feed or a carriage return (a tab, a no-break space).
bool needsWhitespaceCollapse(const QString& text);

/// Trimmed at both ends; runs of white space other than line breaks become
/// one space when `needsWhitespaceCollapse` says so. Line breaks stay.
QString collapsedSegmentText(const QString& text);

/// The texts collapsed, the empty ones dropped, the rest joined with single
/// spaces: how transcript pieces are put together for display.
QString joinedSegmentText(const QStringList& texts);

} // namespace velm
