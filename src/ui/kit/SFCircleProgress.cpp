/*
 * Paints two small status widgets: a ring that shows a fraction and a text capsule that fades
 * between grey and blue. The ring's widget stores a clamped fraction and hands its square to the
 * static painter, which other painting code can call directly. In the capsule one animation drives
 * a single lit value; each tick stores it and asks for a repaint, and painting derives its colours
 * from that value.
 */
#include "ui/kit/SFCircleProgress.h"

#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

SFCircleProgress::SFCircleProgress(qreal size, QWidget* parent) : WidgetBase(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SFCircleProgress::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SFCircleProgress::setProgress(double progress)
{
    // The stored fraction stays in 0 to 1, so 1.2 is kept as 1; the static paint() does no such
    // clamping and expects a value already in range.
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void SFCircleProgress::paint(QPainter& painter, const QRectF& box, double progress, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor grey(Qt::gray);
    grey.setAlphaF(0.3f);
    SymbolIcons::paint(painter, box, QStringLiteral("circle"), grey);
    if (progress > 0) {
        // A sector from the centre, from the top clockwise.
        QPainterPath sector;
        sector.moveTo(box.center());
        // Qt counts angles anticlockwise from 3 o'clock, so 90 starts at the top and a negative
        // sweep runs clockwise: 0.25 gives -90 and ends at 3 o'clock. The arc's box is one unit
        // larger on each side to keep the clip clear of the ring's outer edge.
        sector.arcTo(box.adjusted(-1, -1, 1, 1), 90, -360 * progress);
        sector.closeSubpath();
        painter.setClipPath(sector, Qt::IntersectClip);
        SymbolIcons::paint(painter, box, QStringLiteral("circle"), color);
    }
    painter.restore();
}

void SFCircleProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal side = std::min<qreal>(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    paint(p, box, m_progress, palette().color(QPalette::WindowText));
}

ExperimentalFeatureIcon::ExperimentalFeatureIcon(bool isOn, QWidget* parent)
    : WidgetBase(parent), m_isOn(isOn), m_animation(new QVariantAnimation(this))
{
    setToolTip(tr("Experimental Feature"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_lit = v.toDouble();
        update();
    });
}

void ExperimentalFeatureIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    animateTo(m_isOn); // starts unlit and lights up once shown
}

void ExperimentalFeatureIcon::setOn(bool on)
{
    m_isOn = on;
    animateTo(on);
}

void ExperimentalFeatureIcon::animateTo(bool on)
{
    // start() does nothing on a running animation, so it is stopped first. Starting from the
    // current value avoids a jump: switched off at 0.4, the badge fades from 0.4 to 0, still over
    // the full duration.
    m_animation->stop();
    m_animation->setStartValue(m_lit);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

namespace {

QFont badgeFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    return font;
}

constexpr int kBadgePadding = 6;
constexpr int kBadgeHeight = 16;

} // namespace

QString ExperimentalFeatureIcon::text()
{
    return tr("Experimental");
}

QSize ExperimentalFeatureIcon::sizeHint() const
{
    // Words rather than a glyph: a symbol alone says nothing on this desktop.
    const int width = int(std::ceil(QFontMetricsF(badgeFont(font())).horizontalAdvance(text()))) + 2 * kBadgePadding;
    return QSize(width, kBadgeHeight);
}

void ExperimentalFeatureIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    auto mix = [](const QColor& a, const QColor& b, qreal k) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * k),
                                float(a.greenF() + (b.greenF() - a.greenF()) * k),
                                float(a.blueF() + (b.blueF() - a.blueF()) * k), 1.0f);
    };
    // A grey that reads at 4.5:1 on its own tint in either appearance.
    const QColor grey = colorSchemeOf(palette()) == ColorScheme::dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x5A, 0x5A, 0x5F);
    const QColor ink = mix(grey, systemBlue(), m_lit);
    // Half a pixel in on each side keeps the one-pixel rim inside the widget; at a height of 16
    // the capsule is 15 high with end radii of 7.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = ink;
    fill.setAlphaF(0.14f);
    QColor rim = ink;
    rim.setAlphaF(0.45f);
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.setPen(ink);
    p.setFont(badgeFont(font()));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velm
