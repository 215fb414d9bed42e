/*
 * Places a floating window relative to its owner, watches for reasons to go away once it is up,
 * and plays a short exit before closing. The show functions end in orderFront, which schedules
 * armMonitors. From then on an application-wide event filter, the click and workspace signals and
 * the activation state lead to dismiss, which closes at once or through dismissAnimated. Flags for
 * ordered front, armed, closing and closed keep late timers and repeated calls from acting twice.
 * Any close ends in closeEvent, which takes the watchers down and announces the closing once.
 */
#include "ui/panel/Panel.h"

#include "platform/GlobalClickMonitor.h"
#include "platform/WorkspaceChangeWatcher.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/GlassShapeProvider.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/panel/PanelGeometry.h"

#include <springs/SpringConfiguration.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace velm {

namespace {

// Panels are ruled out first, so a panel that holds the keyboard never becomes the owner of
// another one. Tool windows, pop-ups and tooltips fail the type test; a null widget is simply not
// a window.
bool isApplicationWindow(const QWidget* widget)
{
    if (!widget || qobject_cast<const SpringMotionPanel*>(widget))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

/// Top-level widgets in the order their windows were created (widgets
/// never shown, which have no window yet, come last).
QList<QWidget*> topLevelWidgetsInWindowOrder()
{
    QHash<QWindow*, QWidget*> byWindow;
    QList<QWidget*> withoutWindow;
    // QApplication lists its widgets in no defined order, so they are keyed by window here and
    // read back in the order of the window list. Lookups of the first match depend on that.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (QWindow* handle = widget->windowHandle())
            byWindow.insert(handle, widget);
        else
            withoutWindow.append(widget);
    }
    QList<QWidget*> ordered;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Windows that belong to no top-level widget yield null and are skipped.
        if (QWidget* widget = byWindow.value(window))
            ordered.append(widget);
    }
    return ordered + withoutWindow;
}

// The area leaves out task bars and docks. Without an owner the primary screen stands in; with no
// screen at all the empty result tells PanelGeometry not to clamp.
std::optional<QRectF> screenArea(const QWidget* owner)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

// Midpoint of the given edge, the point that stays still while the exit shrinks the panel: the top
// edge of a 200 x 100 rect at the origin gives (100, 0).
QPointF scaleAnchor(Qt::Edge edge, const QRectF& rect)
{
    switch (edge) {
    case Qt::LeftEdge: return {rect.left(), rect.center().y()};
    case Qt::RightEdge: return {rect.right(), rect.center().y()};
    case Qt::BottomEdge: return {rect.center().x(), rect.bottom()};
    case Qt::TopEdge: return {rect.center().x(), rect.top()};
    }
    return rect.center();
}

} // namespace

Panel::Panel(std::optional<QString> ownerWindowIdentifier, bool acceptsKeyboardInput, QWidget* content,
             PanelEnvironment& environment, QWidget* parent)
    : SpringMotionPanel(parent, acceptsKeyboardInput ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus),
      m_environment(environment), m_content(content), m_ownerWindowIdentifier(std::move(ownerWindowIdentifier)),
      m_acceptsKeyboardInput(acceptsKeyboardInput)
{
    setConfiguration(springs::kPanelSpring);
    // An empty widget replaces null content, so later uses of m_content need no check.
    if (!m_content)
        m_content = new QWidget;
    m_content->setParent(this);
    // A pop-up list is opaque always: its rows are text. Without a compositing
    // manager the see-through shadow margin would show black, so the window
    // is then cut to the content's plate.
    m_shape = new GlassWindowShape(*this, {[this] { return visibleShape(); }, {}, 1.0});
    // The fitting size: the size hint, else the fixed or minimum size.
    QSize fitting = m_content->sizeHint();
    // A hint of 30 x 200 with a minimum of 60 x 10 becomes 60 x 200. Without a valid hint the
    // minimum size counts alone, and panelSize still applies its own lower bound.
    fitting = fitting.isValid() ? fitting.expandedTo(m_content->minimumSize()) : m_content->minimumSize();
    resize(PanelGeometry::panelSize(QSizeF(fitting)).toSize());
    // A hidden widget gets its resize event only when it is shown, so the content is laid out by
    // hand here.
    m_content->setGeometry(rect());
    // Reparenting hides a widget; this makes the content appear together with the panel.
    m_content->show();
}

