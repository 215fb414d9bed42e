/*
 * Plays a short film in which a calendar zooms in, an event popover opens, and the view slides to
 * an app window that takes over the event's details. A single-shot timer walks through the
 * script's steps and changes the motion state, while a shared frame clock, held only as long as
 * something moves, asks for repaints. Painting is a function of that state and a time: renderFrame
 * composes desktops, top bar, popover and border into one image. Costly pictures are cached and
 * rebuilt when size, colour scheme or pixel ratio changes. A film held at a given time uses the
 * same painting with a fixed time and no timers.
 */
#include "ui/tour/scenes/CalendarFilm.h"

#include "ui/history/MeetingCalendarDetails.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/scenes/FrameBlur.h"
#include "ui/tour/scenes/MockCalendarDates.h"
#include "ui/tour/scenes/MockCalendarWindow.h"
#include "ui/tour/scenes/ToastDesktopAccessible.h"
#include "ui/tour/scenes/TourFrameClock.h"
#include "ui/tour/scenes/TourSceneInk.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kFrameRadius = 18;
// Both durations are in seconds and are multiplied by the duration scale where they are used. The
// scaling is the longer one, so popoverSettling tests it alone.
constexpr double kPopoverScaleDuration = 0.25;
constexpr double kPopoverFadeDuration = 0.2;

// `size` is in points and the pixels are size times ratio: 640 points at 1.5 make 960 pixels. With
// the ratio set on the image, painters on it work in points. The fill is needed because a new
// QImage has undefined contents.
QImage sceneImage(QSizeF size, qreal ratio)
{
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

/// `image` cleared for a new frame at `size`, made anew only when the size
/// or the device pixel ratio changed.
QImage& reusedSceneImage(QImage& image, QSizeF size, qreal ratio)
{
    // Compares in pixels, as that is what the image stores; the ratio is tested separately because
    // the same pixel count can belong to another size in points.
    if (image.size() != (size * ratio).toSize() || !qFuzzyCompare(image.devicePixelRatio(), ratio))
        image = sceneImage(size, ratio);
    else
        image.fill(Qt::transparent);
    return image;
}

/// A soft shadow of a rounded rectangle, `margin` points around it.
QImage roundedShadow(QSizeF size, qreal radius, qreal opacity, qreal ratio, qreal margin)
{
    // The image is larger than the rectangle by the margin on each side, so whoever draws it must
    // start one margin up and left of the shape.
    QImage image = sceneImage(size + QSizeF(2 * margin, 2 * margin), ratio);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity)));
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
    }
    // The blur length is in pixels: a margin of 12 gives 4 at ratio 1 and 8 at ratio 2, and never
    // less than 1. The painter's scope has ended by now, so nothing is painting on the image while
    // it is blurred.
    const int blur = std::max(1, qRound(margin / 3 * ratio));
    for (int pass = 0; pass < 2; ++pass) {
        FrameBlur::horizontal(image, blur);
        FrameBlur::vertical(image, blur);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// Clamps first, so a time far past the end gives the curve's final value and one before the start
// its initial value.
double easedFraction(double u)
{
    static const QEasingCurve curve = TimingCurves::revealEaseOut();
    return curve.valueForProgress(std::clamp(u, 0.0, 1.0));
}

} // namespace

