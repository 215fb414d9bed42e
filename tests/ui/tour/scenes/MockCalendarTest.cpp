#include "ui/tour/scenes/MockCalendarDates.h"
#include "ui/tour/scenes/MockCalendarWindow.h"

#include "support/GlyphContrast.h"

#include <QImage>

#include <gtest/gtest.h>

namespace velm {
namespace {

MockCalendarContent sampleContent()
{
    return {QStringLiteral("Friday lunch"),
            {QStringLiteral("Maren"), QStringLiteral("Tobin")},
            MockCalendarWindow::sampleDay()};
}

TEST(MockCalendarDates, FormatsTheSampleDayInTheLocalesOwnForms)
{
    const QDateTime day = MockCalendarWindow::sampleDay();
    struct Case {
        const char* locale;
        const char* monthAndDay;
        const char* weekday;
        const char* sevenOClock;
        const char* startTime;
        int firstWeekday;
        const char* firstLetter;
    };
    const Case cases[] = {
        {"en_US", "October 12", "Monday", "7 AM", "10:15 AM", 7, "S"},
        {"en_GB", "12 October", "Monday", "07", "10:15", 1, "M"},
        {"de_DE", "12. Oktober", "Montag", "07 Uhr", "10:15", 1, "M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const MockCalendarDates dates(QString::fromLatin1(c.locale));
        EXPECT_EQ(dates.monthAndDay(day), QString::fromUtf8(c.monthAndDay));
        EXPECT_EQ(dates.weekday(day), QString::fromUtf8(c.weekday));
        EXPECT_EQ(dates.hour(day.addSecs(7 * 3600)).replace(QChar(0x202F), QLatin1Char(' ')),
                  QString::fromUtf8(c.sevenOClock));
        EXPECT_EQ(dates.shortTime(day.addSecs(36900)).replace(QChar(0x202F), QLatin1Char(' ')),
                  QString::fromUtf8(c.startTime));
        EXPECT_EQ(dates.firstWeekday(), c.firstWeekday);
        ASSERT_EQ(dates.narrowWeekdays().size(), 7);
        EXPECT_EQ(dates.narrowWeekdays().first(), QString::fromUtf8(c.firstLetter));
    }
    EXPECT_EQ(MockCalendarDates(QStringLiteral("en_US"))
                  .narrowList({QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cy")}),
              QStringLiteral("Ana, Ben, Cy"));
}

TEST(MockCalendarDates, AnUnknownLocaleIsReadAsAmericanEnglish)
{
    for (const char* name : {"xx_YY", "zz", "!!"}) {
        SCOPED_TRACE(name);
        const MockCalendarDates dates(QString::fromLatin1(name));
        EXPECT_EQ(dates.localeName(), QStringLiteral("en_US"));
        EXPECT_EQ(dates.monthAndDay(MockCalendarWindow::sampleDay()), QStringLiteral("October 12"));
    }
}

/// Whether the pixel at a reference point is the event red of the light look.
bool isEventRed(const QImage& image, QPointF point)
{
    const QColor pixel = image.pixelColor(point.toPoint());
    const QColor red = MockCalendarWindow::eventColor(ColorScheme::light);
    return qAbs(pixel.red() - red.red()) < 12 && qAbs(pixel.green() - red.green()) < 12 &&
           qAbs(pixel.blue() - red.blue()) < 12;
}

/// The centre of mini-month cell (row, column), mirrored for right-to-left.
QPointF cellCentre(int row, int column, bool rtl)
{
    const qreal x = 567 + 28 * column + 14;
    return {rtl ? MockCalendarWindow::kWidth - x : x, 16.0 + 18 * (row + 1) + 9};
}

TEST(MockCalendarWindow, TheMiniMonthStartsOnTheLocalesFirstWeekday)
{
    // 12 October 2026 is a Monday: the third week row, first column when
    // weeks start on Monday (from 28 September), second when on Sunday.
    struct Case {
        const char* locale;
        int column;
    };
    for (const Case c : {Case{"en_GB", 0}, Case{"en_US", 1}, Case{"de_DE", 0}}) {
        SCOPED_TRACE(c.locale);
        const MockCalendarDates dates(QString::fromLatin1(c.locale));
        const QImage image = MockCalendarWindow::render(sampleContent(), dates, ColorScheme::light, 1);
        ASSERT_EQ(image.size(), QSize(934, 611));
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(isEventRed(image, cellCentre(2, column, false) + QPointF(0, 7)), column == c.column) << column;
    }
}

TEST(MockCalendarWindow, RightToLeftLocalesMirrorTheLayout)
{
    const MockCalendarDates dates(QStringLiteral("ar_EG"));
    ASSERT_TRUE(dates.isRightToLeft());
    const QImage image = MockCalendarWindow::render(sampleContent(), dates, ColorScheme::light, 1);
    // The selected day's column follows the locale's first weekday, counted
    // from the right; the event block and the side panel change sides.
    const int column = (1 - dates.firstWeekday() + 7) % 7;
    const QDate monthStart(2026, 10, 1);
    const int lead = (monthStart.dayOfWeek() - dates.firstWeekday() + 7) % 7;
    const int row = (lead + 11) / 7;
    EXPECT_TRUE(isEventRed(image, cellCentre(row, column, true) + QPointF(0, 7)));
    EXPECT_TRUE(isEventRed(image, QPointF(934 - 57 - 3, 285)));
    EXPECT_FALSE(isEventRed(image, QPointF(57 + 3, 285)));
}

TEST(MockCalendarWindow, TheWidgetScalesTheWholeWindow)
{
    MockCalendarWindow window(sampleContent());
    window.setLocaleName(QStringLiteral("en_GB"));
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    window.setPalette(light);
    window.resize(467, window.heightForWidth(467));
    EXPECT_EQ(window.height(), 306);
    const QImage grab = window.grab().toImage();
    // Half size: the event block's middle is red and the side panel starts
    // at half its reference x.
    EXPECT_TRUE(isEventRed(grab, MockCalendarWindow::eventRect().center() / 2 + QPointF(60, 0)));
    EXPECT_EQ(grab.pixelColor(272, 290), QColor(Qt::white));
    EXPECT_EQ(grab.pixelColor(276, 290), QColor(0xE5, 0xE5, 0xE6));
}

// The hour labels, the event's "Zoom" line and the event block's title read
// at 4.5:1 as drawn on the window, its side panel and the block, light and
// dark, at one and two pixels per point.
TEST(MockCalendarWindow, ItsSecondaryLabelsReadAtFourAndAHalfToOne)
{
    const MockCalendarDates dates(QStringLiteral("en_US"));
    const QRectF zoom(560, 160 + 24, 120, 16); // under the event's title
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        for (const qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            const QImage image = MockCalendarWindow::render(sampleContent(), dates, scheme, scale);
            const auto scaled = [&](const QRectF& r) {
                return QRectF(r.topLeft() * scale, r.size() * scale).toAlignedRect();
            };
            for (int i = 0; i <= 10; i += 5) {
                const QRectF hour(6, 115.5 + 46 * i - 8, 48, 16);
                EXPECT_GE(test::glyphContrast(image, scaled(hour)), 4.5) << "hour " << i + 7;
            }
            EXPECT_GE(test::glyphContrast(image, scaled(zoom)), 4.5) << "Zoom";
            // The event's title, white on the event's fill.
            const QRectF title = MockCalendarWindow::eventRect().adjusted(9, 2, -300, -2);
            EXPECT_GE(test::glyphContrast(image, scaled(title)), 4.5) << "the event's title";
        }
    }
}

} // namespace
} // namespace velm
