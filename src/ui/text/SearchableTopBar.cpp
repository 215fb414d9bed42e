/*
 * Keeps a content widget behind a left margin that slides between two insets. Construction, an
 * immediate change and each animation step go through one function that records the inset and
 * hands it to the layout, so the recorded value stays the one last applied and can serve as the
 * next slide's start.
 */
#include "ui/text/SearchableTopBar.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

SearchableTopBar::SearchableTopBar(QWidget* parent) : WidgetBase(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(300);
    // The controls' curve: control points (0.215, 0.61) and (0.355, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyInset(value.toDouble()); });
    applyInset(m_inset);
}

void SearchableTopBar::setContent(QWidget* content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content, 1);
}

void SearchableTopBar::setSidebarCollapsed(bool collapsed, bool animated)
{
    // A repeated state still goes on while a slide runs, so a call with animated false can end
    // that slide at its target.
    if (collapsed == m_collapsed && m_animation->state() != QAbstractAnimation::Running)
        return;
    m_collapsed = collapsed;
    const qreal target = collapsed ? kCollapsedInset : kExpandedInset;
    m_animation->stop();
    if (!animated) {
        applyInset(target);
        return;
    }
    // Starting from the present inset lets a reversal turn midway: expanded again at 120, the
    // content moves from 120 to 185 without a jump.
    m_animation->setStartValue(m_inset);
    m_animation->setEndValue(target);
    m_animation->start();
}

void SearchableTopBar::applyInset(qreal inset)
{
    m_inset = inset;
    m_layout->setContentsMargins(int(std::lround(inset)), 0, 0, 0);
}

QSize SearchableTopBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), kHeight};
}

} // namespace velm