// Without a clock from the caller the film makes its own as a child. Playback does not begin here
// but in showEvent.
CalendarFilm::CalendarFilm(DesktopAppWindowContent sample, TourFrameClock* clock, QWidget* parent)
    : WidgetBase(parent), m_clock(clock ? clock : new TourFrameClock(this)), m_sample(std::move(sample)),
      m_dates(std::make_unique<MockCalendarDates>())
{
    // A picture: the meeting window it draws is a likeness, not controls.
    // Registered first: naming the film may already ask for its interface.
    KitAccessibility::registerInterface("velm::CalendarFilm", [](QObject* object) -> QAccessibleInterface* {
        return new TourPictureAccessible(static_cast<QWidget*>(object));
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QCoreApplication::translate(
        "CalendarFilm", "A meeting in your calendar, brought into Velmorandine with its title and invitees"));
    setAccessibleDescription(QCoreApplication::translate(
                                 "CalendarFilm", "The calendar shows the event %1; its details open and move into the "
                                                 "meeting window, which lists the event's title, time and invitees")
                                 .arg(m_sample.title));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(CalendarFilmLayout::kViewportHeight));
    // A child that is kept hidden: it serves as a source of pictures through render() and of
    // positions through cardLines(), and is never shown as a widget here.
    m_appWindow = new DesktopAppWindow(m_sample, this);
    m_appWindow->hide();
    // The card arrives inside the film's picture: each step of it is a frame.
    connect(m_appWindow->card(), &MeetingCalendarDetails::arrivalChanged, this, [this] { update(); });
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    // The step is read when the timer fires, so scheduleStep must set m_nextStep before it starts
    // the timer.
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { enterStep(m_nextStep); });
    // The hold is reconsidered on each frame. When the motion has ended the clock is released, and
    // the update that follows still paints the final state.
    connect(m_clock, &TourFrameClock::frame, this, [this](double t) {
        updateClockHold(t);
        update();
    });
    // A change of the setting plays the film again from the calendar.
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this] {
        // A held film keeps its picture, and a hidden one starts anew in showEvent anyway.
        if (isVisible() && !m_heldAt)
            start();
    });
}

CalendarFilm::~CalendarFilm()
{
    // A clock from the caller can outlive the film, so the hold is given back here.
    if (m_clock)
        m_clock->release(this);
}

void CalendarFilm::setLocaleName(const QString& name)
{
    m_dates = std::make_unique<MockCalendarDates>(name);
    // The calendar contains formatted dates. Clearing this one image is enough:
    // ensureCalendarCache then rebuilds it and drops the zoomed desktop and the resting popover,
    // which depend on it or on the same dates.
    m_calendarImage = {};
    update();
}

QSize CalendarFilm::sizeHint() const
{
    return {640, int(CalendarFilmLayout::kViewportHeight)};
}

// The film's single source of time, so a held film paints its fixed moment through the same code
// as a playing one.
double CalendarFilm::now() const
{
    return m_heldAt ? *m_heldAt : m_clock->now();
}

// start and holdAt copy the value into m_motion, so a change during play takes effect at the next
// start.
double CalendarFilm::durationScale() const
{
    return OnboardingStepEntrance::durationScale(this);
}

void CalendarFilm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing plays from the beginning, because start resets the motion. A held film stays as
    // it is.
    if (!m_heldAt)
        start();
}

void CalendarFilm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stop();
}

void CalendarFilm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout follows the film's width, so the app window is told first; the calendar and the
    // window's shadow are then dropped and made again when next needed.
    m_appWindow->setFilmLayout(filmLayout());
    m_calendarImage = {};
    m_windowShadow = {};
}

void CalendarFilm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The app window gets the palette explicitly, as its picture is drawn with it. Wallpaper,
        // border and popover need no clearing here, since they compare the colour scheme
        // themselves.
        m_calendarImage = {};
        m_appWindow->setPalette(palette());
    }
    QWidget::changeEvent(event);
}

void CalendarFilm::start()
{
    m_heldAt.reset();
    m_playing = true;
    m_stepTimer.stop();
    // Replaces the whole motion state, so the two settings below must be assigned after it.
    m_motion = CalendarFilmMotion{};
    m_motion.reduceMotion = ReducedMotion::shared().isOn();
    m_motion.durationScale = durationScale();
    m_openedAt.reset();
    m_appWindow->setFilled(false);
    m_clock->release(this);
    setPhase(CalendarFilmPhase::calendar);
    m_nextStep = 0;
    // With reduced motion one timer replaces the script: it holds the calendar, and enterStep then
    // cuts straight to the filled window.
    if (m_motion.reduceMotion) {
        m_stepTimer.start(qRound(CalendarFilmMotion::kReducedMotionHold * m_motion.durationScale * 1000));
    } else {
        scheduleStep(0);
    }
    update();
}

