#include "ui/meeting/list/MeetingListCard.h"

#include "ui/kit/CardBackground.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/NinePieces.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/TimingCurves.h"

#include <QAccessibleWidget>
#include <QCache>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

int g_meetingCardShadowPictures = 0;

/// The light appearance's shadow at hover amount `t`: its blur, and how far
/// down it falls.
constexpr qreal shadowBlur(qreal t)
{
    return 2 + 4 * t;
}
constexpr qreal shadowDrop(qreal t)
{
    return 1 + t;
}

/// How far in from the card's edge its look is not yet the same all along
/// the edge: the corner curve (1.28 × the radius) of its widest shadow, whose
/// radius grows by the blur, moved down by its drop. The fill, the rim and
/// the dark appearance's shadow (blur 4, 1 down) reach less.
constexpr qreal kCornerReach = 1.28 * MeetingListCard::kCornerRadius + 0.28 * shadowBlur(1) + shadowDrop(1);
// Two corners' reach and a pixel of antialiasing each, and a straight middle.
static_assert(MeetingListCard::kSmallPictureSide >= 2 * (kCornerReach + 1) + 1);

/// The card as painted at rest or part-way hovered (step 0…10), made once
/// per size, appearance, step and pixel ratio: the background's rim is a thin
/// antialiased stroke along a curved outline, the costliest part of a card's
/// paint, and a live card repaints several times a second.
/// The budget counts kilobytes at one logical pixel per pixel. On the pixel
/// grid it holds small cards' pictures of 16 to 20 KB (one per appearance,
/// step and ratio, and per height of a card shorter than the small one);
/// off it, whole cards' of 300 to 400 KB at the list's usual width: eleven
/// hover steps at a few sizes, not 96 pictures of any size.
constexpr int kCardPicturesKB = 4096;

QImage meetingCardPicture(QSize cardSize, ColorScheme scheme, int step, qreal ratio)
{
    static QCache<QString, QImage> pictures(kCardPicturesKB);
    const QString key = QStringLiteral("%1x%2-%3-%4-%5")
                            .arg(cardSize.width())
                            .arg(cardSize.height())
                            .arg(scheme == ColorScheme::dark ? 1 : 0)
                            .arg(step)
                            .arg(ratio);
    if (const QImage* found = pictures.object(key))
        return *found;
    const int margin = MeetingListCard::kShadowMargin;
    QImage picture(QSize(cardSize.width() + 2 * margin, cardSize.height() + 2 * margin) * ratio,
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        MeetingListCard::paintLookDirectly(painter, QRectF(QPointF(margin, margin), QSizeF(cardSize)), scheme, step);
    }
    ++g_meetingCardShadowPictures;
    const QSize logical = picture.deviceIndependentSize().toSize();
    const int cost = std::max(1, int(qint64(logical.width()) * logical.height() * 4 / 1024));
    // One larger than the whole budget is painted from, not kept.
    if (cost <= pictures.maxCost())
        pictures.insert(key, new QImage(picture), cost);
    return picture;
}

} // namespace

MeetingListCard::MeetingListCard(QWidget* parent) : WidgetBase(parent), m_hoverAnimation(new QVariantAnimation(this))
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
    paintLook(painter, cardRect(), scheme(), qBound(0, qRound(m_hoverAmount * 10), 10));
}

void MeetingListCard::paintLook(QPainter& painter, const QRect& card, ColorScheme scheme, int hoverStep)
{
    // A card squeezed below its margins (while it comes or goes) has nothing to show.
    if (card.isEmpty() || !painter.device())
        return;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QMarginsF margins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    const QRectF whole = QRectF(card).marginsAdded(margins);
    // Each way the card is long enough, it is the small card stretched along
    // its straight edges, which gives the same pixels where both lie on the
    // pixel grid; a way it is shorter is kept as it is.
    const QSize small(std::min(card.width(), kSmallPictureSide), std::min(card.height(), kSmallPictureSide));
    const QRectF smallWhole(whole.topLeft(), QSizeF(small).grownBy(margins));
    if (small != card.size() && onDevicePixelGrid(painter, whole) && onDevicePixelGrid(painter, smallWhole)) {
        const int slice = int(std::ceil((kShadowMargin + kCornerReach + 1) * ratio));
        if (drawNinePieces(painter, whole.topLeft(), (whole.size() * ratio).toSize(),
                           meetingCardPicture(small, scheme, hoverStep, ratio), slice))
            return;
    }
    painter.drawImage(whole.topLeft(), meetingCardPicture(card.size(), scheme, hoverStep, ratio));
}

void MeetingListCard::paintLookDirectly(QPainter& painter, const QRectF& card, ColorScheme scheme, int hoverStep)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = hoverStep / 10.0;
    if (scheme == ColorScheme::light)
        paintSoftShadow(painter, card, kCornerRadius, shadowBlur(t), QPointF(0, shadowDrop(t)), blackAt(0.05));
    CardBackground{kCornerRadius}.paint(painter, card, scheme, t);
    painter.restore();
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
