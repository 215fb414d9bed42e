/*
 * Draws the band behind a top bar from two stacked children: a blur of the content and a tint over
 * it. The material form has no blur child, so the calls that feed the blur do nothing there. The
 * band paints nothing itself; it passes its scroll state to the tint layer, which switches between
 * a fading gradient and a solid fill with a hairline. Both children are sized by hand whenever the
 * band is resized.
 */
#include "ui/settings/TopEdgeTint.h"

#include "ui/kit/ProgressiveBlurView.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// Opacity factor and location of the four stops the tints share.
constexpr std::pair<qreal, qreal> kEdgeStops[] = {{0.85, 0}, {0.5, 0.3}, {0.15, 0.65}, {0, 1}};

/// The tint painted over the blur (a child, so it draws above it).
class TintLayer : public WidgetBase {
public:
    TintLayer(bool material, QWidget* parent) : WidgetBase(parent), m_material(material)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setScrolled(bool scrolled)
    {
        // Repeated calls with the same state cost no repaint.
        if (scrolled == m_scrolled)
            return;
        m_scrolled = scrolled;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_scrolled) {
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setStops(TopEdgeTintBand::tintStops(colorSchemeOf(palette()), m_material));
            painter.fillRect(rect(), gradient);
            return;
        }
        // Scrolled: opaque down to the bar's foot, where a hairline ends it,
        // so neither the title nor the bar's buttons lie over content.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        painter.fillRect(QRect(0, height() - 1, width(), 1),
                         dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.10f));
    }

private:
    bool m_material;
    bool m_scrolled = false;
};

} // namespace

TopEdgeTintBand::TopEdgeTintBand(bool material, QWidget* parent) : WidgetBase(parent), m_material(material)
{
    setObjectName(QStringLiteral("TopEdgeTintBand"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kHeight);
    if (!material) {
        m_blur = new ProgressiveBlurView(kBlurRadius, kBlurLayers, this);
        m_blur->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Created after the blur, because later siblings stack on top; the other order would blur over
    // the tint.
    m_tint = new TintLayer(material, this);
}

QGradientStops TopEdgeTintBand::tintStops(ColorScheme scheme, bool material)
{
    QColor base;
    qreal strength = 1;
    if (material) {
        base = scheme == ColorScheme::dark ? QColor(Qt::black) : QColor(Qt::white);
        strength = scheme == ColorScheme::dark ? 0.35 : 0.6;
    } else {
        base = scheme == ColorScheme::dark ? QColor::fromRgbF(0, 0, 0, 0.25f) : QColor::fromRgbF(0.95f, 0.95f, 0.95f);
    }
    QGradientStops stops;
    for (const auto& [factor, location] : kEdgeStops) {
        QColor color = base;
        // The three factors multiply. In the light material form the top stop is 1 × 0.85 × 0.6 =
        // 0.51 opaque; in the dark form without material it is 0.25 × 0.85 × 1 = 0.2125. The last
        // stop has factor 0, so the tint always ends fully transparent.
        color.setAlphaF(float(base.alphaF() * factor * strength));
        stops << QGradientStop(location, color);
    }
    return stops;
}

void TopEdgeTintBand::setScrolled(bool scrolled)
{
    m_scrolled = scrolled;
    // The cast holds because the constructor is the only place that sets this pointer, and it
    // stores a TintLayer.
    static_cast<TintLayer*>(m_tint)->setScrolled(scrolled);
}

void TopEdgeTintBand::refresh()
{
    if (m_blur)
        m_blur->refreshBackdrop();
}

void TopEdgeTintBand::setContent(QWidget* content)
{
    if (m_blur)
        m_blur->setBackdropSource(content);
}

void TopEdgeTintBand::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The blur works from a picture of the content, which would keep the old colours after a theme
    // switch.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void TopEdgeTintBand::paintEvent(QPaintEvent*) {}

void TopEdgeTintBand::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_blur)
        m_blur->setGeometry(rect());
    // No layout manages the children, so without this they would keep their initial size and leave
    // part of the band uncovered.
    m_tint->setGeometry(rect());
}

} // namespace velm