// Leaves the motion state and any held time alone, so the last picture can still be painted.
void CalendarFilm::stop()
{
    m_playing = false;
    m_stepTimer.stop();
    if (m_clock)
        m_clock->release(this);
}

void CalendarFilm::scheduleStep(int index)
{
    // Past the last step the film simply rests; it does not loop.
    if (index >= int(CalendarFilmMotion::kScript.size())) {
        m_playing = false;
        return;
    }
    m_nextStep = index;
    // A delay counts from the entry of the previous step. A delay of 0.8 s at a scale of 0.5
    // becomes 400 ms. Because a timer does the waiting, the frame clock can be idle between
    // movements.
    m_stepTimer.start(qRound(CalendarFilmMotion::kScript[size_t(index)].delay * m_motion.durationScale * 1000));
}

void CalendarFilm::enterStep(int index)
{
    // Taken once, so the motion, the popover's opening time and the clock hold agree on the moment
    // of the step.
    const double t = now();
    if (m_motion.reduceMotion) {
        // The cut to the end: no zoom, popover, switch or blur.
        m_motion.phase = CalendarFilmPhase::filled;
        m_appWindow->setFilled(true);
        setPhase(CalendarFilmPhase::filled);
        m_playing = false;
        update();
        return;
    }
    m_motion.enterStep(index, t);
    if (m_motion.phase == CalendarFilmPhase::opened) {
        m_openedAt = t;
        prepareSwitch();
    }
    if (m_motion.phase == CalendarFilmPhase::filled)
        m_appWindow->setFilled(true);
    // Must follow the change of step, since it reads the new state to decide whether frames are
    // needed.
    updateClockHold(t);
    m_clock->deliverFrame();
    setPhase(m_motion.phase);
    update();
    scheduleStep(index + 1);
}

void CalendarFilm::prepareSwitch()
{
    // The app window's picture and shadow are made while the popover rests,
    // so the switch's first frames do not wait for them.
    const qreal ratio = devicePixelRatioF();
    const ColorScheme scheme = colorSchemeOf(palette());
    (void)m_appWindow->render(ratio, scheme);
    // The shadow is black in both schemes, so only the pixel ratio and a resize make it stale.
    // paintDesktops repeats this check for frames that come without this preparation.
    if (m_windowShadow.isNull() || !qFuzzyCompare(m_windowShadow.devicePixelRatio(), ratio))
        m_windowShadow = roundedShadow(m_appWindow->windowSize(), 10, 0.35, ratio, 12);
}

// Only announces the phase. The phase that painting reads is in m_motion, which the callers update
// beforehand.
void CalendarFilm::setPhase(CalendarFilmPhase phase)
{
    emit phaseChanged(phase);
}

// The popover's growth is not part of the motion's own clock flag, so this keeps frames coming
// until it ends: for 0.25 s at scale 1, 0.5 s at scale 2, and not at all at scale 0.
bool CalendarFilm::popoverSettling(double t) const
{
    return m_openedAt && m_motion.phase == CalendarFilmPhase::opened &&
           t - *m_openedAt < kPopoverScaleDuration * m_motion.durationScale;
}

// The clock is held only while the film is visible, not held at a fixed time, and moving. Called
// on each step and each frame, so it may acquire again for the same holder while motion lasts.
void CalendarFilm::updateClockHold(double t)
{
    if (isVisible() && !m_heldAt && (m_motion.clockRunning || popoverSettling(t)))
        m_clock->acquire(this);
    else
        m_clock->release(this);
}

