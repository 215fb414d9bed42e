#pragma once

#include "ui/kit/ColorScheme.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

class MockCalendarDates;

/// What the drawn calendar shows: the meeting's title, the names in its
/// details panel and the day on screen.
struct MockCalendarContent {
    QString title;
    QStringList attendees;
    QDateTime day;
};

/// A drawn day view of a calendar program with one event, the picture the
/// tour's calendar film zooms into. Drawn at a reference size of 934 × 611
/// points and scaled as a whole to the widget's width. A picture: it takes
/// no input and stays out of the accessibility tree. Main thread only.
class MockCalendarWindow : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 934;
    static constexpr qreal kHeight = 611;
    /// The sample event's block in the reference size.
    static QRectF eventRect() { return {57, 267, 434, 21}; }
    /// The event block's fill, under white text.
    static QColor eventColor(ColorScheme scheme);
    /// The tour's sample day: local midnight of Monday 12 October 2026.
    static QDateTime sampleDay();
    /// "10:15 AM to 10:45 AM": the sample event's time range, on the
    /// sample day whatever day is shown.
    static QString timeRange(const MockCalendarDates& dates);

    explicit MockCalendarWindow(MockCalendarContent content, QWidget* parent = nullptr);
    ~MockCalendarWindow() override;

    /// `name` as "en_GB"; empty: the application's locale.
    void setLocaleName(const QString& name);
    const MockCalendarContent& content() const { return m_content; }

    /// Draws the window at its reference size from the painter's origin.
    static void paint(QPainter& painter, const MockCalendarContent& content, const MockCalendarDates& dates,
                      ColorScheme scheme);
    /// The window as an image `scale` device pixels per reference point.
    static QImage render(const MockCalendarContent& content, const MockCalendarDates& dates, ColorScheme scheme,
                         qreal scale);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MockCalendarContent m_content;
    std::unique_ptr<MockCalendarDates> m_dates;
    QImage m_cache;
};

} // namespace velm
