/*
 * Plays one animation over the card's picture, then takes the effect off the card. The constructor
 * installs the effect and starts the clock; the animation's values go into m_progress and ask for
 * a redraw, and draw turns that number into opacity plus a scale or a shift.
 */
#include "ui/meeting/list/MeetingCardTransition.h"

#include "ui/kit/TimingCurves.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace velm {

MeetingCardTransition::MeetingCardTransition(Kind kind, QWidget* card)
    : QGraphicsEffect(card), m_kind(kind), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kind == Kind::insertion ? kInsertionMs : kRemovalMs);
    m_animation->setEasingCurve(kind == Kind::insertion ? TimingCurves::cubic(0.32, 0.72, 0, 1)
                                                        : TimingCurves::cubic(0.4, 0, 0.7, 1));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this, card] {
        // Made before the signal, because a slot may delete the effect during the emit; `self` is
        // then null and the test stops before it reads `card`.
        QPointer<MeetingCardTransition> self(this);
        emit finished();
        // The owner may have deleted the card, and this effect with it.
        if (self && card->graphicsEffect() == this)
            card->setGraphicsEffect(nullptr);
    });
    // Qt deletes an effect already installed on the card here, and that one's animation goes with
    // it.
    card->setGraphicsEffect(this);
    m_animation->start();
}

QRectF MeetingCardTransition::boundingRectFor(const QRectF& rect) const
{
    // The leaving picture ends 8 higher, so the area to redraw grows at the top: a top of 20
    // becomes 12.
    return m_kind == Kind::removal ? rect.adjusted(0, -8, 0, 0) : rect;
}

void MeetingCardTransition::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    if (m_kind == Kind::insertion) {
        painter->setOpacity(painter->opacity() * m_progress);
        // At progress 0.5 the scale is 0.985, so a card 400 wide is drawn 394 wide.
        const qreal scale = 0.97 + 0.03 * m_progress;
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        // Anchored at the top edge's middle.
        painter->translate(bounds.center().x(), bounds.top());
        painter->scale(scale, scale);
        painter->translate(-bounds.center().x(), -bounds.top());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    } else {
        painter->setOpacity(painter->opacity() * (1 - m_progress));
        painter->translate(0, -8 * m_progress);
    }
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace velm
