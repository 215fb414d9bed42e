#include "ui/kit/KitFocusRing.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace {
constexpr const char* kRingProperty = "velmFocusRing";
}

KitFocusRing* KitFocusRing::attach(QWidget* control, std::optional<qreal> cornerRadius)
{
    if (KitFocusRing* ring = of(control))
        return ring;
    return new KitFocusRing(control, cornerRadius);
}

KitFocusRing* KitFocusRing::of(const QWidget* control)
{
    return control ? qobject_cast<KitFocusRing*>(control->property(kRingProperty).value<QObject*>()) : nullptr;
}

KitFocusRing::KitFocusRing(QWidget* control, std::optional<qreal> cornerRadius)
    // Until the control has a parent the ring waits inside it (a ring must never become a window).
    : WidgetBase(control->parentWidget() ? control->parentWidget() : control), m_control(control),
      m_radius(cornerRadius)
{
    KitAccessibility::setDecorative(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->setProperty(kRingProperty, QVariant::fromValue<QObject*>(this));
    control->installEventFilter(this);
    // The ring lives with its control, whichever goes first.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    hide();
}

KitFocusRing::~KitFocusRing()
{
    if (m_control)
        m_control->setProperty(kRingProperty, QVariant());
}

void KitFocusRing::followFocusOf(QWidget* inner)
{
    if (!inner || m_focusSources.contains(inner))
        return;
    m_focusSources << inner;
    inner->installEventFilter(this);
}

bool KitFocusRing::holdsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_control || m_focusSources.contains(const_cast<QWidget*>(focus)));
}

void KitFocusRing::focusEvent(QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            showRing(true);
        else if (m_focusSources.isEmpty() || reason == Qt::MouseFocusReason)
            showRing(false);
        // Otherwise the focus went on inside the field (the control hands it
        // to its text): the ring stays as it was.
        return;
    }
    if (m_focusSources.isEmpty()) {
        showRing(false);
        return;
    }
    // The focus may only be going on inside the field: told once it lands.
    QTimer::singleShot(0, this, [this] {
        if (!holdsFocus())
            showRing(false);
    });
}

void KitFocusRing::setShape(const QMargins& inset, std::optional<qreal> cornerRadius)
{
    m_inset = inset;
    m_radius = cornerRadius;
    update();
}

QPainterPath KitFocusRing::ringPath() const
{
    if (!m_control)
        return {};
    const qreal offset = kGap + kWidth / 2;
    const QRectF controlRect =
        QRectF(QPointF(kOutset, kOutset), QSizeF(m_control->size())).marginsRemoved(QMarginsF(m_inset));
    const QRectF ring = controlRect.adjusted(-offset, -offset, offset, offset);
    const qreal base = m_radius ? *m_radius : std::min(controlRect.width(), controlRect.height()) / 2;
    const qreal radius = std::min(base + offset, std::min(ring.width(), ring.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(ring, radius, radius);
    return path;
}

QWidget* KitFocusRing::host() const
{
    // The ring must not be cut by the control's own parent (a button's
    // caption row is exactly as tall as the button): it sits in the window,
    // or in the scrolling viewport the control lives in.
    QWidget* host = m_control->parentWidget();
    if (!host)
        return m_control;
    while (!host->isWindow() && !qobject_cast<QAbstractScrollArea*>(host->parentWidget()))
        host = host->parentWidget();
    return host;
}

void KitFocusRing::follow()
{
    if (!m_control)
        return;
    QWidget* target = host();
    if (parentWidget() != target)
        setParent(target);
    watchAncestors(target);
    const QRect frame = target == m_control ? m_control->rect()
                                            : QRect(m_control->mapTo(target, QPoint(0, 0)), m_control->size());
    setGeometry(frame.adjusted(-kOutset, -kOutset, kOutset, kOutset));
    raise();
}

void KitFocusRing::watchAncestors(QWidget* target)
{
    // A scrolling page moves the control's ancestors, never the control:
    // the ring follows their moves too.
    QList<QPointer<QWidget>> chain;
    for (QWidget* up = m_control->parentWidget(); up && up != target; up = up->parentWidget())
        chain << up;
    if (chain == m_ancestors)
        return;
    for (const QPointer<QWidget>& old : std::as_const(m_ancestors))
        if (old)
            old->removeEventFilter(this);
    for (QWidget* up : std::as_const(chain))
        up->installEventFilter(this);
    m_ancestors = chain;
}

void KitFocusRing::showRing(bool shown)
{
    if (shown) {
        follow();
        show();
    } else {
        hide();
    }
}

bool KitFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control && m_focusSources.contains(static_cast<QWidget*>(watched))) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            focusEvent(event);
        return false;
    }
    if (watched != m_control) {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
            follow();
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: focusEvent(event); break;
    case QEvent::Hide: showRing(false); break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        if (isVisible())
            follow();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !isVisible()) {
            // Tab with no other stop to go to leaves the focus here (a step
            // with one button): the keyboard is in use all the same.
            QTimer::singleShot(0, this, [this] {
                if (m_control && m_control->hasFocus())
                    showRing(true);
            });
        }
        auto* button = qobject_cast<QAbstractButton*>(m_control.data());
        if (button && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (button->isEnabled())
                button->animateClick();
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

void KitFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentColor(), kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ringPath());
}

} // namespace velm
