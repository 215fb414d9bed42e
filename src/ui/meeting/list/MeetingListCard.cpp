#include "ui/meeting/list/MeetingListCard.h"

#include "ui/kit/CardBackground.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/TimingCurves.h"

#include <QAccessibleWidget>
#include <QCache>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include <algorithm>

namespace velm {

namespace {

int g_meetingCardShadowPictures = 0;

/// The card as painted at rest or part-way hovered (step 0…10): in the light
/// appearance its shadow, then the kit's card background. Made once per
/// size, appearance and step: the background's rim is a thin antialiased
/// stroke along a curved outline, the costliest part of a card's paint, and
/// a live card repaints several times a second.
/// The budget counts kilobytes at one logical pixel per pixel: a card's
/// eleven hover steps at a few sizes, not 96 pictures of any size.
constexpr int kCardPicturesKB = 4096;

const QPixmap& meetingCardPicture(QSize cardSize, ColorScheme scheme, int step, qreal ratio)
{
    static QCache<QString, QPixmap> pictures(kCardPicturesKB);
    const QString key = QStringLiteral("%1x%2-%3-%4-%5")
                            .arg(cardSize.width())
                            .arg(cardSize.height())
                            .arg(scheme == ColorScheme::dark ? 1 : 0)
                            .arg(step)
                            .arg(ratio);
    if (QPixmap* found = pictures.object(key))
        return *found;
    const int margin = MeetingListCard::kShadowMargin;
    auto* picture = new QPixmap(QSize(cardSize.width() + 2 * margin, cardSize.height() + 2 * margin) * ratio);
    picture->setDevicePixelRatio(ratio);
    picture->fill(Qt::transparent);
    {
        QPainter painter(picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal t = step / 10.0;
        const QRectF card(QPointF(margin, margin), QSizeF(cardSize));
        if (scheme == ColorScheme::light)
            paintSoftShadow(painter, card, MeetingListCard::kCornerRadius, 2 + 4 * t, QPointF(0, 1 + t), blackAt(0.05));
        CardBackground{MeetingListCard::kCornerRadius}.paint(painter, card, scheme, t);
    }
    ++g_meetingCardShadowPictures;
    const QSize logical = picture->deviceIndependentSize().toSize();
    const int cost = std::max(1, int(qint64(logical.width()) * logical.height() * 4 / 1024));
    if (cost > pictures.maxCost()) {
        // Larger than the whole budget: painted from, not kept.
        static QPixmap uncached;
        uncached = std::move(*picture);
        delete picture;
        return uncached;
    }
    pictures.insert(key, picture, cost);
    return *picture;
}

} // namespace

MeetingListCard::MeetingListCard(QWidget* parent) : QWidget(parent), m_hoverAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    m_hoverAnimation->setDuration(kHoverMs);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        update();
    });
    // Round the card, not the shadow's margin around it.
    KitFocusRing::attach(this, kCornerRadius)
        ->setShape(QMargins(kShadowMargin, kShadowMargin / 3, kShadowMargin, kShadowMargin), kCornerRadius);
}

void MeetingListCard::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_action ? Qt::TabFocus : Qt::NoFocus);
}

void MeetingListCard::setHoveredForPreview(bool hovered)
{
    m_hoverAnimation->stop();
    m_hovered = hovered;
    m_hoverAmount = hovered ? 1 : 0;
    update();
}

QRect MeetingListCard::cardRect() const
{
    return rect().adjusted(kShadowMargin, kShadowMargin / 3, -kShadowMargin, -kShadowMargin);
}

int MeetingListCard::shadowPicturesMade()
{
    return g_meetingCardShadowPictures;
}

void MeetingListCard::paintCard(QPainter& painter) const
{
    const QRect card = cardRect();
    // A card squeezed below its margins (while it comes or goes) has nothing to show.
    if (card.isEmpty())
        return;
    const int step = qBound(0, qRound(m_hoverAmount * 10), 10);
    const QPixmap& picture = meetingCardPicture(card.size(), scheme(), step, painter.device()->devicePixelRatioF());
    painter.drawPixmap(card.topLeft() - QPoint(kShadowMargin, kShadowMargin), picture);
}

void MeetingListCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void MeetingListCard::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void MeetingListCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void MeetingListCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_action && rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MeetingListCard::keyPressEvent(QKeyEvent* event)
{
    if (m_action &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velm

namespace velm {

namespace {

class MeetingListCardAccessible final : public QAccessibleWidget {
public:
    explicit MeetingListCardAccessible(MeetingListCard* card)
        : QAccessibleWidget(card, card->hasAction() ? QAccessible::Button : QAccessible::ListItem)
    {
    }
    MeetingListCard* card() const { return static_cast<MeetingListCard*>(widget()); }
    QAccessible::Role role() const override
    {
        return card()->hasAction() ? QAccessible::Button : QAccessible::ListItem;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override
    {
        return card()->hasAction() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            card()->activate();
    }
};

} // namespace

QAccessibleInterface* makeMeetingListCardAccessible(QObject* object)
{
    auto* card = qobject_cast<MeetingListCard*>(object);
    return card ? new MeetingListCardAccessible(card) : nullptr;
}

void MeetingListCard::activate()
{
    if (!m_action)
        return;
    emit activated();
    m_action();
}

} // namespace velm
