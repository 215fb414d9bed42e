#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QFont;
class QPainter;
class QRectF;

namespace velm {

/// The texts a meeting toast computes, and its one-line, fixed-digit text
/// drawing. Pure functions; main thread for the drawing.
namespace MeetingToastTexts {

/// "Starting now" under a minute ahead (or past), else "Starts in N min"
/// with the minutes rounded up; " · platform" added when one is given.
QString startText(const QDateTime& startsAt, const std::optional<QString>& platform, const QDateTime& now);

/// The ended toast's heading at one moment.
struct Countdown {
    qint64 seconds = 0; ///< whole seconds left, rounded up; 0 under one
    QString text;       ///< what is drawn
    QString accessible; ///< what is spoken
};
Countdown countdown(const QDateTime& deadline, const QDateTime& now);
/// The text whose width the countdown heading keeps from 15 s down to 0.
QString countdownPlaceholder();

/// Outside text (calendar titles, application names, error texts) as one
/// line: line breaks and tabs become spaces, runs of white space one space.
QString oneLine(const QString& text);

/// The width of `text` with every digit in a cell as wide as the widest
/// digit, so that counting numbers do not move the text around them.
qreal tabularWidth(const QFont& font, const QString& text);
/// Draws `text` that way, left-aligned and vertically centred in `rect`,
/// elided at the end when it does not fit.
void drawTabular(QPainter& painter, const QRectF& rect, const QString& text);

} // namespace MeetingToastTexts

} // namespace velm
