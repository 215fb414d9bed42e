/*
 * Draws a still picture of a calendar's day view, with an hour grid, a mini month and the details
 * of one event. The static paint() works in a fixed layout of kWidth by kHeight units, and
 * render() scales that layout into an image. The widget paints from such an image, kept in m_cache
 * and rendered again when its pixel width no longer fits. Changes that leave the width alone, such
 * as a new locale or palette, must clear the cache themselves. Later parts of paint() cover
 * earlier ones, so the event block comes after the grid lines it hides.
 */
#include "ui/tour/scenes/MockCalendarWindow.h"

#include "ui/tour/scenes/MockCalendarDates.h"
#include "ui/tour/scenes/TourSceneInk.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace velm {

namespace {

struct CalendarColors {
    QColor background, panel, divider, allDayRule, eventRed;
};

CalendarColors colorsFor(ColorScheme scheme)
{
    if (scheme == ColorScheme::dark)
        return {QColor(0x29, 0x2A, 0x2C), QColor(0x56, 0x57, 0x57), QColor(0x2F, 0x2F, 0x2F), QColor(0x51, 0x51, 0x51),
                MockCalendarWindow::eventColor(scheme)};
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xE5, 0xE5, 0xE6), QColor(0xEB, 0xEB, 0xEB), QColor(0xE0, 0xE0, 0xE0),
            MockCalendarWindow::eventColor(scheme)};
}

/// Places the reference layout, mirrored for right-to-left locales so the
/// leading edge is on the right and nothing overlaps.
struct Placement {
    bool rtl = false;
    QRectF operator()(qreal x, qreal y, qreal w, qreal h) const
    {
        // A box at x 15 with width 515 ends up with its right edge 15 units from the window's
        // right edge. Text inside the box is not mirrored by this, so callers pair it with
        // leading() or trailing().
        return rtl ? QRectF(MockCalendarWindow::kWidth - x - w, y, w, h) : QRectF(x, y, w, h);
    }
    int leading() const { return rtl ? Qt::AlignRight : Qt::AlignLeft; }
    int trailing() const { return rtl ? Qt::AlignLeft : Qt::AlignRight; }
};

/// Draws runs of text one after another from the leading edge of `line`,
/// sharing one baseline; returns the width used.
struct TextRun {
    QString text;
    QFont font;
    QColor color;
};

// On a line from 0 to 100, runs of 30 and 20 units start at 0 and 30 from left to right, and at 70
// and 50 from right to left. Nothing is elided or clipped to the line, and the painter keeps the
// last run's font and pen.
qreal drawRuns(QPainter& painter, const QRectF& line, qreal baseline, const QList<TextRun>& runs, bool rtl)
{
    qreal used = 0;
    for (const TextRun& run : runs) {
        // Measured against the painter's own device, so the advances match the resolution the text
        // is drawn at.
        const QFontMetricsF metrics(run.font, painter.device());
        const qreal width = metrics.horizontalAdvance(run.text);
        const qreal x = rtl ? line.right() - used - width : line.left() + used;
        painter.setFont(run.font);
        painter.setPen(run.color);
        painter.drawText(QPointF(x, baseline), run.text);
        used += width;
    }
    return used;
}

qreal ascentOf(const QFont& font, QPaintDevice* device)
{
    return QFontMetricsF(font, device).ascent();
}

void hairline(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.fillRect(rect, color);
}

} // namespace

QColor MockCalendarWindow::eventColor(ColorScheme scheme)
{
    // Deep enough for the white event title and day number to read at 4.5:1.
    return scheme == ColorScheme::dark ? QColor(0xB1, 0x4E, 0x45) : QColor(0xB5, 0x56, 0x4E);
}

QDateTime MockCalendarWindow::sampleDay()
{
    // Midnight in local time, so that seconds added to it read as times of day.
    static const QDateTime day(QDate(2026, 10, 12), QTime(0, 0));
    return day.isValid() ? day : QDateTime::currentDateTime();
}

// Built on sampleDay() rather than on the content's own day, so the range reads the same whichever
// day is drawn.
QString MockCalendarWindow::timeRange(const MockCalendarDates& dates)
{
    const QDateTime day = sampleDay();
    // 36900 seconds after midnight is 10:15 and 38700 is 10:45, as long as no clock change falls
    // in between.
    return QCoreApplication::translate("MockCalendarWindow", "%1 to %2",
                                       "Time range of the sample event in the drawn calendar. First placeholder is "
                                       "the start time, second the end time.")
        .arg(dates.shortTime(day.addSecs(36900)), dates.shortTime(day.addSecs(38700)));
}

