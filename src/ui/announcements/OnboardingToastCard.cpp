/*
 * Measures, paints and tracks the mouse for one tip card. `layoutFor` is the single source of
 * geometry: the height, the painting and the hit area all come from it, so the clickable spot
 * follows the drawn text at every width. Mouse moves feed `setHoveringDismiss`, whose animation
 * drives the strength of the "Dismiss" text. A completed click only emits `dismissRequested`;
 * removing the card is left to the receiver.
 */
#include "ui/announcements/OnboardingToastCard.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace velm {

namespace {

constexpr double kCornerRadius = 16;
constexpr double kIconSide = 38;
constexpr double kRowSpacing = 12;
constexpr double kTextRowSpacing = 8;
constexpr double kTitleSpacing = 8;
constexpr double kPaddingSide = 16;
constexpr double kPaddingTop = 12;
constexpr double kPaddingBottom = 14;
constexpr double kDismissHitMargin = 12;

// Measuring and painting both take their fonts from here with the same sizes and weights; if they
// differed, text would wrap differently from the space reserved for it.
QFont sized(const QFont& base, int pixels, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QString dismissText()
{
    return QCoreApplication::translate("OnboardingToasts", "Dismiss");
}

QColor ink(ColorScheme scheme, double opacity)
{
    QColor color = scheme == ColorScheme::dark ? Qt::white : Qt::black;
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

OnboardingToastCard::OnboardingToastCard(const OnboardingToastItem& item, QWidget* parent)
    : WidgetBase(parent), m_item(item)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });
}

void OnboardingToastCard::setContentOpacity(double opacity)
{
    if (qFuzzyCompare(opacity, m_contentOpacity))
        return;
    m_contentOpacity = opacity;
    update();
}

// At a width of 400 the plate spans 20 to 380. Text starts at 20 + 16 + 38 + 12 = 86 and is 360 -
// 32 - 38 - 12 = 278 wide, so it ends at 364, 16 short of the plate's edge.
OnboardingToastCard::Layout OnboardingToastCard::layoutFor(int width) const
{
    Layout layout;
    const double plateWidth = width - 2.0 * kShadowMargin;
    const double textLeft = kShadowMargin + kPaddingSide + kIconSide + kRowSpacing;
    // The floor keeps the wrap width positive when the widget is squeezed narrower than its fixed
    // parts.
    const double textWidth = std::max(20.0, plateWidth - 2 * kPaddingSide - kIconSide - kRowSpacing);
    const QFontMetricsF titleMetrics(sized(font(), 13, QFont::Bold));
    const QFontMetricsF dismissMetrics(sized(font(), 11, QFont::Normal));
    const QFontMetricsF bodyMetrics(sized(font(), 13, QFont::Normal));

    const double dismissWidth = dismissMetrics.horizontalAdvance(dismissText());
    // The title gives up room for "Dismiss" and a gap: a 40 wide label leaves 278 - 40 - 8 = 230.
    // The body keeps the whole column.
    const double titleWidth = std::max(0.0, textWidth - dismissWidth - kTitleSpacing);
    const QRectF titleBounds =
        titleMetrics.boundingRect(QRectF(0, 0, titleWidth, 1000), Qt::TextWordWrap | Qt::AlignLeft, m_item.title);
    const QRectF bodyBounds =
        bodyMetrics.boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap | Qt::AlignLeft, m_item.body);
    const double top = kShadowMargin + kPaddingTop;
    const double textHeight = titleBounds.height() + kTextRowSpacing + bodyBounds.height();
    // The taller of icon and text sets the row and the other is centred in it. Text 60 high puts
    // the icon 11 below the row's top; text 30 high gives a row of 38 with the text 4 down.
    const double rowHeight = std::max(kIconSide, textHeight);
    const double textTop = top + (rowHeight - textHeight) / 2;

    layout.plate = QRectF(kShadowMargin, kShadowMargin, plateWidth, kPaddingTop + rowHeight + kPaddingBottom);
    layout.icon = QRectF(kShadowMargin + kPaddingSide, top + (rowHeight - kIconSide) / 2, kIconSide, kIconSide);
    layout.title = QRectF(textLeft, textTop, titleWidth, titleBounds.height());
    // On the title's first baseline, at the trailing edge.
    const double baseline = textTop + titleMetrics.ascent();
    // The two fonts have different ascents, so "Dismiss" is placed by subtracting its own ascent
    // from the title's baseline; equal tops would leave the smaller text sitting too high.
    layout.dismiss = QRectF(textLeft + textWidth - dismissWidth, baseline - dismissMetrics.ascent(), dismissWidth,
                            dismissMetrics.height());
    layout.body = QRectF(textLeft, textTop + titleBounds.height() + kTextRowSpacing, textWidth, bodyBounds.height());
    return layout;
}

int OnboardingToastCard::heightForWidth(int width) const
{
    // Rounded up so a fractional plate height is not cut off. A row of 60 gives a plate of 12 + 60
    // + 14 = 86 and a widget of 126 with the shadow room above and below.
    return int(std::ceil(layoutFor(width).plate.height())) + 2 * kShadowMargin;
}

