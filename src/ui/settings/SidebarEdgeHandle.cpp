/*
 * Runs a narrow button whose chevron cue fades in when the pointer rests on it. Enter and leave
 * events feed setHovering(), which starts or cancels one delayed task; the task, a leave or a
 * click then goes through setCueShown(), and the fade drives m_cueAmount, which paintEvent() reads
 * as opacity and size. m_suppressed blocks the cue from a click until the next leave. A click does
 * not change m_collapsed: that happens only in setCollapsed().
 */
#include "ui/settings/SidebarEdgeHandle.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace velm {

// `scheduler` is kept by reference and used on hover, so it has to outlive the handle.
SidebarEdgeHandle::SidebarEdgeHandle(DelayScheduler& scheduler, QWidget* parent)
    : ButtonBase(parent), m_scheduler(scheduler), m_cueFade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SidebarEdgeHandle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    m_cueFade->setDuration(kCueFadeMs);
    m_cueFade->setEasingCurve(TimingCurves::easeOut());
    connect(m_cueFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_cueAmount = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &SidebarEdgeHandle::handleClick);
    updateAccessibleName();
}

SidebarEdgeHandle::~SidebarEdgeHandle()
{
    cancelCueTask();
}

void SidebarEdgeHandle::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    updateAccessibleName();
    update();
}

void SidebarEdgeHandle::updateAccessibleName()
{
    setAccessibleName(m_collapsed ? tr("Show sidebar") : tr("Hide sidebar"));
}

void SidebarEdgeHandle::setHovering(bool hovering)
{
    // Without this a repeated enter would restart the delay.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    cancelCueTask();
    if (hovering) {
        if (!m_suppressed) {
            QPointer<SidebarEdgeHandle> self(this);
            // The task checks its conditions again when it fires, and the QPointer covers a handle
            // deleted in the meantime.
            m_cueTask = m_scheduler.schedule(kCueDelaySeconds, [self] {
                if (self && !self->m_suppressed && self->m_hovering)
                    self->setCueShown(true);
            });
        }
    } else {
        m_suppressed = false;
        setCueShown(false);
    }
}

void SidebarEdgeHandle::handleClick()
{
    // A click 0.1 s into the wait drops the pending cue; a later click fades out the one on show.
    cancelCueTask();
    m_suppressed = true;
    setCueShown(false);
}

void SidebarEdgeHandle::cancelCueTask()
{
    if (m_cueTask)
        m_cueTask->cancel();
    m_cueTask.reset();
}

void SidebarEdgeHandle::setCueShown(bool shown)
{
    if (shown == m_cueShown)
        return;
    // m_cueShown is the target, not the picture: it flips, and the signal goes out, when the fade
    // starts.
    m_cueShown = shown;
    m_cueFade->stop();
    if (ReducedMotion::shared().isOn()) {
        m_cueAmount = shown ? 1 : 0;
        update();
    } else {
        // Starts from the present amount, so a leave halfway through fading in runs from 0.5 back
        // to 0 without a jump.
        m_cueFade->setStartValue(m_cueAmount);
        m_cueFade->setEndValue(shown ? 1.0 : 0.0);
        m_cueFade->start();
    }
    emit cueShownChanged(shown);
}

void SidebarEdgeHandle::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void SidebarEdgeHandle::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void SidebarEdgeHandle::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void SidebarEdgeHandle::paintEvent(QPaintEvent*)
{
    if (m_cueAmount <= 0)
        return;
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_cueAmount);
    // Enters and leaves from 0.8 of its size.
    const qreal scale = 0.8 + 0.2 * m_cueAmount;
    const QPointF centre = QRectF(rect()).center();
    // The origin moves to the centre so that the cue grows about its middle.
    painter.translate(centre);
    painter.scale(scale, scale);
    const QRectF circle(-kCueSize / 2.0, -kCueSize / 2.0, kCueSize, kCueSize);
    painter.setPen(QPen(dark ? whiteAt(0.18) : blackAt(0.1), 1));
    painter.setBrush(dark ? QColor(QStringLiteral("#3A3A38")) : QColor(QStringLiteral("#FAFAFA")));
    painter.drawEllipse(circle);
    // The chevron points the way the sidebar will move.
    const QString symbol = m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left");
    SymbolIcons::paint(painter, circle.adjusted(7, 7, -7, -7), symbol, dark ? whiteAt(0.9) : blackAt(0.7));
}

} // namespace velm
