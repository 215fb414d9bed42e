/*
 * Draws a keyboard key cap that can grow and sharpen into place when first shown. The show event
 * starts a spring whose progress sets the scale and blur, and each step repaints. Painting draws
 * the cap directly once the blur is negligible, and through a blurred off-screen picture before
 * that.
 */
#include "ui/kit/KeyView.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SeparableGaussianBlur.h"
#include "ui/motion/SpringAnimation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace velm {

namespace {

QFont capFont(const QFont& base, qreal height)
{
    // Six tenths of the cap height, at least 8 pixels: a height of 18 gives 10.8, rounded to 11.
    QFont font = base;
    font.setPixelSize(std::max(8, int(std::round(height * 0.6))));
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

KeyView::KeyView(const QString& label, qreal height, qreal radius, qreal startScale, qreal startBlur, QWidget* parent)
    : WidgetBase(parent), m_label(label), m_height(height), m_radius(radius), m_startScale(startScale),
      m_startBlur(startBlur), m_scale(startScale), m_blur(startBlur)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

int KeyView::displayWidth(const QString& label)
{
    // Counts user-perceived characters, so a combining mark adds nothing to its base. A character
    // whose first code point is U+2E80 or above takes two cells: "Esc" gives 3, "か" gives 2, an
    // empty label 0.
    int cells = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, label);
    int start = 0;
    while (characters.toNextBoundary() > 0) {
        const int end = characters.position();
        const char32_t first = QStringView(label).mid(start, end - start).toUcs4().value(0);
        cells += first >= 0x2E80 ? 2 : 1;
        start = end;
    }
    return cells;
}

QSize KeyView::sizeHint() const
{
    // One cell gives a square cap; each further cell a third of its height
    // (18, 24, 30 ... at the usual height of 18). A wider font still fits.
    const qreal cells = m_height + m_height / 3 * std::max(0, displayWidth(m_label) - 1);
    const qreal padding = std::round(m_height * 0.3);
    const qreal text = QFontMetricsF(capFont(font(), m_height)).horizontalAdvance(m_label) + 2 * padding;
    return QSize(int(std::ceil(std::max(cells, text))), int(std::ceil(m_height)));
}

void KeyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_entrance || (m_startScale == 1 && m_startBlur == 0))
        return;
    // Once per key cap: a cap that is hidden and shown again stays at rest.
    m_entrance = new SpringAnimation(0.2, 1.0, this);
    m_entrance->setHonoursReducedMotion(true);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    // Progress 0 is the start state and 1 the rest state: from scale 0.5 and blur 4, progress 0.5
    // gives 0.75 and 2.
    const auto apply = [this](qreal progress) {
        m_scale = m_startScale + (1 - m_startScale) * progress;
        m_blur = m_startBlur * (1 - progress);
        update();
    };
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [apply](const QVariant& v) { apply(v.toDouble()); });
    connect(m_entrance, &QAbstractAnimation::finished, this, [apply] { apply(1.0); });
    m_entrance->startSpring();
    // If the spring is not running after the start, the cap goes straight to rest instead of
    // staying at its start scale and blur.
    if (m_entrance->state() == QAbstractAnimation::Stopped)
        apply(1.0);
}

void KeyView::paintCap(QPainter& p, const QRectF& cap) const
{
    const ColorScheme scheme = colorSchemeOf(palette());
    // Inset by half a pixel so the 1-wide outline, centred on the path, stays inside the cap.
    const QPainterPath path = continuousRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), m_radius);
    p.fillPath(path, forScheme(scheme, blackAt(0.06), whiteAt(0.1)));
    p.setPen(QPen(forScheme(scheme, blackAt(0.14), whiteAt(0.16)), 1));
    p.drawPath(path);
    QColor text = palette().color(QPalette::WindowText);
    text.setAlphaF(0.85f);
    p.setPen(text);
    p.setFont(capFont(font(), m_height));
    p.drawText(cap, Qt::AlignCenter, m_label);
}

void KeyView::paintEvent(QPaintEvent*)
{
    if (m_scale <= 0)
        return;
    const QRectF cap(0, (height() - m_height) / 2, width(), m_height);
    const auto scaled = [&](QPainter& p, const QPointF& centre) {
        p.setRenderHint(QPainter::Antialiasing);
        // Moving to the centre and back around the scaling keeps the cap's centre fixed as it
        // grows.
        p.translate(centre);
        p.scale(m_scale, m_scale);
        p.translate(-centre);
    };
    QPainter painter(this);
    if (m_blur <= 0.01) {
        scaled(painter, cap.center());
        paintCap(painter, cap);
        return;
    }
    // Blurred while it springs in: drawn into a picture with room for the
    // blur's spread, then blurred.
    const qreal dpr = devicePixelRatioF();
    // A blur of 4 adds 8 on each side, so a 30 by 18 widget gets a 46 by 34 picture, times the
    // pixel ratio.
    const int spread = int(std::ceil(m_blur * 2));
    QImage picture((size() + QSize(2 * spread, 2 * spread)) * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the picture is read for blurring.
        QPainter p(&picture);
        p.translate(spread, spread);
        scaled(p, cap.center());
        paintCap(p, cap);
    }
    // The picture is in device pixels, so the blur is scaled by the same ratio.
    QImage blurred = separableGaussianBlurred(picture, m_blur * dpr);
    blurred.setDevicePixelRatio(dpr);
    painter.drawImage(QPointF(-spread, -spread), blurred);
}

} // namespace velm