QRectF OnboardingToastCard::plateRect() const
{
    return layoutFor(width()).plate;
}

QRectF OnboardingToastCard::dismissHitRect() const
{
    return layoutFor(width()).dismiss.adjusted(-kDismissHitMargin, -kDismissHitMargin, kDismissHitMargin,
                                               kDismissHitMargin);
}

void OnboardingToastCard::setHoveringDismiss(bool hovering)
{
    // Mouse moves arrive constantly; without this check each one would restart the animation.
    if (hovering == m_hoveringDismiss)
        return;
    m_hoveringDismiss = hovering;
    setCursor(hovering ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_hoverAnimation->stop();
    // Starts from the amount now shown, so turning back halfway does not jump: leaving at 0.4
    // fades from 0.4 to 0.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void OnboardingToastCard::mouseMoveEvent(QMouseEvent* event)
{
    setHoveringDismiss(dismissHitRect().contains(event->position()));
}

void OnboardingToastCard::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && dismissHitRect().contains(event->position());
    update();
}

void OnboardingToastCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the pressed look, but only a left release still over the target counts, so
    // dragging off "Dismiss" cancels the click.
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    if (wasPressed && event->button() == Qt::LeftButton && dismissHitRect().contains(event->position()))
        emit dismissRequested();
}

void OnboardingToastCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The pointer can leave the card without a last move outside the hit area, which would keep
    // the hover lit.
    setHoveringDismiss(false);
}

void OnboardingToastCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const bool dark = scheme == ColorScheme::dark;
    const Layout layout = layoutFor(width());
    const QRectF plate = layout.plate;

    // Shadows, inner first; they fade with the content.
    paintSoftShadow(painter, plate, kCornerRadius, 1, QPointF(0, 1),
                    QColor::fromRgbF(0, 0, 0, float(0.08 * m_contentOpacity)));
    paintSoftShadow(painter, plate, kCornerRadius, 14, QPointF(0, 6),
                    QColor::fromRgbF(0, 0, 0, float((dark ? 0.26 : 0.10) * m_contentOpacity)));

    // The thinnest material as an opaque tinted fill: nothing is blurred
    // behind a widget here, and the cards stacked behind must not show through.
    QPainterPath shape;
    shape.addRoundedRect(plate, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, dark ? QColor(44, 44, 46) : QColor(248, 248, 248));

    // Set after the plate is filled, so the plate stays solid while everything below fades. It
    // multiplies with each colour's alpha: at 0.4, the body's 0.5 ink shows as 0.2.
    painter.setOpacity(m_contentOpacity);
    painter.setPen(QPen(ink(scheme, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    // Icon.
    const QRectF icon = layout.icon;
    if (m_item.icon.kind == OnboardingToastItem::Icon::Kind::symbol) {
        QPainterPath tile;
        tile.addRoundedRect(icon, 10, 10);
        if (m_item.icon.tint) {
            painter.fillPath(tile, *m_item.icon.tint);
        } else {
            QLinearGradient gradient(icon.topLeft(), icon.bottomLeft());
            gradient.setColorAt(0, QColor(0xFC, 0xCB, 0x03));
            gradient.setColorAt(1, QColor(0xFD, 0xB3, 0x02));
            painter.fillPath(tile, gradient);
        }
        SymbolIcons::paint(painter, QRectF(icon.center() - QPointF(9, 9), QSizeF(18, 18)), m_item.icon.name, Qt::white);
    } else {
        const QImage image(m_item.icon.name);
        if (!image.isNull()) {
            // Scaled to fit without distortion: a 100 × 50 image becomes 38 × 19, centred in the
            // square. An image that fails to load leaves the square empty.
            QRectF fitted(QPointF(), QSizeF(image.size()).scaled(icon.size(), Qt::KeepAspectRatio));
            fitted.moveCenter(icon.center());
            painter.drawImage(fitted, image);
        }
    }

    painter.setFont(sized(font(), 13, QFont::Bold));
    painter.setPen(ink(scheme, 0.85));
    painter.drawText(layout.title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_item.title);
    painter.setFont(sized(font(), 13, QFont::Normal));
    painter.setPen(ink(scheme, 0.5));
    painter.drawText(layout.body, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_item.body);

    painter.save();
    const QPointF centre = layout.dismiss.center();
    if (m_pressed) {
        // Moves the centre to the origin, scales and moves back, so the pressed label shrinks in
        // place.
        painter.translate(centre);
        painter.scale(0.96, 0.96);
        painter.translate(-centre);
    }
    painter.setFont(sized(font(), 11, QFont::Normal));
    // Runs from 0.35 at rest to 0.70 when fully hovered.
    painter.setPen(ink(scheme, 0.35 + 0.35 * m_hoverAmount));
    painter.drawText(layout.dismiss, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, dismissText());
    painter.restore();
}

} // namespace velm