void CalendarFilm::holdAt(double elapsed)
{
    // Timers and clock stop first, so no pending step can change the state computed below.
    stop();
    const double scale = durationScale();
    m_motion = CalendarFilmMotion::at(elapsed, scale, ReducedMotion::shared().isOn());
    m_motion.clockRunning = false;
    m_heldAt = elapsed;
    m_openedAt.reset();
    // Entry 1 of the step times is taken as the moment of opening, which gives the popover its
    // right age. If that is 2.0 s and the film is held at 2.1 s, the popover is 0.1 s old and
    // halfway through its fade before easing.
    if (m_motion.isAtLeast(CalendarFilmPhase::opened) && !m_motion.reduceMotion)
        m_openedAt = CalendarFilmMotion::stepTimes(scale)[1];
    m_appWindow->setFilled(m_motion.phase == CalendarFilmPhase::filled);
    if (m_motion.isAtLeast(CalendarFilmPhase::opened))
        prepareSwitch();
    // The card's arrival is normally animated. It is reset, then revealed while the film's
    // duration scale is 0, so that it ends at once.
    if (m_appWindow->isFilled() && m_appWindow->card()->arrival() < 1) {
        // A held picture shows the arrival done.
        m_appWindow->card()->setRevealed(false);
        const QVariant scaleBefore = property(OnboardingStepEntrance::kDurationScaleProperty);
        setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.0);
        m_appWindow->card()->setRevealed(true);
        // If the property was not set before, scaleBefore is an invalid QVariant, and setting that
        // removes the dynamic property again.
        setProperty(OnboardingStepEntrance::kDurationScaleProperty, scaleBefore);
    }
    setPhase(m_motion.phase);
    update();
}

MeetingCalendarDetailsLines CalendarFilm::restingCardLines() const
{
    const CalendarFilmLayout layout = filmLayout();
    // Turns positions in the app window into film positions as they are once the switch is over.
    // With an overhang of 40 and a top of 60, a line at (100, 20) lands at (60, 80). The popover's
    // texts travel towards these points.
    return m_appWindow->cardLines().translated(QPointF(-layout.windowOverhang, layout.spaceFrame.top()));
}

void CalendarFilm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The device painted into: a screen, or the image of a grab.
    const qreal ratio = painter.paintEngine() && painter.paintEngine()->paintDevice()
                            ? painter.paintEngine()->paintDevice()->devicePixelRatioF()
                            : devicePixelRatioF();
    // The frame is made at the ratio of the device being painted, so a grab at another resolution
    // gets its own pixels.
    const QImage frame = renderFrame(now(), ratio);
    painter.drawImage(QPointF(0, 0), frame);
}

// Paints from back to front. The motion blur for the desktops is applied in a separate layer, so
// the top bar stays sharp while the desktops rush by; the popover is blurred on its own in
// paintPopover.
QImage CalendarFilm::renderFrame(double t, qreal ratio)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    const CalendarFilmLayout layout = filmLayout();
    const QSizeF size(layout.width, CalendarFilmLayout::kViewportHeight);
    // The frame's and the blur layer's pixels are reused from frame to
    // frame: a fresh image each time costs more than filling one.
    QImage& frame = reusedSceneImage(m_frame, size, ratio);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), size), kFrameRadius, kFrameRadius);
    const double blur = m_motion.switchBlur(t);
    {
        QPainter painter(&frame);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        painter.setClipPath(clip);
        // Half a point or less of blur is treated as none, which saves the extra layer and paints
        // the desktops straight into the frame.
        if (blur > 0.5) {
            QImage& desktops = reusedSceneImage(m_blurLayer, size, ratio);
            {
                QPainter layer(&desktops);
                layer.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                paintDesktops(layer, t, scheme);
            }
            FrameBlur::motionBlur(desktops, blur, ratio);
            painter.drawImage(QPointF(0, 0), desktops);
        } else {
            paintDesktops(painter, t, scheme);
        }
        paintTopBar(painter, scheme);
        paintPopover(painter, t, scheme);
        // The border is a finished picture with its own rounded corners, so the clip is no longer
        // needed.
        painter.setClipping(false);
        if (m_border.size() != frame.size() || m_borderScheme != scheme) {
            // The border does not change: stroked once, then copied.
            m_border = sceneImage(size, ratio);
            m_borderScheme = scheme;
            QPainter border(&m_border);
            border.setRenderHint(QPainter::Antialiasing);
            border.setPen(QPen(
                scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(0, 0, 0, 0.12f), 1));
            border.setBrush(Qt::NoBrush);
            // The half-point inset keeps the one-point stroke entirely inside the frame; centred
            // on the edge, half of it would be cut off.
            border.drawRoundedRect(QRectF(QPointF(), size).adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius, kFrameRadius);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(0, 0), m_border);
    }
    // The returned image shares its pixels with m_frame. If a caller still keeps it when the next
    // frame is made, clearing m_frame detaches and copies, which costs time but leaves the
    // caller's picture intact.
    return frame;
}

