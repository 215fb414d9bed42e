/*
 * Shows a hover tooltip as a card inside a larger, fixed-size window that takes no input or focus.
 * Setting the content sizes the card and pushes it towards the window edge that faces the hovered
 * view, leaving room for the shadow; the window's shape is then updated to match. The entrance
 * drives one progress value from 0 to 1, which the paint code turns into opacity and scale. The
 * card widget is hidden during that time and paints itself once the entrance ends.
 */
#include "ui/kit/TooltipPanel.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The card: the panel style behind the content.
class CardFrame : public WidgetBase {
public:
    explicit CardFrame(QWidget* parent) : WidgetBase(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const PanelStyle style{TooltipPanel::kCornerRadius};
        style.paintBackground(p, QRectF(rect()), colorSchemeOf(palette()));
        style.paintRim(p, QRectF(rect()));
    }
};

} // namespace

TooltipPanel::TooltipPanel(const QString& owner, CompositorStatus* compositing)
    : SpringMotionPanel(nullptr, Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus), m_owner(owner)
{
    setObjectName(QStringLiteral("HoverTooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
    setConfiguration(springs::kPanelSpring);
    // Made before the shape, whose callback reads the card's geometry.
    m_card = new CardFrame(this);
    // The panel is far larger than its card: without a compositing manager
    // everything around the card would show black, so it is then opaque and
    // cut to the card's outline (the soft shadow is lost, not the card).
    m_shape = new GlassWindowShape(*this, {[this] { return cardShape(); }, {}, 0}, compositing);
}

QPainterPath TooltipPanel::cardShape() const
{
    return continuousRoundedRect(QRectF(m_card->geometry()), kCornerRadius);
}

bool TooltipPanel::drawsOpaque() const
{
    return m_shape->isOpaque();
}

void TooltipPanel::setContent(QWidget* content, HoverTooltipPlacement placement)
{
    // The panel owns its content and disposes of it here; deleteLater() lets a widget that is
    // still handling an event finish first.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    m_placement = placement;
    if (content) {
        content->setFixedWidth(kContentWidth);
        m_card->layout()->addWidget(content);
    }
    layoutCard();
    update();
}

void TooltipPanel::layoutCard()
{
    const int margin = int(2 * kShadowRadius);
    // heightForWidth() is not positive for content whose height doesn't depend on its width, so
    // the size hint is used then. The cap keeps the card and its shadow margins within the window.
    const int cardHeight =
        m_content ? std::min(m_content->heightForWidth(kContentWidth) > 0 ? m_content->heightForWidth(kContentWidth)
                                                                          : m_content->sizeHint().height(),
                             kHeight - 2 * margin)
                  : 0;
    QRect padded(0, 0, kContentWidth + 2 * margin, cardHeight + 2 * margin);
    switch (m_placement) {
    // The margins are part of the rectangle moved here, so the shadow's room ends at the window's
    // edge and the card sits one margin inside it. The - 1 is there because QRect's bottom and
    // right are inclusive.
    case HoverTooltipPlacement::above: padded.moveBottomLeft(QPoint((kWidth - padded.width()) / 2, kHeight - 1)); break;
    case HoverTooltipPlacement::trailing: padded.moveTopLeft(QPoint(0, (kHeight - padded.height()) / 2)); break;
    case HoverTooltipPlacement::leading:
        padded.moveTopRight(QPoint(kWidth - 1, (kHeight - padded.height()) / 2));
        break;
    }
    m_card->setGeometry(padded.adjusted(margin, margin, -margin, -margin));
    if (m_shape)
        m_shape->reshape();
}

QRect TooltipPanel::cardGeometry() const
{
    return m_card->geometry();
}

bool TooltipPanel::isEntering() const
{
    return m_entrance && m_entrance->state() == QAbstractAnimation::Running;
}

void TooltipPanel::runEntrance(bool animated)
{
    if (!animated || ReducedMotion::shared().isOn()) {
        m_entranceProgress = 1;
        m_card->show();
        update();
        return;
    }
    m_entranceProgress = 0;
    m_card->hide(); // drawn by paintEvent, scaled and faded, until it is in
    // Built once and reused, so the connections are made a single time.
    if (!m_entrance) {
        m_entrance = new QVariantAnimation(this);
        m_entrance->setDuration(120);
        m_entrance->setEasingCurve(TimingCurves::revealEaseOut());
        m_entrance->setStartValue(0.0);
        m_entrance->setEndValue(1.0);
        connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_entranceProgress = v.toDouble();
            update();
        });
        connect(m_entrance, &QVariantAnimation::finished, this, [this] {
            m_entranceProgress = 1;
            m_card->show();
            update();
        });
    }
    m_entrance->start();
}

void TooltipPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF card(m_card->geometry());
    const qreal k = m_entranceProgress;
    // The edge that faces the hovered view stays put while the card grows.
    QPointF anchor = card.center();
    if (m_placement == HoverTooltipPlacement::above)
        anchor.setY(card.bottom());
    else if (m_placement == HoverTooltipPlacement::trailing)
        anchor.setX(card.left());
    else
        anchor.setX(card.right());
    // Halfway, at k 0.5, the card has half opacity and scale 0.985; at 1 the transform changes
    // nothing.
    const qreal scale = 0.97 + 0.03 * k;
    p.setOpacity(k);
    // Moving the anchor to the origin, scaling and moving back keeps that point fixed.
    p.translate(anchor);
    p.scale(scale, scale);
    p.translate(-anchor);
    PanelShadow{kShadowRadius}.paint(p, card, kCornerRadius);
    const PanelStyle style{kCornerRadius};
    style.paintOutlineShadow(p, card);
    if (k < 1) {
        // While entering, the card is drawn here from a picture of itself.
        QPixmap picture(m_card->size() * devicePixelRatioF());
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so the corners around the card stay
        // transparent; render() also works while the card is hidden.
        m_card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        p.drawPixmap(card.topLeft(), picture);
    }
}

} // namespace velm
