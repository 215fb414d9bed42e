#pragma once

#include "ui/kit/ColorScheme.h"
#include "ui/tour/scenes/CalendarFilmLayout.h"
#include "ui/tour/scenes/CalendarFilmMotion.h"
#include "ui/tour/scenes/DesktopAppWindow.h"
#include "ui/tour/scenes/EventPopover.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class MockCalendarDates;

/// The tour's calendar film: a miniature desktop with the drawn calendar
/// zooms into the sample event, the event's popover opens, the desktop
/// slides away to a second one with the application's window, and the
/// popover's title and names fly into that window's calendar card. It plays
/// each time it is shown and again when reduced motion is switched; with
/// reduced motion it holds the calendar for 1.2 s and cuts to the end. The
/// frame clock runs only while the zoom, the popover's opening or the
/// switch moves. A picture: one accessible element, no input. Main thread only.
class CalendarFilm : public WidgetBase {
    Q_OBJECT
public:
    /// `clock` paces the frames; the film makes its own when none is given.
    explicit CalendarFilm(DesktopAppWindowContent sample, TourFrameClock* clock = nullptr, QWidget* parent = nullptr);
    ~CalendarFilm() override;

    /// The calendar's locale, as "en_GB"; empty: the application's.
    void setLocaleName(const QString& name);

    CalendarFilmPhase phase() const { return m_motion.phase; }
    const CalendarFilmMotion& motion() const { return m_motion; }
    CalendarFilmLayout filmLayout() const { return CalendarFilmLayout::forWidth(width()); }
    bool isPlaying() const { return m_playing; }
    TourFrameClock& clock() const { return *m_clock; }
    DesktopAppWindow& appWindow() const { return *m_appWindow; }

    /// Stops the script and holds the film where it stands `elapsed`
    /// seconds after its start (pictures and tests).
    void holdAt(double elapsed);
    /// One frame of the film at clock time `t`, at the widget's size.
    QImage renderFrame(double t, qreal devicePixelRatio);
    /// The card's lines where they rest once the switch is over, in scene
    /// coordinates.
    MeetingCalendarDetailsLines restingCardLines() const;

    QSize sizeHint() const override;

signals:
    void phaseChanged(velm::CalendarFilmPhase phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void start();
    void stop();
    void scheduleStep(int index);
    void enterStep(int index);
    void setPhase(CalendarFilmPhase phase);
    void prepareSwitch();
    void updateClockHold(double now);
    double now() const;
    double durationScale() const;
    bool popoverSettling(double t) const;

    void paintDesktops(QPainter& painter, double t, ColorScheme scheme);
    void paintTopBar(QPainter& painter, ColorScheme scheme);
    void paintPopover(QPainter& painter, double t, ColorScheme scheme);
    void ensureCalendarCache(qreal ratio, ColorScheme scheme);
    void paintWallpaper(QPainter& painter, const QRectF& rect, ColorScheme scheme);

    QPointer<TourFrameClock> m_clock;
    DesktopAppWindowContent m_sample;
    DesktopAppWindow* m_appWindow = nullptr;
    std::unique_ptr<MockCalendarDates> m_dates;
    CalendarFilmMotion m_motion;
    std::optional<double> m_openedAt;
    std::optional<double> m_heldAt;
    bool m_playing = false;
    int m_nextStep = 0;
    QTimer m_stepTimer;

    QImage m_calendarImage;       ///< At the resolution of the full zoom.
    QImage m_calendarImageAtRest; ///< At the resolution of no zoom.
    QImage m_zoomedDesktop;       ///< The calendar desktop at the full zoom.
    QImage m_popoverAtRest;       ///< The popover before the switch.
    ColorScheme m_popoverScheme = ColorScheme::light;
    QImage m_wallpaper;
    ColorScheme m_wallpaperScheme = ColorScheme::light;
    QImage m_calendarShadow;
    ColorScheme m_calendarScheme = ColorScheme::light;
    qreal m_calendarRatio = 0;
    qreal m_calendarWidth = 0;
    QImage m_windowShadow;
    QImage m_frame;
    QImage m_blurLayer;
    QImage m_border;
    ColorScheme m_borderScheme = ColorScheme::light;
};

} // namespace velm