void CalendarFilm::paintWallpaper(QPainter& painter, const QRectF& rect, ColorScheme scheme)
{
    // Our own wallpaper: a calm wash of the palette's blues, drawn once for
    // the widest desktop and reused.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const CalendarFilmLayout layout = filmLayout();
    const QSizeF widest(layout.width + layout.windowOverhang + CalendarFilmLayout::kSpaceGap,
                        CalendarFilmLayout::kViewportHeight);
    const QSize pixels = (widest * ratio).toSize();
    // The key is pixels and scheme. Width and ratio enter through the pixel size.
    if (m_wallpaper.size() != pixels || m_wallpaperScheme != scheme) {
        m_wallpaperScheme = scheme;
        m_wallpaper = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_wallpaper.setDevicePixelRatio(ratio);
        QPainter wallpaper(&m_wallpaper);
        const QRectF area(QPointF(), widest);
        QLinearGradient wash(area.topLeft(), area.bottomRight());
        if (scheme == ColorScheme::dark) {
            wash.setColorAt(0, QColor(0x1B, 0x22, 0x33));
            wash.setColorAt(0.55, QColor(0x27, 0x31, 0x4A));
            wash.setColorAt(1, QColor(0x33, 0x2A, 0x45));
        } else {
            wash.setColorAt(0, QColor(0xC9, 0xD8, 0xEE));
            wash.setColorAt(0.55, QColor(0xDE, 0xE6, 0xF4));
            wash.setColorAt(1, QColor(0xE9, 0xDE, 0xF0));
        }
        wallpaper.fillRect(area, wash);
    }
    // The source rectangle is in image pixels, hence the ratio: 640 points at ratio 2 take 1280
    // pixels. Both desktops show the picture from its top left corner, unscaled.
    painter.drawImage(rect.topLeft(), m_wallpaper, QRectF(QPointF(), rect.size() * ratio));
}