// A panel destroyed while armed must give its subscription back, or the environment would keep its
// watchers running. The environment therefore has to outlive the panel.
Panel::~Panel()
{
    removeMonitors();
}

// The inset also enters placement and the click test. A panel already placed is not moved, so set
// it before showing.
void Panel::setVisibleContentInset(qreal inset)
{
    m_inset = inset;
    m_shape->reshape();
}

QPainterPath Panel::visibleShape() const
{
    if (const auto* provider = dynamic_cast<const GlassShapeProvider*>(m_content)) {
        QPainterPath shape = provider->glassShape();
        if (!shape.isEmpty())
            return shape.translated(m_content->pos());
    }
    // An inset that leaves nothing falls back to the whole frame: 25 on a panel 50 high gives
    // height 0, which is not valid.
    const QRectF visible = QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
    return GlassWindowShape::roundedRect(visible.isValid() ? visible : QRectF(rect()), PanelStyle{}.cornerRadius);
}

bool Panel::drawsOpaque() const
{
    return m_shape->isOpaque();
}

void Panel::setAdditionalExcludedScreenFrames(std::function<QList<QRectF>()> frames)
{
    m_additionalExcludedScreenFrames = std::move(frames);
}

// Looked up afresh at each call, so owner windows may come and go. The panel skips itself in case
// it carries the same object name, and an identifier without a match ends at the main window.
QWidget* Panel::ownerWindow() const
{
    if (m_ownerWindowIdentifier) {
        QWidget* first = nullptr;
        for (QWidget* widget : topLevelWidgetsInWindowOrder()) {
            if (widget == this || widget->objectName() != *m_ownerWindowIdentifier)
                continue;
            if (widget->isVisible())
                return widget;
            if (!first)
                first = widget;
        }
        if (first)
            return first;
    }
    return mainWindow();
}

QWidget* Panel::mainWindow()
{
    if (QWidget* active = QApplication::activeWindow(); isApplicationWindow(active))
        return active;
    for (QWidget* widget : topLevelWidgetsInWindowOrder()) {
        if (widget->isVisible() && isApplicationWindow(widget))
            return widget;
    }
    return nullptr;
}

