// The glow's two shapes in the gallery, drawn by the processor renderer at
// a fixed time (2.5 s in) so that every run gives the same picture.
#include "AuroraGallery.h"

#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraProcessing.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace velm::gallery {

namespace {

// One still picture of the glow, its shape chosen by the mask. The bottom edge covers the whole
// widget at kRenderScale, while the border lies on a card inset by 16 and is rendered at full
// scale.
class AuroraShapeSample : public QWidget {
public:
    AuroraShapeSample(AuroraMask mask, QSize size) : m_mask(mask) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        p.fillRect(rect(), palette().color(QPalette::Window));
        AuroraConfig config = AuroraProcessing::auroraConfig(!dark);
        QRectF area = rect();
        qreal scale = AuroraProcessing::kRenderScale;
        QPainterPath card;
        if (m_mask == AuroraMask::border) {
            // A card of the meetings list with its glowing outline.
            area = QRectF(rect()).adjusted(16, 16, -16, -16);
            card.addRoundedRect(area, kCardRadius, kCardRadius);
            p.fillPath(card, dark ? QColor(44, 44, 48) : QColor(255, 255, 255));
            // Both values are fractions of the card's height, not points. The 360 by 120 sample
            // leaves a card 88 high, so the corner is 14 / 88, about 0.159, and the reach is 12 /
            // 88, about 0.136.
            config.pillCorner = float(kCardRadius / area.height());
            config.edgeReach = float(kBorderWidth / area.height());
            scale = 1;
        }
        const qreal dpr = p.device()->devicePixelRatioF();
        // The picture is sized in device pixels, and at least 1 each way so that it is never
        // empty. The 328 by 88 card gives 656 by 176 at a pixel ratio of 2.
        const QSize pixels(std::max(1, int(std::lround(area.width() * dpr * scale))),
                           std::max(1, int(std::lround(area.height() * dpr * scale))));
        const QImage frame = fixedAuroraFrame(m_mask, config, pixels, 2.5);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(area, frame);
        if (m_mask == AuroraMask::border) {
            // Drawn after the glow, so the text lies on top of it.
            p.setPen(palette().color(QPalette::WindowText));
            QFont f = font();
            f.setPixelSize(13);
            p.setFont(f);
            p.drawText(area.adjusted(18, 0, -18, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Weekly planning · recording"));
        }
    }

private:
    static constexpr qreal kCardRadius = 14;
    static constexpr qreal kBorderWidth = 12;
    AuroraMask m_mask;
};

/// The processing glow's configuration for the widget's appearance, drawn
/// as it was a fixed time in.
class FixedProcessingGlow : public QWidget {
public:
    FixedProcessingGlow(QWidget* parent, double seconds) : QWidget(parent), m_seconds(seconds)
    {
        // This widget lies over other views, so mouse events have to pass through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        const qreal dpr = p.device()->devicePixelRatioF();
        const QSize pixels(std::max(1, int(std::lround(width() * dpr * AuroraProcessing::kRenderScale))),
                           std::max(1, int(std::lround(height() * dpr * AuroraProcessing::kRenderScale))));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // No background is filled first, so the view below shows wherever the picture is
        // transparent.
        p.drawImage(QRectF(rect()), fixedAuroraFrame(AuroraMask::bottomEdge, AuroraProcessing::auroraConfig(!dark),
                                                     pixels, m_seconds));
    }

private:
    double m_seconds;
};

} // namespace

// Steps the model from 0 in sixtieths of a second instead of jumping to the end, so the result
// depends on the arguments and not on the wall clock. 2.5 seconds takes 150 steps. Below one
// sixtieth no step is made and the zeroed uniforms are rendered.
QImage fixedAuroraFrame(AuroraMask mask, const AuroraConfig& config, QSize pixels, double seconds)
{
    AuroraModel model(0);
    model.apply(config, true, 0);
    AuroraUniforms u{};
    // The small tolerance keeps the last step when repeated adding has pushed `t` slightly past
    // `seconds`.
    for (double t = 1.0 / 60; t <= seconds + 1e-9; t += 1.0 / 60)
        u = model.advance(t, float(pixels.width()), float(pixels.height()));
    return AuroraCpuRenderer::render(u, pixels, nullptr, mask);
}

// The parent owns the widget; with a null parent the caller does.
QWidget* makeFixedProcessingGlow(QWidget* parent, double seconds)
{
    return new FixedProcessingGlow(parent, seconds);
}

// The scheme argument is not read: each sample takes light or dark from its own palette when it
// paints.
void shootAurora(const Shooter& shoot, ColorScheme)
{
    AuroraShapeSample edge(AuroraMask::bottomEdge, QSize(480, 320));
    shoot(QStringLiteral("aurora"), QStringLiteral("processing-bottom-edge"), edge);
    AuroraShapeSample border(AuroraMask::border, QSize(360, 120));
    shoot(QStringLiteral("aurora"), QStringLiteral("card-border"), border);
}

} // namespace velm::gallery
