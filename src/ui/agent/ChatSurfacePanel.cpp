#include "ui/agent/ChatSurfacePanel.h"

#include "ui/agent/ChatSurfaceKeyboard.h"

#include "ui/agent/ChatSurfaceGeometry.h"
#include "ui/agent/ChatSurfaceSource.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/GlassWindowShape.h"
#include "util/Logger.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace velm {

namespace {

QEasingCurve widthCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.33, 1.0), QPointF(0.68, 1.0), QPointF(1, 1));
    return curve;
}

} // namespace

ChatSurfacePanel::ChatSurfacePanel(ChatSurfaceSource& source, DelayScheduler& scheduler, CompositorStatus* compositing,
                                   ChatSurfaceWindowView::HtmlViewMaker makeHtmlView)
    : WidgetBase(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_source(source), m_scheduler(scheduler), m_compositing(compositing ? *compositing : CompositorStatus::shared()),
      m_view(new ChatSurfaceWindowView(source, scheduler, std::move(makeHtmlView), this)),
      m_keyboard(new ChatSurfaceKeyboard(*this, *m_view))
{
    setObjectName(QStringLiteral("ChatSurfacePanel"));
    // Read in window lists and matched by window rules, so never translated.
    setWindowTitle(QStringLiteral("Agent"));
    setAccessibleName(tr("Agent"));
    // The bubble's text must not have other windows' text showing through:
    // backed nearly opaque with a compositor; without one opaque and cut to
    // the bubble. Only the drawn content takes clicks either way.
    m_shape = new GlassWindowShape(
        *this, {[this] { return bubbleShape(); }, {}, kCompositedBacking, [this] { return interactiveRegion(); }},
        &m_compositing);
    connect(m_shape, &GlassWindowShape::opaqueChanged, this, [this](bool opaque) {
        // Window opacity needs a compositor: a fade under way ends at once.
        if (opaque && m_fadeAnimation)
            m_fadeAnimation->setCurrentTime(m_fadeAnimation->totalDuration());
    });
    setAttribute(Qt::WA_ShowWithoutActivating);
    // With the window's own flag declining the focus, Qt never activates it
    // on a click and the window manager never gives it the keyboard.
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    resize(int(kDefaultContentWidth), int(ChatSurfaceGeometry::kPanelHeight));
    m_view->setGeometry(rect());
    setWindowOpacity(0);
    connect(m_view, &ChatSurfaceWindowView::heightChanged, this, &ChatSurfacePanel::updateContentHeight);
    connect(m_view, &ChatSurfaceWindowView::layoutChanged, this, &ChatSurfacePanel::applyLayout);
    // Presses anywhere in the panel (its option rows included) pass here first.
    qApp->installEventFilter(this);
}

ChatSurfacePanel::~ChatSurfacePanel()
{
    *m_alive = false;
    if (m_fadeIn)
        m_fadeIn->cancel();
    removeTrackedWindowObservers();
}

bool ChatSurfacePanel::composited() const
{
    return m_compositing.isComposited();
}

bool ChatSurfacePanel::mouseButtonHeld() const
{
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void ChatSurfacePanel::setScreenAreas(QList<QRectF> frames, QList<QRectF> available)
{
    m_screenFrames = std::move(frames);
    m_screenAvailable = std::move(available);
}

void ChatSurfacePanel::attach(QWidget& recordingWindow)
{
    removeTrackedWindowObservers();
    m_tracked = &recordingWindow;
    // At the width the content asked for while hidden: it is laid out at
    // that width before the first frame.
    const auto frame = placedFrame(QRectF(recordingWindow.geometry()), m_contentWidth);
    if (!frame) {
        logErrorMessage("ChatSurfacePanel: invalid target origin while attaching to tracked window");
        return;
    }
    setGeometry(frame->toRect());
    // Kept above the recording window by the window manager, as its transient.
    if (!windowHandle())
        create();
    if (windowHandle() && recordingWindow.windowHandle())
        windowHandle()->setTransientParent(recordingWindow.windowHandle());
    recordingWindow.installEventFilter(this);
}

void ChatSurfacePanel::detach(bool restoreTrackedAlpha)
{
    if (restoreTrackedAlpha && m_tracked && m_tracked->isVisible() && m_tracked->windowOpacity() < 1)
        m_tracked->setWindowOpacity(1);
    removeTrackedWindowObservers();
    m_widthAnimationTarget.reset();
    hide();
}

void ChatSurfacePanel::stopTracking()
{
    removeTrackedWindowObservers();
    m_widthAnimationTarget.reset();
}

void ChatSurfacePanel::removeTrackedWindowObservers()
{
    if (m_tracked)
        m_tracked->removeEventFilter(this);
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
    m_tracked = nullptr;
}

void ChatSurfacePanel::syncToTrackedWindow()
{
    if (!m_tracked)
        return;
    // While the user holds the button (dragging something else), the panel
    // waits for the release rather than fight the drag.
    if (mouseButtonHeld() && !m_dragging) {
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.schedule(kSyncRetryDelay, [this, alive] {
            if (!alive.expired())
                syncToTrackedWindow();
        });
        return;
    }
    const auto frame = placedFrame(QRectF(m_tracked->geometry()), m_contentWidth);
    if (!frame) {
        logErrorMessage("ChatSurfacePanel: invalid target origin while syncing to tracked window");
        return;
    }
    if (ChatSurfaceGeometry::framesDiffer(QRectF(geometry()), *frame))
        setGeometry(frame->toRect());
}

void ChatSurfacePanel::showEvent(QShowEvent* event)
{
    if (m_needsMeasurement) {
        setWindowOpacity(0);
        // The content was laid out while the panel was hidden: what it
        // reported then is its size now, taken before the window is mapped
        // (its shape and frame in the first frame already).
        m_source.setContentWidth(m_contentWidth);
        if (m_reportedHeight)
            updateContentHeight(*m_reportedHeight);
        // A content that never reports its height still fades in.
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.schedule(kMeasurementFallbackDelay, [this, alive] {
            if (!alive.expired() && m_needsMeasurement && !m_fadeInAnimating && isVisible())
                updateContentHeight(height());
        });
    }
    QWidget::showEvent(event);
    m_view->setGeometry(rect());
}

void ChatSurfacePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Fitted into a short screen, the panel offers its content less height
    // (the body then scrolls); the clickable part follows the new bottom.
    m_view->setGeometry(rect());
    applyInputMask();
}

void ChatSurfacePanel::updateContentHeight(double height)
{
    if (!std::isfinite(height))
        return;
    m_reportedHeight = height;
    if (!isVisible())
        return;
    m_interactiveHeight = std::min(std::max(height, kMinimumInteractiveHeight), m_maxContentHeight);
    applyInputMask();
    if (m_needsMeasurement) {
        if (m_tracked && ChatSurfaceGeometry::widthsDiffer(m_tracked->width(), m_contentWidth))
            setTrackedWidthKeepingOnScreen(m_contentWidth);
        QRectF frame(pos(), QSizeF(m_contentWidth, ChatSurfaceGeometry::kPanelHeight));
        if (m_tracked) {
            if (const auto target = placedFrame(QRectF(m_tracked->geometry()), m_contentWidth))
                frame = *target;
        }
        setGeometry(frame.toRect());
        if (m_fadeInAnimating)
            return;
        // Each new height within the delay postpones the fade-in.
        if (m_fadeIn)
            m_fadeIn->cancel();
        std::weak_ptr<bool> alive = m_alive;
        m_fadeIn = m_scheduler.schedule(kFadeInDelay, [this, alive] {
            if (alive.expired())
                return;
            m_fadeIn.reset();
            beginFadeIn();
        });
        return;
    }
    if (!ChatSurfaceGeometry::widthsDiffer(width(), m_contentWidth))
        return;
    if (m_widthAnimationTarget && *m_widthAnimationTarget == m_contentWidth)
        return;
    if (!m_tracked)
        return;
    m_widthAnimationTarget = m_contentWidth;
    const QRect trackedFrame(m_tracked->pos(), QSize(int(std::round(m_contentWidth)), m_tracked->height()));
    const QRect panelFrame =
        placedFrame(QRectF(trackedFrame), m_contentWidth)
            .value_or(QRectF(trackedFrame.x(),
                             trackedFrame.y() - ChatSurfaceGeometry::kGap - ChatSurfaceGeometry::kPanelHeight,
                             trackedFrame.width(), ChatSurfaceGeometry::kPanelHeight))
            .toRect();
    auto* group = new QParallelAnimationGroup(this);
    for (auto [window, frame] : {std::pair<QWidget*, QRect>{m_tracked.data(), trackedFrame}, {this, panelFrame}}) {
        auto* animation = new QPropertyAnimation(window, "geometry", group);
        animation->setDuration(kWidthAnimationMs);
        animation->setEasingCurve(widthCurve());
        animation->setEndValue(frame);
        group->addAnimation(animation);
    }
    QPointer<ChatSurfacePanel> self(this);
    connect(group, &QAbstractAnimation::finished, this, [self] {
        if (!self)
            return;
        self->syncToTrackedWindow();
        self->m_widthAnimationTarget.reset();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatSurfacePanel::beginFadeIn()
{
    if (!m_needsMeasurement)
        return;
    m_fadeInAnimating = true;
    if (m_tracked && ChatSurfaceGeometry::widthsDiffer(m_tracked->width(), m_contentWidth))
        setTrackedWidthKeepingOnScreen(m_contentWidth);
    syncToTrackedWindow();
    auto finish = [this] {
        m_needsMeasurement = false;
        m_fadeInAnimating = false;
    };
    // The recording window waited transparent for the measurement.
    if (m_tracked && m_tracked->windowOpacity() < 1)
        m_tracked->setWindowOpacity(1);
    if (!composited()) {
        setWindowOpacity(1);
        finish();
        return;
    }
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(kFadeInMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(1.0);
    connect(fade, &QAbstractAnimation::finished, this, finish);
    m_fadeAnimation = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatSurfacePanel::resetFadeIn()
{
    if (m_fadeIn)
        m_fadeIn->cancel();
    m_fadeIn.reset();
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    m_fadeInAnimating = false;
    m_needsMeasurement = true;
    setWindowOpacity(0);
}

void ChatSurfacePanel::applyLayout(double maxContentHeight, double contentWidth)
{
    m_maxContentHeight = maxContentHeight;
    m_contentWidth = contentWidth;
    // Kept while hidden: the next request's content reports before it shows.
    if (!isVisible())
        return;
    m_source.setContentWidth(contentWidth);
    QPointer<ChatSurfacePanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, contentWidth] {
            if (self && self->isVisible() && self->windowOpacity() > 0 && self->m_tracked &&
                ChatSurfaceGeometry::widthsDiffer(self->m_tracked->width(), contentWidth))
                self->setTrackedWidthKeepingOnScreen(contentWidth);
        },
        Qt::QueuedConnection);
}

void ChatSurfacePanel::transitionContent(const std::optional<AgentLayoutHint>& hint, std::function<void()> action)
{
    if (!isVisible() || m_needsMeasurement) {
        if (action)
            action();
        return;
    }
    if (hint)
        m_source.setLayoutHint(hint);
    m_source.setTextOpacity(0);
    ChatSurfaceSource* source = &m_source;
    DelayScheduler* scheduler = &m_scheduler;
    m_scheduler.schedule(0.16, [source, scheduler, action = std::move(action)] {
        if (action)
            action();
        scheduler->schedule(0.27, [source] {
            if (source->textOpacity() == 0)
                source->setTextOpacity(1);
        });
    });
}

void ChatSurfacePanel::screenAreas(QList<QRectF>& frames, QList<QRectF>& available, int& primary) const
{
    primary = 0;
    if (m_screenFrames) {
        frames = *m_screenFrames;
        available = m_screenAvailable;
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        frames << QRectF(screens.at(i)->geometry());
        available << QRectF(screens.at(i)->availableGeometry());
        if (screens.at(i) == QGuiApplication::primaryScreen())
            primary = i;
    }
}

std::optional<QRectF> ChatSurfacePanel::placedFrame(const QRectF& tracked, double width) const
{
    QList<QRectF> frames, available;
    int primary = 0;
    screenAreas(frames, available, primary);
    std::optional<QRectF> keepClear;
    if (m_keepClear) {
        if (const std::optional<QRect> clear = m_keepClear())
            keepClear = QRectF(*clear);
    }
    return ChatSurfaceGeometry::placedFrame(tracked, width, frames, available, primary, keepClear);
}

void ChatSurfacePanel::setTrackedWidthKeepingOnScreen(double width)
{
    if (!m_tracked)
        return;
    QList<QRectF> frames, available;
    int primary = 0;
    screenAreas(frames, available, primary);
    const QRectF frame =
        ChatSurfaceGeometry::widthKeepingOnScreen(QRectF(m_tracked->geometry()), width, frames, available, primary);
    m_tracked->setGeometry(frame.toRect());
}

void ChatSurfacePanel::applyInputMask()
{
    m_shape->reshape();
}

QRegion ChatSurfacePanel::interactiveRegion() const
{
    // Only the drawn content takes clicks; the transparent rest lets them
    // through to the windows below.
    if (m_interactiveHeight <= 0)
        return {};
    // Fitted into a short screen, the panel is less tall than its content
    // asks: the content scrolls, and the bubble's rounded top stays inside.
    const int shown = std::min(int(std::ceil(m_interactiveHeight)), height());
    return QRegion(0, height() - shown, width(), shown);
}

QPainterPath ChatSurfacePanel::bubbleShape() const
{
    const QRegion interactive = interactiveRegion();
    const QRectF bubble = interactive.isEmpty() ? QRectF(rect()) : QRectF(interactive.boundingRect());
    return GlassWindowShape::roundedRect(bubble, ChatSurfaceWindowView::kBubbleRadius);
}

bool ChatSurfacePanel::isInTopBar(double fromBottom) const
{
    return ChatSurfaceGeometry::isInTopBar(fromBottom, height(), m_interactiveHeight);
}

void ChatSurfacePanel::setKeyboardHandOff(KeyboardHandOff* handOff)
{
    m_keyboard->handOffWith(handOff, &m_source);
}

void ChatSurfacePanel::leaveToReplyField()
{
    m_keyboard->giveBack(true);
}

bool ChatSurfacePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tracked) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: syncToTrackedWindow(); break;
        case QEvent::Close: hide(); break;
        default: break;
        }
        return false;
    }
    if (watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress && m_keyboard->handleKey(widget, static_cast<QKeyEvent*>(event)))
            return true;
        if (widget->window() == this)
            return handleMouse(widget, event);
    }
    return false;
}

