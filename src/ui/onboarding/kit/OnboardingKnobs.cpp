/*
 * Holds the tunable values of the onboarding's look and tells listeners when one changes. Each
 * setter follows the same path: an equal value returns at once, otherwise the value is stored,
 * then its own signal goes out and after it the general changed(). A listener can thus follow a
 * single knob or all of them, and reads the new value in either case. The functions at the end
 * turn colours into the palette and float channels used for the aurora.
 */
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include "ui/aurora/AuroraPalette.h"

namespace velm {

OnboardingKnobs::OnboardingKnobs(QObject* parent) : QObject(parent) {}

void OnboardingKnobs::setAuroraAlpha(double value)
{
    // The comparison is exact and the value is stored as given, without clamping: after 0.3, a
    // computed 0.1 + 0.2 counts as a change. The check also ends loops in which a slot writes the
    // same value back.
    if (m_auroraAlpha == value)
        return;
    // Stored before the signals, so a slot that reads the knob gets the new value.
    m_auroraAlpha = value;
    emit auroraAlphaChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraReach(double value)
{
    if (m_auroraReach == value)
        return;
    m_auroraReach = value;
    emit auroraReachChanged();
    // Nothing is batched: setting three knobs sends changed() three times, and its listeners
    // should be cheap enough for that.
    emit changed();
}

void OnboardingKnobs::setAuroraCenterY(double value)
{
    if (m_auroraCenterY == value)
        return;
    m_auroraCenterY = value;
    emit auroraCenterYChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraHalfW(double value)
{
    if (m_auroraHalfW == value)
        return;
    m_auroraHalfW = value;
    emit auroraHalfWChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraSpeed(double value)
{
    if (m_auroraSpeed == value)
        return;
    m_auroraSpeed = value;
    emit auroraSpeedChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraScale(double value)
{
    if (m_auroraScale == value)
        return;
    m_auroraScale = value;
    emit auroraScaleChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraColorScale(double value)
{
    if (m_auroraColorScale == value)
        return;
    m_auroraColorScale = value;
    emit auroraColorScaleChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraGlowLum(double value)
{
    if (m_auroraGlowLum == value)
        return;
    m_auroraGlowLum = value;
    emit auroraGlowLumChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraCustomPalette(bool value)
{
    if (m_auroraCustomPalette == value)
        return;
    // Switches auroraPalette() between the three colours below and the built-in ones. The colours
    // may be set before or after this, as they are kept either way.
    m_auroraCustomPalette = value;
    emit auroraCustomPaletteChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraInner(const QColor& value)
{
    // QColor compares the colour model too, so the same red given once as RGB and once as HSV
    // counts as a change. The signals go out even while the custom palette is off and
    // auroraPalette() ignores this colour.
    if (m_auroraInner == value)
        return;
    m_auroraInner = value;
    emit auroraInnerChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraMid(const QColor& value)
{
    if (m_auroraMid == value)
        return;
    m_auroraMid = value;
    emit auroraMidChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraOuter(const QColor& value)
{
    if (m_auroraOuter == value)
        return;
    m_auroraOuter = value;
    emit auroraOuterChanged();
    emit changed();
}

void OnboardingKnobs::setAuroraHoverGrow(double value)
{
    if (m_auroraHoverGrow == value)
        return;
    m_auroraHoverGrow = value;
    emit auroraHoverGrowChanged();
    emit changed();
}

void OnboardingKnobs::setCtaHovered(bool value)
{
    // Written by the continue buttons that boost the aurora. It is one flag and not a count of
    // hovered buttons, so the last write wins, whichever button made it.
    if (m_ctaHovered == value)
        return;
    m_ctaHovered = value;
    emit ctaHoveredChanged();
    // Reaches the continue buttons as well, which then update their geometry and repaint,
    // including the one that wrote the flag.
    emit changed();
}

void OnboardingKnobs::setMarkSize(double value)
{
    if (m_markSize == value)
        return;
    m_markSize = value;
    emit markSizeChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBodyColor(const QColor& value)
{
    if (m_markBodyColor == value)
        return;
    m_markBodyColor = value;
    emit markBodyColorChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBodyOpacity(double value)
{
    // Colour and opacity are separate knobs, so changing both takes two calls and sends changed()
    // twice.
    if (m_markBodyOpacity == value)
        return;
    m_markBodyOpacity = value;
    emit markBodyOpacityChanged();
    emit changed();
}

void OnboardingKnobs::setMarkKern(double value)
{
    if (m_markKern == value)
        return;
    m_markKern = value;
    emit markKernChanged();
    emit changed();
}

void OnboardingKnobs::setMarkSeamKern(double value)
{
    if (m_markSeamKern == value)
        return;
    m_markSeamKern = value;
    emit markSeamKernChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBevelX(double value)
{
    if (m_markBevelX == value)
        return;
    m_markBevelX = value;
    emit markBevelXChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBevelY(double value)
{
    if (m_markBevelY == value)
        return;
    m_markBevelY = value;
    emit markBevelYChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBevelBlur(double value)
{
    if (m_markBevelBlur == value)
        return;
    m_markBevelBlur = value;
    emit markBevelBlurChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBevelColor(const QColor& value)
{
    if (m_markBevelColor == value)
        return;
    m_markBevelColor = value;
    emit markBevelColorChanged();
    emit changed();
}

void OnboardingKnobs::setMarkBevelOpacity(double value)
{
    if (m_markBevelOpacity == value)
        return;
    m_markBevelOpacity = value;
    emit markBevelOpacityChanged();
    emit changed();
}

void OnboardingKnobs::setMarkGlowX(double value)
{
    if (m_markGlowX == value)
        return;
    m_markGlowX = value;
    emit markGlowXChanged();
    emit changed();
}

void OnboardingKnobs::setMarkGlowY(double value)
{
    if (m_markGlowY == value)
        return;
    m_markGlowY = value;
    emit markGlowYChanged();
    emit changed();
}

void OnboardingKnobs::setMarkGlowRadius(double value)
{
    if (m_markGlowRadius == value)
        return;
    m_markGlowRadius = value;
    emit markGlowRadiusChanged();
    emit changed();
}

void OnboardingKnobs::setMarkGlowColor(const QColor& value)
{
    if (m_markGlowColor == value)
        return;
    m_markGlowColor = value;
    emit markGlowColorChanged();
    emit changed();
}

void OnboardingKnobs::setMarkGlowOpacity(double value)
{
    if (m_markGlowOpacity == value)
        return;
    m_markGlowOpacity = value;
    emit markGlowOpacityChanged();
    emit changed();
}

void OnboardingKnobs::setCtaHeight(double value)
{
    if (m_ctaHeight == value)
        return;
    // The continue button's size hint reads this, so its listener on changed() has to call
    // updateGeometry() and not just repaint.
    m_ctaHeight = value;
    emit ctaHeightChanged();
    emit changed();
}

void OnboardingKnobs::setCtaHPadding(double value)
{
    if (m_ctaHPadding == value)
        return;
    // Counted on both sides of the label: 2 more here make the button 4 wider.
    m_ctaHPadding = value;
    emit ctaHPaddingChanged();
    emit changed();
}

void OnboardingKnobs::setCtaRadius(double value)
{
    if (m_ctaRadius == value)
        return;
    // Shapes the continue button's clip, fill and border. Glass surfaces are given a radius of
    // their own and do not follow this one.
    m_ctaRadius = value;
    emit ctaRadiusChanged();
    emit changed();
}

void OnboardingKnobs::setCtaFontSize(double value)
{
    if (m_ctaFontSize == value)
        return;
    // Sets the label's font and the seal's side. The font is rounded to whole pixels and the seal
    // is not, so going from 14 to 14.4 changes only the seal and the space it takes.
    m_ctaFontSize = value;
    emit ctaFontSizeChanged();
    emit changed();
}

void OnboardingKnobs::setCtaShadowOpacity(double value)
{
    if (m_ctaShadowOpacity == value)
        return;
    // This is the strength in the light scheme; OnboardingGlassFace derives the others from it. A
    // value of 0.1 gives 0.1 and 0.06 for the two shadows in the light, 0.32 and 0.192 in the
    // dark.
    m_ctaShadowOpacity = value;
    emit ctaShadowOpacityChanged();
    emit changed();
}

void OnboardingKnobs::setCtaBorderOpacity(double value)
{
    if (m_ctaBorderOpacity == value)
        return;
    m_ctaBorderOpacity = value;
    // Glass surfaces listen to this signal, continue buttons to changed(), so both must go out.
    emit ctaBorderOpacityChanged();
    emit changed();
}

void OnboardingKnobs::setCycleStagger(double value)
{
    if (m_cycleStagger == value)
        return;
    m_cycleStagger = value;
    emit cycleStaggerChanged();
    emit changed();
}

void OnboardingKnobs::setCycleStep(double value)
{
    if (m_cycleStep == value)
        return;
    m_cycleStep = value;
    emit cycleStepChanged();
    emit changed();
}

void OnboardingKnobs::setCycleSettle(double value)
{
    if (m_cycleSettle == value)
        return;
    m_cycleSettle = value;
    emit cycleSettleChanged();
    emit changed();
}

void OnboardingKnobs::setCycleSoftness(double value)
{
    if (m_cycleSoftness == value)
        return;
    m_cycleSoftness = value;
    emit cycleSoftnessChanged();
    emit changed();
}

void OnboardingKnobs::setEntranceDuration(double value)
{
    if (m_entranceDuration == value)
        return;
    m_entranceDuration = value;
    emit entranceDurationChanged();
    emit changed();
}

void OnboardingKnobs::setEntranceRise(double value)
{
    if (m_entranceRise == value)
        return;
    m_entranceRise = value;
    emit entranceRiseChanged();
    emit changed();
}

void OnboardingKnobs::setEntranceReplayTick(int value)
{
    // With a tick the change itself is the message. Passing the same number again tells nobody, so
    // a caller that wants listeners to act once more must pass a different one, such as the old
    // value plus 1.
    if (m_entranceReplayTick == value)
        return;
    m_entranceReplayTick = value;
    emit entranceReplayTickChanged();
    emit changed();
}

void OnboardingKnobs::setPasteBlinkTick(int value)
{
    // As with the other tick, only a number that differs from the last one reaches listeners.
    if (m_pasteBlinkTick == value)
        return;
    m_pasteBlinkTick = value;
    emit pasteBlinkTickChanged();
    emit changed();
}

std::array<QColor, 3> OnboardingKnobs::auroraPalette(bool toned) const
{
    // The custom colours are returned as they were set, from the inner to the outer; `toned` has
    // no effect on them.
    if (m_auroraCustomPalette)
        return {m_auroraInner, m_auroraMid, m_auroraOuter};
    std::array<QColor, 3> colours;
    // The velm:: is needed: inside the class the plain name finds this method and not the free
    // function.
    const auto fixed = velm::auroraPalette(toned);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = QColor::fromRgbF(fixed[i][0], fixed[i][1], fixed[i][2]);
    return colours;
}

std::array<float, 3> auroraComponents(const QColor& color)
{
    // An unset colour counts as white, so callers get usable channels without checking first.
    if (!color.isValid())
        return {1.f, 1.f, 1.f};
    // A colour kept in another model, such as HSV, is converted first. Alpha is dropped.
    const QColor rgb = color.toRgb();
    return {float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF())};
}

QColor mixedWithWhite(const QColor& color, double amount)
{
    const auto c = auroraComponents(color);
    const float t = float(amount);
    // Moves a channel towards 1 by the given share: 0.2 with an amount of 0.5 gives 0.2 * 0.5 +
    // 0.5 = 0.6. An amount of 0 keeps the colour and 1 gives white. The amount belongs between 0
    // and 1, as it is not clamped here, and the result is opaque whatever alpha came in.
    auto lift = [t](float v) { return v * (1.f - t) + t; };
    return QColor::fromRgbF(lift(c[0]), lift(c[1]), lift(c[2]), 1.f);
}

} // namespace velm
