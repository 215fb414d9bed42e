/*
 * Paints a round close button whose look comes from two animated amounts, m_hover and m_press,
 * both between 0 and 1. Pointer and button signals start or stop the animations, each animation
 * step stores its value and asks for a repaint, and paintEvent() turns the amounts into fill, ink
 * and scale. Escape goes through click(), so owners need only connect to clicked().
 */
#include "ui/kit/MeetingModalCloseButton.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

namespace velm {

MeetingModalCloseButton::MeetingModalCloseButton(QWidget* parent)
    : ButtonBase(parent), m_hoverFade(new QVariantAnimation(this)), m_pressFade(new QVariantAnimation(this))
{
    setToolTip(tr("Close"));
    setAccessibleName(tr("Close"));
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    KitFocusRing::attach(this);
    setAttribute(Qt::WA_Hover);
    setFixedSize(40, 40);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is in the window, not just on this button.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QAbstractButton::click);
    m_hoverFade->setDuration(160);
    m_hoverFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hover = v.toDouble();
        update();
    });
    m_pressFade->setDuration(130);
    m_pressFade->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_pressFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_press = v.toDouble();
        update();
    });
    auto pressTo = [this](qreal target) {
        m_pressFade->stop();
        // Starting from the current value avoids a jump: a release at 0.4 shrinks back from 0.4,
        // not from 1.
        m_pressFade->setStartValue(m_press);
        m_pressFade->setEndValue(target);
        m_pressFade->start();
    };
    connect(this, &QAbstractButton::pressed, this, [pressTo] { pressTo(1); });
    connect(this, &QAbstractButton::released, this, [pressTo] { pressTo(0); });
}

void MeetingModalCloseButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    // A fade-out still running would overwrite m_hover on its next step.
    m_hoverFade->stop();
    m_hover = 1; // the highlight shows at once
    update();
}

void MeetingModalCloseButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hoverFade->stop();
    m_hoverFade->setStartValue(m_hover);
    m_hoverFade->setEndValue(0.0);
    m_hoverFade->start();
}

void MeetingModalCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme s = colorSchemeOf(palette());
    // QRectF gives the true centre, (20, 20) for 40 × 40; the integer QRect::center() would give
    // (19, 19).
    const QPointF c = QRectF(rect()).center();
    const qreal scale = 1 - 0.04 * m_press;
    // Scaling works about the origin, so the centre is moved there and back; fully pressed, the
    // scale is 1 - 0.04 = 0.96.
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    const QRectF circle(c - QPointF(14, 14), QSizeF(28, 28));
    // A press from the keyboard fills the circle too, although m_hover is 0 then.
    const qreal fill = std::max(m_hover, isDown() ? 1.0 : 0.0);
    if (fill > 0) {
        QColor hoverFill = forScheme(s, blackAt(0.06), whiteAt(0.1));
        hoverFill.setAlphaF(float(hoverFill.alphaF() * fill));
        p.setPen(Qt::NoPen);
        p.setBrush(hoverFill);
        p.drawEllipse(circle);
    }
    QColor ink = forScheme(s, QColor(Qt::black), QColor(Qt::white));
    // The ink's opacity runs from 0.55 idle to 0.82 hovered; halfway through the fade it is 0.685.
    ink.setAlphaF(float(0.55 + (0.82 - 0.55) * m_hover));
    SymbolIcons::paint(p, QRectF(c - QPointF(6.5, 6.5), QSizeF(13, 13)), QStringLiteral("xmark"), ink);
}

} // namespace velm