bool ChatSurfacePanel::handleMouse(QWidget* target, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || target != childAt(mapFromGlobal(mouse->globalPosition().toPoint())))
            return false;
        // Key only while the button is held. The panel declines the focus,
        // so a click here leaves the keyboard where it was; only a window of
        // ours that had it gets it back after the release.
        m_allowKey = true;
        m_trackedWasActive = m_tracked && m_tracked->isActiveWindow();
        const double fromBottom = height() - mapFromGlobal(mouse->globalPosition()).y();
        if (isInTopBar(fromBottom) && m_tracked) {
            m_dragPress = mouse->globalPosition().toPoint();
            m_dragTrackedStart = m_tracked->pos();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragPress || !m_tracked || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // Dragging the top bar moves the recording window; the panel follows it.
        m_dragging = true;
        m_tracked->move(m_dragTrackedStart + mouse->globalPosition().toPoint() - *m_dragPress);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_allowKey)
            return false;
        const bool dragged = m_dragging;
        m_dragPress.reset();
        m_dragging = false;
        m_allowKey = false;
        // The focus goes back to the recording window after the click is
        // delivered, if it was there; never to it from another application.
        if (std::exchange(m_trackedWasActive, false)) {
            QPointer<QWidget> tracked = m_tracked;
            QMetaObject::invokeMethod(
                this,
                [tracked] {
                    if (tracked && tracked->isVisible())
                        tracked->activateWindow();
                },
                Qt::QueuedConnection);
        }
        if (dragged) {
            syncToTrackedWindow();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

} // namespace velm
