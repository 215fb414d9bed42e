#include "ui/pill/DynamicRecorderPanel.h"

#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/ShowOnAllWorkspaces.h"
#include "util/NotificationCenter.h"

#include <springs/SpringConfiguration.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>

namespace velm {

DynamicRecorderPanel::DynamicRecorderPanel(NotificationCenter& bus, ScreenAreas screens, QWidget* parent)
    : SpringMotionPanel(parent, Qt::WindowDoesNotAcceptFocus), m_bus(bus), m_screens(std::move(screens)),
      m_leftButtonDown([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); })
{
    setObjectName(QStringLiteral("MiniRecorderWindow"));
    // Read in window lists and matched by window rules, so never translated.
    setWindowTitle(QStringLiteral("Mini recorder"));
    setAccessibleName(tr("Recorder"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setConfiguration(springs::kPillWindowSpring);
    setFixedSize(QSizeF(SnapPoints::kPillWindowSize).toSize());
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldMs);
    connect(&m_holdTimer, &QTimer::timeout, this, &DynamicRecorderPanel::beginDrag);
    m_releaseWatch.setInterval(kReleaseWatchMs);
    connect(&m_releaseWatch, &QTimer::timeout, this, [this] {
        if (m_dragging && !m_leftButtonDown()) {
            m_finishedDragWithoutMouseUp = true;
            endDrag();
        }
    });
    qApp->installEventFilter(this);
    if (!m_screens) {
        m_screens = [] {
            QList<QRectF> areas;
            for (const QScreen* screen : QGuiApplication::screens())
                areas.append(QRectF(screen->availableGeometry()));
            return areas;
        };
    }
}

DynamicRecorderPanel::~DynamicRecorderPanel()
{
    qApp->removeEventFilter(this);
}

void DynamicRecorderPanel::setContent(QWidget* content)
{
    m_content = content;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

std::optional<SnapPoint> DynamicRecorderPanel::nearestSnapPoint() const
{
    return SnapPoints::nearest(m_screens(), QRectF(frameGeometry()).center());
}

void DynamicRecorderPanel::moveToSnapPoint(qreal x, qreal y)
{
    QPointer<DynamicRecorderPanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, x, y] {
            if (!self || self->m_interacting)
                return;
            self->moveCenter(QPointF(x + self->width() / 2.0, y + self->height() / 2.0));
        },
        Qt::QueuedConnection);
}

void DynamicRecorderPanel::followCompositor(CompositorStatus& status)
{
    if (m_shape)
        return;
    // The body's own dark under the whole window where nothing composes, so
    // even its anti-aliased rim has no see-through pixel, and the part of
    // the cut the body is still growing into (or the shadow under it) reads
    // as the pill, not as a light stadium around it.
    m_shape = new GlassWindowShape(*this,
                                   {[this] {
                                        QPainterPath shape;
                                        shape.addRegion(m_visibleRegion);
                                        return shape;
                                    },
                                    [] { return kOpaqueBodyFill; },
                                    0},
                                   &status);
}

void DynamicRecorderPanel::setVisibleRegion(const QRegion& region)
{
    m_visibleRegion = region;
    if (m_shape)
        m_shape->reshape();
}

bool DynamicRecorderPanel::drawsOpaque() const
{
    return m_shape && m_shape->isOpaque();
}

bool DynamicRecorderPanel::belongsHere(QObject* object) const
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == this && widget->isWindow() == (widget == this) && widget->isVisible();
}

bool DynamicRecorderPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    if (!belongsHere(watched))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Each event reaches the filter once per widget it is sent to; the
    // window's own copy is the one that counts when it is the receiver,
    // else the first receiver's.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        pressed(mouse->globalPosition().toPoint());
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        if (m_dragging) {
            endDrag();
            return true;
        }
        if (m_finishedDragWithoutMouseUp) {
            // The late release of a drag the watch already ended.
            m_finishedDragWithoutMouseUp = false;
            return true;
        }
        released();
    } else if (type == QEvent::MouseMove && m_dragging) {
        move(m_pressWindowPos + (mouse->globalPosition().toPoint() - m_pressGlobal));
        return true;
    }
    return false;
}

void DynamicRecorderPanel::pressed(QPoint global)
{
    if (m_interacting && !m_dragging && m_holdTimer.isActive())
        return; // the same press seen by a second widget
    m_finishedDragWithoutMouseUp = false;
    m_interacting = true;
    m_pressGlobal = global;
    m_pressWindowPos = pos();
    m_bus.postOnMain(QString::fromLatin1(kPressBegan));
    m_holdTimer.start();
}

void DynamicRecorderPanel::released()
{
    if (!m_interacting)
        return;
    m_interacting = false;
    m_bus.postOnMain(QString::fromLatin1(kPressEnded));
    m_holdTimer.stop();
    // A click settles a pill that moved a little, but records nothing.
    if (const auto point = nearestSnapPoint())
        moveToSnapPoint(point->x, point->y);
}

void DynamicRecorderPanel::beginDrag()
{
    if (!m_interacting)
        return;
    // A settling glide stops where the window stands.
    mover().setDestinationPoint(QRectF(geometry()).center());
    m_dragging = true;
    m_pressWindowPos = pos();
    m_pressGlobal = QCursor::pos();
    m_bus.post(QString::fromLatin1(kDidStartDragging));
    m_releaseWatch.start();
}

void DynamicRecorderPanel::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_interacting = false;
    m_holdTimer.stop();
    m_releaseWatch.stop();
    if (const auto point = nearestSnapPoint())
        moveToSnapPoint(point->x, point->y);
    QPointer<DynamicRecorderPanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_bus.post(QString::fromLatin1(kPressEnded));
            // The window may have moved meanwhile: ask again.
            const auto point = self->nearestSnapPoint();
            self->m_bus.post(QString::fromLatin1(kDidEndDragging), point ? QVariant::fromValue(*point) : QVariant());
        },
        Qt::QueuedConnection);
}

void DynamicRecorderPanel::showEvent(QShowEvent* event)
{
    SpringMotionPanel::showEvent(event);
    // Only a native window takes the workspace state, and the window manager
    // drops it each time the window is hidden: ask at every show.
    showOnAllWorkspaces(*this);
}

void DynamicRecorderPanel::moveEvent(QMoveEvent* event)
{
    SpringMotionPanel::moveEvent(event);
    if (const auto point = nearestSnapPoint())
        m_bus.post(QString::fromLatin1(kNearestSnapUpdated), QVariant::fromValue(*point));
}

} // namespace velm
