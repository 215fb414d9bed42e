/*
 * Builds the toast's time-dependent texts from moments passed in by the caller, and measures and
 * draws single lines in which digits have equal width. Measuring and drawing split a text the same
 * way, into runs of other characters and single digits, so a width from tabularWidth() is the room
 * drawTabular() uses. Both must change together.
 */
#include "ui/meetingtoasts/MeetingToastTexts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace velm::MeetingToastTexts {

QString startText(const QDateTime& startsAt, const std::optional<QString>& platform, const QDateTime& now)
{
    // 59 s ahead gives "Starting now", 60 s gives 1 min and 61 s gives 2 min.
    const double lead = double(now.msecsTo(startsAt)) / 1000.0;
    QString text =
        lead < 60 ? QCoreApplication::translate("MeetingToast", "Starting now")
                  : QCoreApplication::translate("MeetingToast", "Starts in %1 min").arg(qint64(std::ceil(lead / 60.0)));
    if (platform && !platform->isEmpty())
        text += QStringLiteral(" \u00B7 ") + oneLine(*platform);
    return text;
}

Countdown countdown(const QDateTime& deadline, const QDateTime& now)
{
    Countdown result;
    const double left = double(now.msecsTo(deadline)) / 1000.0;
    const double rounded = std::ceil(left);
    // 14.2 s left shows 15 and 0.2 s shows 1. A passed deadline gives 0, never a negative count.
    result.seconds = rounded < 1 ? 0 : qint64(rounded);
    if (result.seconds < 1) {
        result.text = QCoreApplication::translate("MeetingToast", "Meeting ending…");
        result.accessible = result.text;
    } else {
        result.text = QCoreApplication::translate("MeetingToast", "Meeting ending in %1s").arg(result.seconds);
        result.accessible =
            QCoreApplication::translate("MeetingToast", "Meeting ending in %1 seconds").arg(result.seconds);
    }
    return result;
}

QString countdownPlaceholder()
{
    return QCoreApplication::translate("MeetingToast", "Meeting ending in %1s").arg(15);
}

QString oneLine(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t\\x{2028}\\x{2029}\\x{0085}]"));
    QString line = text;
    // A CR LF pair becomes two spaces here; simplified() then merges them and trims both ends.
    line.replace(breaks, QStringLiteral(" "));
    return line.simplified();
}

namespace {

qreal digitCell(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    return widest;
}

} // namespace

qreal tabularWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    QString run;
    for (const QChar c : text) {
        if (c.isDigit()) {
            // Other characters are measured as a whole run, which keeps the font's kerning between
            // them.
            width += metrics.horizontalAdvance(run) + cell;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + metrics.horizontalAdvance(run);
}

void drawTabular(QPainter& painter, const QRectF& rect, const QString& text)
{
    const QFont font = painter.font();
    const QFontMetricsF metrics(font);
    if (tabularWidth(font, text) > rect.width()) {
        // Too long for its place: plain elided text (titles, long sources).
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, rect.width()));
        return;
    }
    const qreal cell = digitCell(metrics);
    // Centres the ascent and descent on the rectangle: with centre 10, ascent 12 and descent 4 the
    // baseline is 14, and the text spans 2 to 18.
    const qreal baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    qreal x = rect.left();
    QString run;
    // Draws the characters collected since the last digit and moves x past them.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.drawText(QPointF(x, baseline), run);
        x += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        // The digit is centred in its cell: one 5 wide in a cell of 8 starts 1.5 in.
        painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += cell;
    }
    // Text after the last digit is still waiting in the run.
    flush();
}

} // namespace velm::MeetingToastTexts
