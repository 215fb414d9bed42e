/*
 * Paints a round glass button and pairs it with an optional caption, both driven by one emphasis
 * state. Enter and leave events or setActive() change that state; the circle then fades
 * m_emphasis, which paintEvent() turns into opacity and symbol strength. A change of hover also
 * tells the surrounding control to fade its caption over the same duration and curve. Press
 * feedback runs separately through GlassPress, whose begin() and end() bracket the painting.
 */
#include "ui/kit/GlassIconButton.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/BlurFadeEffect.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {
constexpr int kHoverFadeMs = 160;
}

GlassCircleButton::GlassCircleButton(const QString& systemImage, QWidget* parent)
    : ButtonBase(parent), m_systemImage(systemImage), m_press(new GlassPress(this)),
      m_fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    KitFocusRing::attach(this);
    setFixedSize(28, 28);
    m_fade->setDuration(kHoverFadeMs);
    m_fade->setEasingCurve(TimingCurves::easeOut());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_emphasis = v.toDouble();
        update();
    });
    connect(m_press, &GlassPress::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->setPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->setPressed(false); });
}

void GlassCircleButton::setIconTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

void GlassCircleButton::setIconSize(qreal points)
{
    m_iconSize = points;
    update();
}

void GlassCircleButton::setIconOffsetY(qreal points)
{
    m_iconOffsetY = points;
    update();
}

// On a hovered circle the fade's target stays 1 whichever value is set, so clearing it shows only
// once the pointer leaves.
void GlassCircleButton::setActive(bool active)
{
    m_active = active;
    fadeEmphasis();
}

void GlassCircleButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    fadeEmphasis();
    // m_hovered is updated before the signal, because updateCaption(), connected to it, reads
    // isEmphasized().
    emit hoveredChanged(hovered);
}

void GlassCircleButton::fadeEmphasis()
{
    // Hover fades whatever the reduced-motion setting; only the press honours it.
    m_fade->stop();
    // Starts from the value on screen: leaving at 0.4 during a fade in runs from 0.4 back to 0
    // without a jump, still over the full duration.
    m_fade->setStartValue(m_emphasis);
    m_fade->setEndValue(isEmphasized() ? 1.0 : 0.0);
    m_fade->start();
}

bool GlassCircleButton::hitButton(const QPoint& pos) const
{
    // The centre is (14, 14) for the fixed 28-point square: a click at (0, 14) is 14 away and
    // counts, one in the corner (0, 0) is about 19.8 away and does not.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= 14;
}

void GlassCircleButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void GlassCircleButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void GlassCircleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme s = colorSchemeOf(palette());
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    m_press->begin(p, circle);
    // Set after begin() has saved the painter, so end() undoes it. Halfway through a fade the
    // circle and symbol are drawn at 0.96.
    p.setOpacity(0.92 + 0.08 * m_emphasis);
    GlassCapsule{true}.paint(p, circle, s);
    const QColor idle = forScheme(s, blackAt(0.55), whiteAt(0.75));
    const QColor emphasised = forScheme(s, blackAt(0.7), whiteAt(0.9));
    QColor color = m_tint.value_or(idle);
    // A tint keeps its own alpha. Only the default colour is blended, in the light scheme from
    // 0.55 to 0.7, so about 0.625 at half emphasis.
    if (!m_tint) {
        const float k = float(m_emphasis);
        color.setAlphaF(idle.alphaF() + (emphasised.alphaF() - idle.alphaF()) * k);
    }
    // With the default 13-point size the symbol spans 7.5 to 20.5 on both axes; a positive offset
    // moves it down.
    const QRectF iconRect(circle.center().x() - m_iconSize / 2, circle.center().y() - m_iconSize / 2 + m_iconOffsetY,
                          m_iconSize, m_iconSize);
    SymbolIcons::paint(p, iconRect, m_systemImage, color);
    m_press->end(p, continuousRoundedRect(circle, circle.width() / 2));
}

GlassIconButton::GlassIconButton(const QString& systemImage, const QString& label, LabelEdge labelEdge, QWidget* parent)
    : WidgetBase(parent), m_circle(new GlassCircleButton(systemImage, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_circle->setAccessibleName(label);
    connect(m_circle, &QAbstractButton::clicked, this, &GlassIconButton::clicked);
    if (labelEdge != LabelEdge::none) {
        m_caption = new QLabel(label, this);
        // The caption repeats the circle's name; readers hear the button once.
        KitAccessibility::setDecorative(m_caption);
        QFont font = m_caption->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        m_caption->setFont(font);
        m_caption->setForegroundRole(QPalette::PlaceholderText);
        m_caption->setMaximumWidth(200);
        // Measured with the caption's own font, so this must follow setFont(). A longer label ends
        // in an ellipsis, while the circle's accessible name keeps the full text.
        m_caption->setText(m_caption->fontMetrics().elidedText(label, Qt::ElideRight, 200));
        m_caption->setAlignment((labelEdge == LabelEdge::leading ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_captionEffect = new BlurFadeEffect(m_caption);
        m_caption->setGraphicsEffect(m_captionEffect);
        m_captionFade = new QVariantAnimation(this);
        m_captionFade->setDuration(kHoverFadeMs);
        m_captionFade->setEasingCurve(TimingCurves::easeOut());
        connect(m_captionFade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_captionEffect->setAmount(v.toDouble()); });
        connect(m_circle, &GlassCircleButton::hoveredChanged, this, [this] { updateCaption(true); });
    }
    // The order of insertion decides the side. m_caption is set here, since any edge but none
    // created it above.
    if (labelEdge == LabelEdge::leading)
        row->addWidget(m_caption);
    row->addWidget(m_circle);
    if (labelEdge == LabelEdge::trailing)
        row->addWidget(m_caption);
    // Sets the starting look without a fade: the circle is neither hovered nor active yet, so the
    // caption begins hidden.
    updateCaption(false);
}

bool GlassIconButton::isCaptionShown() const
{
    // isEmphasized() changes at once while the effect follows over the fade, so one does not stand
    // in for the other. Without a caption the answer is false.
    return m_captionEffect && !m_captionEffect->isActive() && m_circle->isEmphasized();
}

void GlassIconButton::setActive(bool active)
{
    // The circle must change first, since updateCaption() reads its emphasis. The caption then
    // jumps to its new state while the circle fades.
    m_circle->setActive(active);
    updateCaption(false);
}

void GlassIconButton::updateCaption(bool animated)
{
    if (!m_captionEffect)
        return;
    // The amount runs opposite to the emphasis: 0 is the caption in focus, 1 is hidden.
    const qreal target = m_circle->isEmphasized() ? 0.0 : 1.0;
    // Stopped before a direct jump too, or a running fade would overwrite the amount set below.
    m_captionFade->stop();
    if (!animated) {
        m_captionEffect->setAmount(target);
        return;
    }
    m_captionFade->setStartValue(m_captionEffect->amount());
    m_captionFade->setEndValue(target);
    m_captionFade->start();
}

} // namespace velm