MockCalendarWindow::MockCalendarWindow(MockCalendarContent content, QWidget* parent)
    : WidgetBase(parent), m_content(std::move(content)), m_dates(std::make_unique<MockCalendarDates>())
{
    // Mouse events pass through to whatever lies beneath, so the picture never reacts as a real
    // calendar would.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and the picture could be given a
    // height that breaks its proportions.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MockCalendarWindow::~MockCalendarWindow() = default;

void MockCalendarWindow::setLocaleName(const QString& name)
{
    m_dates = std::make_unique<MockCalendarDates>(name);
    // The new locale leaves the image's width as it was, so paintEvent would go on showing the old
    // texts if the cache stayed.
    m_cache = {};
    update();
}

QSize MockCalendarWindow::sizeHint() const
{
    return {int(kWidth), int(kHeight)};
}

int MockCalendarWindow::heightForWidth(int width) const
{
    return qRound(width * kHeight / kWidth);
}

void MockCalendarWindow::changeEvent(QEvent* event)
{
    // The color scheme is read from the palette at render time, and the width check in paintEvent
    // cannot notice that it changed. The base class handler then schedules the repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_cache = {};
    QWidget::changeEvent(event);
}

void MockCalendarWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The device painted into: a screen, or the image of a grab.
    const qreal ratio = painter.paintEngine() && painter.paintEngine()->paintDevice()
                            ? painter.paintEngine()->paintDevice()->devicePixelRatioF()
                            : devicePixelRatioF();
    // Device pixels per layout unit: a widget half as wide as kWidth on a screen of ratio 2 gives
    // a scale of 1.
    const qreal scale = width() / kWidth * ratio;
    // Comparing widths is enough, because the height comes from the same scale. A grab at another
    // pixel ratio also fails this test and gets its own rendering.
    if (m_cache.isNull() || m_cache.width() != qRound(kWidth * scale))
        m_cache = render(m_content, *m_dates, colorSchemeOf(palette()), scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // render() leaves the ratio at 1. Setting it here makes the image span the widget's width in
    // logical units instead of its full pixel count.
    m_cache.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), m_cache);
}

QImage MockCalendarWindow::render(const MockCalendarContent& content, const MockCalendarDates& dates,
                                  ColorScheme scheme, qreal scale)
{
    QImage image(QSize(qRound(kWidth * scale), qRound(kHeight * scale)), QImage::Format_ARGB32_Premultiplied);
    // 96 dpi: the scene's point sizes are its pixels.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // A new QImage holds uninitialized pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // From here on paint() can use layout units whatever the output size, and its font metrics
    // stay in those units too.
    painter.scale(scale, scale);
    paint(painter, content, dates, scheme);
    return image;
}