// Clicks in the transparent margin lie outside this rect and so count as outside the panel. A 200
// x 150 frame at (100, 100) with inset 20 gives 160 x 110 at (120, 120).
QRectF Panel::visibleFrame() const
{
    return QRectF(geometry()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
}

// Despite its name the result is the frame's centre in global coordinates, fit for showCentredAt
// and not for showAt.
std::optional<QPointF> Panel::originBeside(bool preferTrailing, QRectF anchor, qreal gap) const
{
    const QWidget* owner = ownerWindow();
    if (!owner)
        return std::nullopt;
    return PanelGeometry::originBeside(preferTrailing, anchor.translated(owner->mapToGlobal(QPointF())), gap,
                                       QSizeF(size()), m_inset, screenArea(owner));
}

QPointF Panel::clampToScreen(QPointF centre) const
{
    return PanelGeometry::clampToScreen(centre, QSizeF(size()), m_inset, screenArea(ownerWindow()));
}

void Panel::showAbove(QRectF anchor, qreal gap)
{
    const QWidget* owner = ownerWindow();
    if (!owner)
        return;
    showCentredAt(
        PanelGeometry::centreAbove(anchor.translated(owner->mapToGlobal(QPointF())), gap, QSizeF(size()), m_inset));
}

void Panel::showLeftOf(QRectF screenRect, qreal gap, qreal topOffset)
{
    showCentredAt(clampToScreen(PanelGeometry::centreLeftOf(screenRect, gap, topOffset, QSizeF(size()), m_inset)));
}

// The inset is not passed on: the gap runs to the frame, so with gap 4 and inset 20 the visible
// content starts 24 from the anchor.
void Panel::showRightOf(QRectF anchor, qreal gap, qreal verticalOffset)
{
    const QWidget* owner = ownerWindow();
    if (!owner)
        return;
    showAt(PanelGeometry::topLeftRightOf(anchor.translated(owner->mapToGlobal(QPointF())), gap, verticalOffset,
                                         QSizeF(size())));
}

// Uses the current size, so any resizing has to come first. For a 200 x 100 panel, centre (500,
// 300) gives top-left (400, 250).
void Panel::showCentredAt(QPointF centre)
{
    showAt(centre - QPointF(width() / 2.0, height() / 2.0));
}

void Panel::showAt(QPointF topLeft)
{
    move(topLeft.toPoint());
    orderFront();
}

void Panel::orderFront()
{
    if (m_closed || m_closing)
        return;
    show();
    raise();
    // Later calls show and raise the panel again but must not schedule a second arming.
    if (m_orderedFront)
        return;
    m_orderedFront = true;
    // The panel may be deleted during the delay; the guarded pointer then turns the step into
    // nothing.
    QPointer<Panel> self(this);
    m_environment.scheduler().schedule(kArmingDelay, [self] {
        if (self)
            self->armMonitors();
    });
}

void Panel::armMonitors()
{
    // A panel closed or hidden before this step must not watch anything:
    // it would swallow the user's next Escape or click and stay alive.
    if (m_armed || m_closed || m_closing || !isVisible())
        return;
    m_armed = true;
    qApp->installEventFilter(this);
    // Either watcher may be null; Escape, clicks inside the application and deactivation still
    // dismiss then.
    if (GlobalClickMonitor* clicks = m_environment.clicks())
        m_watcherConnections << connect(clicks, &GlobalClickMonitor::pressed, this, &Panel::handleDesktopClick);
    if (WorkspaceChangeWatcher* workspaces = m_environment.workspaces())
        m_watcherConnections << connect(workspaces, &WorkspaceChangeWatcher::workspaceChanged, this, &Panel::dismiss);
    m_watcherConnections << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                    [this](Qt::ApplicationState state) {
                                        if (state != Qt::ApplicationActive)
                                            dismiss();
                                    });
    m_environment.subscribe();
}

// Runs from the exit, the close event and the destructor. The flag lets only the first call after
// arming through, so each subscribe is matched by one unsubscribe.
void Panel::removeMonitors()
{
    if (!m_armed)
        return;
    m_armed = false;
    qApp->removeEventFilter(this);
    for (const QMetaObject::Connection& connection : std::as_const(m_watcherConnections))
        disconnect(connection);
    m_watcherConnections.clear();
    m_environment.unsubscribe();
}

// The exclude frame counts only for presses inside the application; the additional frames and the
// visible content hold for desktop presses too.
bool Panel::isExcludedFromDismissal(QPointF point, bool inApplication) const
{
    if (inApplication && m_excludeFrame && m_excludeFrame->contains(point))
        return true;
    if (m_additionalExcludedScreenFrames) {
        const QList<QRectF> frames = m_additionalExcludedScreenFrames();
        if (std::any_of(frames.begin(), frames.end(), [&](const QRectF& frame) { return frame.contains(point); }))
            return true;
    }
    return visibleFrame().contains(point);
}

bool Panel::eventFilter(QObject* watched, QEvent* event)
{
    // Every input event reaches its QWindow before any widget: deciding
    // there sees each event once and can keep it from the widgets.
    if (!m_armed || !watched->isWindowType())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        if (isExcludedFromDismissal(mouse->globalPosition(), true))
            return false;
        // Read before dismissing, because that may close the panel at once and a slot on closed()
        // may delete it. No member is touched afterwards.
        const bool swallow = m_swallowsDismissalClicks;
        dismiss();
        return swallow;
    }
    // The key is consumed, so the window below does not act on it too. Qt asks the filter
    // installed last first, so of several armed panels one Escape dismisses only the latest.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    return false;
}

void Panel::handleDesktopClick(QPoint position)
{
    // A press on one of the application's own windows is the in-application
    // handling's to judge (it knows the exclude frame and swallowing).
    if (!m_armed || QGuiApplication::topLevelAt(position))
        return;
    if (!isExcludedFromDismissal(QPointF(position), false))
        dismiss();
}