// Rebuilds the calendar's pictures when scheme, ratio or width differ from the last build, or when
// the image was cleared. It runs before the popover is painted, so a resting popover dropped here
// is redrawn within the same frame.
void CalendarFilm::ensureCalendarCache(qreal ratio, ColorScheme scheme)
{
    const CalendarFilmLayout layout = filmLayout();
    if (!m_calendarImage.isNull() && m_calendarScheme == scheme && qFuzzyCompare(m_calendarRatio, ratio) &&
        qFuzzyCompare(m_calendarWidth, layout.width))
        return;
    // Drawn once at the resolution of the full zoom, so the zoom stays sharp.
    const qreal k = layout.calendarScale();
    // Three factors: the fit of the calendar into the film, the full zoom and the device ratio.
    // With 0.5, 2 and 2, one point of the calendar window becomes 2 pixels.
    const qreal pixelsPerPoint = k * CalendarFilmLayout::kZoomScale * ratio;
    const MockCalendarContent content{m_sample.title, m_sample.speakerNames, MockCalendarWindow::sampleDay()};
    QImage window = MockCalendarWindow::render(content, *m_dates, scheme, pixelsPerPoint);
    QImage rounded(window.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The radius is in pixels of the zoomed picture, so it appears as 10 points when the
        // calendar is drawn without zoom.
        const qreal radius = 10 * CalendarFilmLayout::kZoomScale * ratio;
        shape.addRoundedRect(QRectF(QPointF(), QSizeF(window.size())), radius, radius);
        painter.setClipPath(shape);
        painter.drawImage(QPointF(0, 0), window);
    }
    m_calendarImage = rounded;
    // Both are cleared with the calendar: the zoomed desktop contains the old image, and the
    // popover shows dates from the same source.
    m_zoomedDesktop = {};
    m_popoverAtRest = {};
    // A copy at the unzoomed size, smoothly reduced once. It avoids shrinking the large image on
    // each frame before the zoom starts.
    m_calendarImageAtRest =
        rounded.scaled((layout.calendarFrame.size() * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_calendarShadow = roundedShadow(layout.calendarFrame.size(), 10, 0.35, ratio, 12);
    m_calendarScheme = scheme;
    m_calendarRatio = ratio;
    m_calendarWidth = layout.width;
}

void CalendarFilm::paintDesktops(QPainter& painter, double t, ColorScheme scheme)
{
    const CalendarFilmLayout layout = filmLayout();
    const qreal ratio = painter.device()->devicePixelRatioF();
    const qreal height = CalendarFilmLayout::kViewportHeight;
    const qreal distance = layout.switchDistance();
    // 0 while the calendar fills the view and the full switch distance at the end; both desktops
    // are placed from this one value, so they move together.
    const qreal offset = distance * m_motion.switchProgress(t);

    // The calendar desktop, sliding left by the offset.
    const qreal calendarDesktopWidth = layout.zoomedCalendarMaxX + 40;
    // Once slid out completely, the calendar is skipped. Its strip reaches 40 points under the app
    // desktop: with a zoomed right edge at 900 and an offset of 300 it ends at 640, while the app
    // desktop starts at 600 and covers the overlap.
    if (offset < calendarDesktopWidth) {
        ensureCalendarCache(ratio, scheme);
        const qreal zoomProgress = m_motion.zoomProgress(t);
        auto paintCalendarDesktop = [&](QPainter& target, qreal z) {
            target.save();
            // Intersecting, not replacing, keeps the film's rounded clip in force when this paints
            // straight into the frame.
            target.setClipRect(QRectF(0, 0, calendarDesktopWidth, height), Qt::IntersectClip);
            paintWallpaper(target, QRectF(0, 0, layout.width, height), scheme);
            // z = 0 gives a zoom of 1 and z = 1 the full scale. The wallpaper is already painted
            // at this point, so it does not grow with the calendar.
            const qreal zoom = 1 + z * (CalendarFilmLayout::kZoomScale - 1);
            const QPointF anchor = layout.anchorPoint();
            // Moving the anchor to the origin, scaling and moving it back keeps that point fixed
            // while the rest grows around it.
            target.translate(anchor);
            target.scale(zoom, zoom);
            target.translate(-anchor);
            // -12 undoes the margin built into the shadow image, and the extra 6 lowers the shadow
            // beneath the window.
            target.drawImage(layout.calendarFrame.topLeft() + QPointF(-12, -12 + 6), m_calendarShadow);
            target.drawImage(layout.calendarFrame, z > 0 ? m_calendarImage : m_calendarImageAtRest);
            target.restore();
        };
        // From the opened phase on, the zoom counts as finished even if its progress has not
        // reached 1, so the switch only has to slide a ready picture.
        if (!m_motion.reduceMotion && (zoomProgress >= 1 || m_motion.isAtLeast(CalendarFilmPhase::opened))) {
            // Fully zoomed from here on: one picture of the whole desktop, slid.
            if (m_zoomedDesktop.isNull()) {
                m_zoomedDesktop = sceneImage(QSizeF(calendarDesktopWidth, height), ratio);
                QPainter desktop(&m_zoomedDesktop);
                desktop.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                paintCalendarDesktop(desktop, 1);
            }
            painter.drawImage(QPointF(-offset, 0), m_zoomedDesktop);
        } else {
            painter.save();
            painter.translate(-offset, 0);
            paintCalendarDesktop(painter, zoomProgress);
            painter.restore();
        }
    }

    // The app desktop, waiting beyond the zoomed calendar's right edge.
    const qreal appDesktopX = layout.zoomedCalendarMaxX - offset;
    // Nothing of the app desktop is painted, and its window is not rendered, until its left edge
    // enters the view.
    if (appDesktopX < layout.width) {
        const qreal appDesktopWidth = layout.width + layout.windowOverhang + CalendarFilmLayout::kSpaceGap;
        painter.save();
        painter.translate(appDesktopX, 0);
        painter.setClipRect(QRectF(0, 0, appDesktopWidth, height), Qt::IntersectClip);
        paintWallpaper(painter, QRectF(0, 0, appDesktopWidth, height), scheme);
        // Asked for on each frame, because the card's arrival can change the window's picture
        // while the film shows it.
        const QImage window = m_appWindow->render(ratio, scheme);
        const QSizeF windowSize = m_appWindow->windowSize();
        if (m_windowShadow.isNull() || !qFuzzyCompare(m_windowShadow.devicePixelRatio(), ratio))
            m_windowShadow = roundedShadow(windowSize, 10, 0.35, ratio, 12);
        const QPointF windowAt(CalendarFilmLayout::kSpaceGap, layout.spaceFrame.top());
        painter.drawImage(windowAt + QPointF(-12, -12 + 6), m_windowShadow);
        painter.drawImage(windowAt, window);
        painter.restore();
    }
}

void CalendarFilm::paintTopBar(QPainter& painter, ColorScheme scheme)
{
    // A plain top bar with the clock at its right, as the desktop shows it.
    const qreal width = filmLayout().width;
    const QRectF bar(0, 0, width, CalendarFilmLayout::kMenuBarHeight);
    painter.fillRect(bar, scheme == ColorScheme::dark ? QColor::fromRgbF(0.08f, 0.09f, 0.11f, 0.78f)
                                                      : QColor::fromRgbF(1, 1, 1, 0.62f));
    painter.setFont(TourSceneInk::font(11, QFont::Medium));
    painter.setPen(TourSceneInk::primary(scheme));
    // 10 hours and 14 minutes after the sample day's time, one minute before the event's start at
    // 36900 seconds in paintPopover. The two belong together.
    const QString clock = m_dates->shortTime(MockCalendarWindow::sampleDay().addSecs(10 * 3600 + 14 * 60));
    painter.drawText(bar.adjusted(14, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, clock);
}

void CalendarFilm::paintPopover(QPainter& painter, double t, ColorScheme scheme)
{
    if (m_motion.reduceMotion)
        return;
    // The popover lives from its opening until the window is filled; from then on the card inside
    // the app window shows the same details.
    const bool visible = m_motion.isAtLeast(CalendarFilmPhase::opened) && m_motion.phase != CalendarFilmPhase::filled;
    if (!visible)
        return;
    const MeetingCalendarDetailsLines targets = restingCardLines();
    const CalendarFilmLayout layout = filmLayout();
    // Places the popover's parts between its own frame and the card's lines according to the
    // switch's progress; without a result there is nothing to draw.
    const std::optional<EventPopoverHandOff> handOff =
        EventPopoverHandOff::at(m_motion.switchProgress(t), layout.popoverFrame, targets);
    if (!handOff)
        return;
    const double scale = m_motion.durationScale;
    // Without an opening time the popover counts as long open, which gives it full size and
    // opacity.
    const double sinceOpen = m_openedAt ? t - *m_openedAt : 1e9;
    double opacity = 1;
    double grow = 1;
    if (m_motion.phase == CalendarFilmPhase::opened) {
        // A scale of 0 would divide by zero, so the popover is complete at once. At scale 1 and
        // 0.1 s after opening, the fade is at 0.5 and the growth at 0.4 before easing. After the
        // opened phase both stay at 1.
        opacity = scale > 0 ? easedFraction(sinceOpen / (kPopoverFadeDuration * scale)) : 1;
        grow = scale > 0 ? easedFraction(sinceOpen / (kPopoverScaleDuration * scale)) : 1;
    }
    const qreal popScale = 0.96 + 0.04 * grow;
    // The time line is put together from its parts, not translated whole.
    const QDateTime day = MockCalendarWindow::sampleDay();
    const EventPopoverText text{m_sample.title, m_sample.speakerNames.join(QStringLiteral(", ")),
                                m_dates->abbreviatedDate(day) + QStringLiteral("  ") +
                                    m_dates->shortTime(day.addSecs(36900)) + QStringLiteral(" to ") +
                                    m_dates->shortTime(day.addSecs(38700))};
    const double blur = m_motion.switchBlur(t);
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Growth is centred on the arrow's tip, so the popover seems to come out of the event it
    // points to.
    const QPointF tip = EventPopoverHandOff::arrowTip(layout.popoverFrame);
    // Until the switch starts the popover does not change: drawn once, then
    // only scaled and faded.
    const bool atRest = handOff->progress <= 0;
    // This rectangle is the size of the cached picture: whatever is painted more than 30 points
    // outside the card, or 40 below it, is cut off.
    const QRectF restBounds = handOff->card.adjusted(-30, -30, 30, 40);
    // Opacity and scale are not part of the key, because they are applied when the picture is
    // drawn, not when it is made.
    if (atRest && (m_popoverAtRest.isNull() || m_popoverScheme != scheme ||
                   !qFuzzyCompare(m_popoverAtRest.devicePixelRatio(), ratio))) {
        m_popoverAtRest = sceneImage(restBounds.size(), ratio);
        m_popoverScheme = scheme;
        QPainter rest(&m_popoverAtRest);
        rest.translate(-restBounds.topLeft());
        EventPopover::paint(rest, *handOff, text, scheme);
    }
    auto draw = [&](QPainter& target) {
        target.save();
        // Multiplies with the target's opacity instead of replacing it, and restore() below brings
        // the old value back.
        target.setOpacity(target.opacity() * opacity);
        target.translate(tip);
        target.scale(popScale, popScale);
        target.translate(-tip);
        if (atRest)
            target.drawImage(restBounds.topLeft(), m_popoverAtRest);
        else
            EventPopover::paint(target, *handOff, text, scheme);
        target.restore();
    };
    if (blur > 0.5) {
        // Blurred in a layer over the popover's own bounds, widened by the blur.
        const QRectF lines(handOff->title, handOff->names + QPointF(300, 40));
        // During the hand-off the texts may leave the card, so the bounds take in both. They are
        // then widened for the blur and cut to the film; an empty result means the popover is out
        // of view.
        const QRectF bounds = handOff->card.united(lines)
                                  .adjusted(-40, -40, 40, 40)
                                  .intersected(QRectF(0, 0, layout.width, CalendarFilmLayout::kViewportHeight));
        if (bounds.isEmpty())
            return;
        // Made anew for each blurred frame, since the bounds change as the popover moves.
        QImage layer = sceneImage(bounds.size(), ratio);
        {
            QPainter layerPainter(&layer);
            // Shifts film coordinates so that the bounds' corner falls on the layer's origin; the
            // layer is drawn back at that same corner.
            layerPainter.translate(-bounds.topLeft());
            draw(layerPainter);
        }
        FrameBlur::motionBlur(layer, blur, ratio);
        painter.drawImage(bounds.topLeft(), layer);
    } else {
        draw(painter);
    }
}

} // namespace velm