void MockCalendarWindow::paint(QPainter& painter, const MockCalendarContent& content, const MockCalendarDates& dates,
                               ColorScheme scheme)
{
    using namespace TourSceneInk;
    const CalendarColors colors = colorsFor(scheme);
    const Placement at{dates.isRightToLeft()};
    const QDateTime day = content.day.isValid() ? content.day : sampleDay();
    QPaintDevice* device = painter.device();
    // Paired with the restore() at the end, so the caller's pen, brush and font survive.
    painter.save();

    // Background.
    painter.fillRect(QRectF(0, 0, kWidth, kHeight), colors.background);

    // Date header: "October 12," bold with the year light, then the weekday.
    {
        const QFont big = TourSceneInk::font(33, QFont::Bold);
        const QFont light = TourSceneInk::font(33, QFont::Light);
        const QRectF line = at(15, 8, 530 - 15, 40);
        // The bold font's ascent sets the baseline for both weights, which keeps the date and the
        // year level.
        const qreal baseline = 8 + ascentOf(big, device);
        drawRuns(painter, line, baseline,
                 {{dates.monthAndDay(day) + QLatin1Char(','), big, primary(scheme)},
                  {QLatin1Char(' ') + dates.year(day), light, primary(scheme)}},
                 at.rtl);
        const QFont weekday = TourSceneInk::font(19, QFont::Light);
        // The weekday starts 2 units below the measured height of the header line, so it moves
        // along with the font's real height.
        const qreal second = 8 + QFontMetricsF(big, device).height() + 2 + ascentOf(weekday, device);
        drawRuns(painter, line, second, {{dates.weekday(day), weekday, primary(scheme)}}, at.rtl);
    }

    // All-day row.
    hairline(painter, at(14, 80, 478, 0.5), primary(scheme, 0.1 / 0.85));
    {
        const QFont label = TourSceneInk::font(10.5);
        painter.setFont(label);
        painter.setPen(secondary(scheme));
        painter.drawText(at(16, 84, 200, 16), at.leading() | Qt::AlignTop,
                         QCoreApplication::translate("MockCalendarWindow", "all-day",
                                                     "Label of the all-day row in the drawn calendar."));
    }
    painter.fillRect(at(14, 101.5, 478, 1.5), colors.allDayRule);

    // Hour grid, 7 to 17.
    for (int i = 0; i <= 10; ++i) {
        // One hour takes 46 units: the line for 7 o'clock is at 115.5 and the one for 17 o'clock
        // at 575.5.
        const qreal y = 115.5 + 46 * i;
        hairline(painter, at(56, y, 436, 0.5), primary(scheme, 0.1 / 0.85));
        const QString text = dates.hour(day.addSecs(qint64(i + 7) * 3600));
        // Splits the hour from its suffix: "7 AM" becomes a large "7" and a small "AM", while "07"
        // has no space and stays whole in the large font.
        const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
        QString first = split < 0 ? text : text.left(split);
        QString rest = split < 0 ? QString() : text.mid(split + 1).trimmed();
        // A text that starts with a space leaves the first part empty, so the remainder takes its
        // place in the large font.
        if (first.isEmpty()) {
            first = rest;
            rest.clear();
        }
        const QFont big = TourSceneInk::font(13);
        const QFont small = TourSceneInk::font(9);
        QList<TextRun> runs{{first, big, secondary(scheme)}};
        // Puts back the space lost in the split, now at the small size.
        if (!rest.isEmpty())
            runs << TextRun{QLatin1Char(' ') + rest, small, secondary(scheme)};
        // The full width is needed before drawing, because drawRuns starts at the leading edge
        // while these labels line up on the trailing one.
        qreal width = 0;
        for (const TextRun& run : runs)
            width += QFontMetricsF(run.font, device).horizontalAdvance(run.text);
        // Spans 6 to 50, which leaves 6 units before the grid line at 56, and is centered on that
        // line vertically.
        const QRectF box = at(6, y - 8, 44, 16);
        // Aligned to the box's trailing edge; a label wider than its box
        // grows towards the window's edge, never over the grid.
        const QRectF line = at.rtl ? QRectF(box.left(), box.top(), std::max(width, box.width()), box.height())
                                   : QRectF(box.right() - std::max(width, box.width()), box.top(),
                                            std::max(width, box.width()), box.height());
        // From left to right, a label 30 wide lands at 20 to 50 and one 60 wide at -10 to 50, so
        // the edge facing the grid stays put.
        const QRectF placed = at.rtl ? QRectF(line.left(), line.top(), width, line.height())
                                     : QRectF(line.right() - width, line.top(), width, line.height());
        drawRuns(painter, placed, y - 8 + ascentOf(big, device), runs, at.rtl);
    }

    // Side panel and its divider.
    painter.fillRect(at(547, 0, 387, kHeight), colors.panel);
    // Drawn after the panel, since it lies on the panel's leading edge and would otherwise be
    // covered.
    painter.fillRect(at(547, 0, 1, kHeight), colors.divider);

    // Mini month: a column of 7 × 28 points, headed by the weekday letters.
    {
        const QDate shown = day.date();
        const QDate monthStart(shown.year(), shown.month(), 1);
        const int first = dates.firstWeekday();
        // Steps back to the first weekday on or before the 1st; adding 7 keeps the remainder from
        // going negative. October 2026 begins on a Thursday (4): with Sunday first (7) the step is
        // 4 days, to September 27, and with Monday first (1) it is 3, to September 28.
        const QDate gridStart = monthStart.addDays(-((monthStart.dayOfWeek() - first + 7) % 7));
        const QStringList letters = dates.narrowWeekdays();
        const qreal left = 567;
        const qreal top = 16;
        painter.setFont(TourSceneInk::font(10, QFont::DemiBold));
        painter.setPen(secondary(scheme));
        // value() gives an empty string for a missing letter, where at() would need a valid index.
        for (int c = 0; c < 7; ++c)
            painter.drawText(at(left + 28 * c, top, 28, 18), Qt::AlignCenter, letters.value(c));
        const QFont bold = TourSceneInk::font(10.5, QFont::Bold);
        const QFont medium = TourSceneInk::font(10.5, QFont::Medium);
        // Six rows suffice for any month: at most 6 leading days and 31 of its own make 37 of the
        // 42 cells.
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 7; ++c) {
                const QDate date = gridStart.addDays(r * 7 + c);
                // Row 0 belongs to the weekday letters, so the days start one row lower. Mirroring
                // each cell puts the first weekday on the right in right-to-left locales.
                const QRectF cell = at(left + 28 * c, top + 18 * (r + 1), 28, 18);
                const bool selected = date == shown;
                QColor ink = date.month() == shown.month() ? primary(scheme) : tertiary(scheme);
                if (selected) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(colors.eventRed);
                    // The circle is as tall as the row and centered in the wider cell, so it stays
                    // round.
                    painter.drawEllipse(QRectF(cell.center() - QPointF(9, 9), QSizeF(18, 18)));
                    ink = Qt::white;
                }
                painter.setFont(selected ? bold : medium);
                painter.setPen(ink);
                // Noon keeps the instant well away from either end of the day, so a modest
                // difference between Qt's and ICU's idea of the local zone cannot change the
                // number.
                painter.drawText(cell, Qt::AlignCenter, dates.dayNumber(QDateTime(date, QTime(12, 0))));
            }
        }
    }

    // Event details: title, place, date and time, names between hairlines.
    {
        const qreal left = 560;
        const qreal width = 361;
        // A cursor that moves down by measured text heights from here on. It starts 18 units below
        // the mini month, whose last row ends at 142.
        qreal y = 160;
        const QFont title = TourSceneInk::font(16, QFont::DemiBold);
        const QFont body = TourSceneInk::font(12.5);
        const QFont bodyMedium = TourSceneInk::font(12.5, QFont::Medium);
        const QFontMetricsF titleMetrics(title, device);
        const QFontMetricsF bodyMetrics(body, device);
        painter.setFont(title);
        painter.setPen(primary(scheme));
        painter.drawText(at(left, y, width, titleMetrics.height()), at.leading() | Qt::AlignTop,
                         titleMetrics.elidedText(content.title, Qt::ElideRight, width));
        y += titleMetrics.height() + 6;
        painter.setFont(body);
        painter.setPen(secondary(scheme));
        painter.drawText(at(left, y, width, bodyMetrics.height()), at.leading() | Qt::AlignTop, QStringLiteral("Zoom"));
        y += bodyMetrics.height() + 24;
        const QString range = timeRange(dates);
        // The time range is measured first and shown whole, and the date on the same line gets
        // what is left.
        const qreal rangeWidth = bodyMetrics.horizontalAdvance(range);
        painter.setPen(primary(scheme));
        painter.drawText(at(left + width - rangeWidth, y, rangeWidth, bodyMetrics.height()),
                         at.trailing() | Qt::AlignTop, range);
        painter.setFont(bodyMedium);
        // A range 100 units wide leaves 361 - 100 - 8 = 253 for the date. A very wide range leaves
        // 0 instead of a negative width.
        const qreal dateRoom = std::max<qreal>(0, width - rangeWidth - 8);
        painter.drawText(
            at(left, y, dateRoom, bodyMetrics.height()), at.leading() | Qt::AlignTop,
            QFontMetricsF(bodyMedium, device).elidedText(dates.weekdayMonthAndDay(day), Qt::ElideRight, dateRoom));
        y += bodyMetrics.height() + 14;
        hairline(painter, at(left, y, width, 0.5), primary(scheme, 0.12 / 0.85));
        y += 0.5 + 12;
        painter.setFont(body);
        painter.drawText(at(left, y, width, bodyMetrics.height() * 3), at.leading() | Qt::AlignTop | Qt::TextWordWrap,
                         dates.narrowList(content.attendees));
        // Measures the wrapped names at the same width, so that the closing hairline follows the
        // number of lines. The height of 1000 is just room for the measurement.
        const QRectF names =
            bodyMetrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, dates.narrowList(content.attendees));
        // With no attendees the block still keeps the height of one line.
        y += std::max(bodyMetrics.height(), names.height()) + 12;
        hairline(painter, at(left, y, width, 0.5), primary(scheme, 0.12 / 0.85));
    }

    // The event block over the ten o'clock row.
    {
        // eventRect() is given in left-to-right layout units, so it is mirrored here like the
        // other boxes.
        const QRectF block = at(eventRect().x(), eventRect().y(), eventRect().width(), eventRect().height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.eventRed);
        painter.drawRoundedRect(block, 4, 4);
        const QFont name = TourSceneInk::font(12, QFont::DemiBold);
        painter.setFont(name);
        painter.setPen(Qt::white);
        // Insets the title by 9 units on the leading side, which is the right one in right-to-left
        // locales, and by 2 at the top. The eliding below uses this reduced width.
        const QRectF text = block.adjusted(at.rtl ? 0 : 9, 2, at.rtl ? -9 : 0, 0);
        painter.drawText(text, at.leading() | Qt::AlignTop,
                         QFontMetricsF(name, device).elidedText(content.title, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

} // namespace velm