void Panel::dismiss()
{
    if (m_dismissesAnimated)
        dismissAnimated(Qt::TopEdge, kExitDuration);
    else
        close();
}

void Panel::dismissAnimated(Qt::Edge edge, double duration)
{
    // Comes before the early return, so that a panel on its way out no longer consumes clicks or
    // Escape.
    removeMonitors();
    if (m_closing || m_closed)
        return;
    if (ReducedMotion::shared().isOn() || !isVisible()) {
        close();
        return;
    }
    m_closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_exitEdge = edge;
    m_exitDuration = std::max(duration, 0.0);
    m_exitStart = motionClockNow();
    // The content is drawn from a snapshot, sharp and blurred once, which the
    // frames cross-fade: a frame then costs two image draws.
    const qreal scale = devicePixelRatioF();
    QPixmap grabbed = m_content->grab();
    m_exitSnapshot = grabbed.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With the ratio at 1 the blur works in device pixels, hence the factor: at scale 2 the radius
    // passed is 8. The real ratio is restored below so both images draw at the panel's logical
    // size.
    m_exitSnapshot.setDevicePixelRatio(1);
    m_exitBlurred = gaussianBlurred(m_exitSnapshot, 4 * scale);
    m_exitSnapshot.setDevicePixelRatio(scale);
    m_exitBlurred.setDevicePixelRatio(scale);
    // The content is a child and would otherwise paint over the frames drawn by paintEvent.
    m_content->hide();
    // One repaint per frame of the panel's screen, none while it is away.
    m_exitFrames = new DisplayTicker([this] { update(); }, this);
    m_exitFrames->followWindowOf(this);
    m_exitFrames->begin();
    update();
    QPointer<Panel> self(this);
    // The extra 0.03 s lets the last frame show before closing: 0.17 s in all for the default
    // duration.
    m_environment.scheduler().schedule(m_exitDuration + 0.03, [self] {
        if (self)
            self->close();
    });
}

qreal Panel::exitProgress() const
{
    if (!m_closing)
        return 0;
    const double elapsed = motionClockNow() - m_exitStart;
    // A zero duration counts as finished, which also avoids dividing by zero. Halfway through 0.14
    // s, at 0.07 s, t is 0.5 before easing.
    const double t = m_exitDuration > 0 ? std::clamp(elapsed / m_exitDuration, 0.0, 1.0) : 1.0;
    static const QEasingCurve curve = TimingCurves::cubic(0.4, 0, 0.7, 1);
    return curve.valueForProgress(t);
}

// Outside the exit nothing is painted here, since the content widget draws itself.
void Panel::paintEvent(QPaintEvent*)
{
    if (!m_closing || m_exitSnapshot.isNull())
        return;
    const qreal progress = exitProgress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    const QPointF anchor = scaleAnchor(m_exitEdge, frame);
    const qreal scale = 1 - 0.03 * progress;
    painter.translate(anchor);
    painter.scale(scale, scale);
    painter.translate(-anchor);
    // This opacity and the blurred image's add up to 1 - progress: at 0.25 they are 0.5625 and
    // 0.1875, together 0.75. The sharp image thus gives way to the blurred one while both fade.
    painter.setOpacity((1 - progress) * (1 - progress));
    painter.drawImage(frame.topLeft(), m_exitSnapshot);
    painter.setOpacity((1 - progress) * progress);
    painter.drawImage(frame.topLeft(), m_exitBlurred);
}

void Panel::closeEvent(QCloseEvent* event)
{
    removeMonitors();
    if (m_exitFrames)
        m_exitFrames->cancel();
    // A close event can arrive again for a closed panel. The flag is set before the signal, so
    // slots already see isClosed() and the signal goes out once.
    const bool first = !m_closed;
    m_closed = true;
    event->accept();
    if (first)
        emit closed();
}

void Panel::resizeEvent(QResizeEvent* event)
{
    SpringMotionPanel::resizeEvent(event);
    m_content->setGeometry(rect());
    m_shape->reshape();
}

} // namespace velm
