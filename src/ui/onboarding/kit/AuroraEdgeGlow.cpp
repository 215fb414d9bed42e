/*
 * Keeps one AuroraView stretched over the widget and feeds it a configuration built from the
 * knobs, the palette and two flags. Every change, whether from a knob, a setter or the palette,
 * goes through refresh, which rebuilds the whole configuration instead of patching it. makeConfig
 * reads no widget state, so the same arguments and knob values give the same result.
 */
#include "ui/onboarding/kit/AuroraEdgeGlow.h"

#include "ui/aurora/AuroraPalette.h"
#include "ui/aurora/AuroraView.h"
#include "ui/kit/ColorScheme.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <QEvent>

namespace velm {

AuroraEdgeGlow::AuroraEdgeGlow(OnboardingKnobs& knobs, QWidget* parent)
    : WidgetBase(parent), m_knobs(knobs), m_aurora(new AuroraView(this, AuroraView::Backend::openGlWhereAvailable))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The whole window's backdrop: on the processor a coarser image (the
    // glow is soft) keeps a drifting window within a few percent of a core.
    m_aurora->setProcessorDivisor(kProcessorDivisor);
    // The knobs are held by reference and must outlive this widget.
    connect(&knobs, &OnboardingKnobs::changed, this, &AuroraEdgeGlow::refresh);
    refresh();
}

void AuroraEdgeGlow::setToned(bool toned)
{
    m_toned = toned;
    refresh();
}

void AuroraEdgeGlow::setRespondsToHover(bool responds)
{
    m_respondsToHover = responds;
    refresh();
}

AuroraConfig AuroraEdgeGlow::makeConfig(const OnboardingKnobs& knobs, bool dark, bool toned, bool respondsToHover)
{
    AuroraConfig c;
    c.scale = float(knobs.auroraScale());
    c.speed = float(knobs.auroraSpeed());
    c.warp = 1.35f;
    c.edge0 = 1.0f;
    c.edge1 = 0.81f;
    c.baseLum = 0.026f;
    c.glowLum = float(knobs.auroraGlowLum());
    c.octaves = 3;
    c.tint = 1.0f;
    c.edgeReach = float(knobs.auroraReach());
    // Light appearance gets a little more opacity: a knob value of 0.5 gives 0.62 there and stays
    // 0.5 in dark.
    c.alpha = float(knobs.auroraAlpha() + (dark ? 0.0 : 0.12));
    c.colorScale = float(knobs.auroraColorScale());
    c.pillCenter = {0.5f, float(knobs.auroraCenterY())};
    c.pillHalf = {float(knobs.auroraHalfW()), 0.04f};
    c.pillCorner = 0.05f;
    if (knobs.auroraCustomPalette()) {
        const auto palette = knobs.auroraPalette(false);
        c.paletteInner = auroraComponents(palette[0]);
        c.paletteMid = auroraComponents(palette[1]);
        c.paletteOuter = auroraComponents(palette[2]);
    } else {
        // Only a starting value: without the custom palette flag the view replaces these colours
        // with those of the current appearance.
        const auto palette = auroraPalette(false);
        c.paletteInner = palette[0];
        c.paletteMid = palette[1];
        c.paletteOuter = palette[2];
    }
    // Hover counts only when this glow was told to respond; the knobs carry the hovered state, so
    // a change reaches refresh through their signal.
    const bool boosted = respondsToHover && knobs.ctaHovered();
    c.hoverTarget = boosted ? 1 : 0;
    c.responseDuration = 0.55;
    c.responseUsesEaseOut = false;
    c.hoverReachGrow = float(knobs.auroraHoverGrow());
    c.hoverAlphaGrow = 0.15f;
    c.hoverGlowGrow = 0.3f;
    c.hoverSpeedGrow = 1.5f;
    c.completionTarget = 0;
    c.completionRate = 1.4f;
    // Hover lifts the dimming: a toned glow has tone 1 and hover 0 at rest, and tone 0 and hover 1
    // while boosted.
    c.toneTarget = toned && !boosted ? 1 : 0;
    c.toneAlphaScale = 0.45f;
    c.toneReachScale = 0.8f;
    return c;
}

void AuroraEdgeGlow::refresh()
{
    // The flag and the palette chosen in makeConfig come from the same knob, and must be passed on
    // together to agree.
    m_aurora->setUsesCustomPalette(m_knobs.auroraCustomPalette());
    m_aurora->setConfig(makeConfig(m_knobs, colorSchemeOf(palette()) == ColorScheme::dark, m_toned, m_respondsToHover));
}

void AuroraEdgeGlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the aurora, so its size has to follow by hand here.
    m_aurora->setGeometry(rect());
}

void AuroraEdgeGlow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Dark or light is read from the palette only during refresh, so a new palette needs another
    // one.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace velm
