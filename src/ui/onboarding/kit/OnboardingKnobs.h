#pragma once

#include <QColor>
#include <QObject>

#include <array>

namespace velm {

/// The tuning values of the onboarding's drawn pieces: aurora, wordmark,
/// large buttons, glyph cycle and entrance, and two change counters. One
/// instance, owned by the composition root and handed to the views by
/// reference; a write announces the knob's own change and then `changed()`.
/// Values are not stored between launches. Main thread only.
class OnboardingKnobs : public QObject {
    Q_OBJECT
    Q_PROPERTY(double auroraAlpha READ auroraAlpha WRITE setAuroraAlpha NOTIFY auroraAlphaChanged)
    Q_PROPERTY(double auroraReach READ auroraReach WRITE setAuroraReach NOTIFY auroraReachChanged)
    Q_PROPERTY(double auroraCenterY READ auroraCenterY WRITE setAuroraCenterY NOTIFY auroraCenterYChanged)
    Q_PROPERTY(double auroraHalfW READ auroraHalfW WRITE setAuroraHalfW NOTIFY auroraHalfWChanged)
    Q_PROPERTY(double auroraSpeed READ auroraSpeed WRITE setAuroraSpeed NOTIFY auroraSpeedChanged)
    Q_PROPERTY(double auroraScale READ auroraScale WRITE setAuroraScale NOTIFY auroraScaleChanged)
    Q_PROPERTY(double auroraColorScale READ auroraColorScale WRITE setAuroraColorScale NOTIFY auroraColorScaleChanged)
    Q_PROPERTY(double auroraGlowLum READ auroraGlowLum WRITE setAuroraGlowLum NOTIFY auroraGlowLumChanged)
    Q_PROPERTY(bool auroraCustomPalette READ auroraCustomPalette WRITE setAuroraCustomPalette NOTIFY
                   auroraCustomPaletteChanged)
    Q_PROPERTY(QColor auroraInner READ auroraInner WRITE setAuroraInner NOTIFY auroraInnerChanged)
    Q_PROPERTY(QColor auroraMid READ auroraMid WRITE setAuroraMid NOTIFY auroraMidChanged)
    Q_PROPERTY(QColor auroraOuter READ auroraOuter WRITE setAuroraOuter NOTIFY auroraOuterChanged)
    Q_PROPERTY(double auroraHoverGrow READ auroraHoverGrow WRITE setAuroraHoverGrow NOTIFY auroraHoverGrowChanged)
    Q_PROPERTY(bool ctaHovered READ ctaHovered WRITE setCtaHovered NOTIFY ctaHoveredChanged)
    Q_PROPERTY(double markSize READ markSize WRITE setMarkSize NOTIFY markSizeChanged)
    Q_PROPERTY(QColor markBodyColor READ markBodyColor WRITE setMarkBodyColor NOTIFY markBodyColorChanged)
    Q_PROPERTY(double markBodyOpacity READ markBodyOpacity WRITE setMarkBodyOpacity NOTIFY markBodyOpacityChanged)
    Q_PROPERTY(double markKern READ markKern WRITE setMarkKern NOTIFY markKernChanged)
    Q_PROPERTY(double markSeamKern READ markSeamKern WRITE setMarkSeamKern NOTIFY markSeamKernChanged)
    Q_PROPERTY(double markBevelX READ markBevelX WRITE setMarkBevelX NOTIFY markBevelXChanged)
    Q_PROPERTY(double markBevelY READ markBevelY WRITE setMarkBevelY NOTIFY markBevelYChanged)
    Q_PROPERTY(double markBevelBlur READ markBevelBlur WRITE setMarkBevelBlur NOTIFY markBevelBlurChanged)
    Q_PROPERTY(QColor markBevelColor READ markBevelColor WRITE setMarkBevelColor NOTIFY markBevelColorChanged)
    Q_PROPERTY(double markBevelOpacity READ markBevelOpacity WRITE setMarkBevelOpacity NOTIFY markBevelOpacityChanged)
    Q_PROPERTY(double markGlowX READ markGlowX WRITE setMarkGlowX NOTIFY markGlowXChanged)
    Q_PROPERTY(double markGlowY READ markGlowY WRITE setMarkGlowY NOTIFY markGlowYChanged)
    Q_PROPERTY(double markGlowRadius READ markGlowRadius WRITE setMarkGlowRadius NOTIFY markGlowRadiusChanged)
    Q_PROPERTY(QColor markGlowColor READ markGlowColor WRITE setMarkGlowColor NOTIFY markGlowColorChanged)
    Q_PROPERTY(double markGlowOpacity READ markGlowOpacity WRITE setMarkGlowOpacity NOTIFY markGlowOpacityChanged)
    Q_PROPERTY(double ctaHeight READ ctaHeight WRITE setCtaHeight NOTIFY ctaHeightChanged)
    Q_PROPERTY(double ctaHPadding READ ctaHPadding WRITE setCtaHPadding NOTIFY ctaHPaddingChanged)
    Q_PROPERTY(double ctaRadius READ ctaRadius WRITE setCtaRadius NOTIFY ctaRadiusChanged)
    Q_PROPERTY(double ctaFontSize READ ctaFontSize WRITE setCtaFontSize NOTIFY ctaFontSizeChanged)
    Q_PROPERTY(double ctaShadowOpacity READ ctaShadowOpacity WRITE setCtaShadowOpacity NOTIFY ctaShadowOpacityChanged)
    Q_PROPERTY(double ctaBorderOpacity READ ctaBorderOpacity WRITE setCtaBorderOpacity NOTIFY ctaBorderOpacityChanged)
    Q_PROPERTY(double cycleStagger READ cycleStagger WRITE setCycleStagger NOTIFY cycleStaggerChanged)
    Q_PROPERTY(double cycleStep READ cycleStep WRITE setCycleStep NOTIFY cycleStepChanged)
    Q_PROPERTY(double cycleSettle READ cycleSettle WRITE setCycleSettle NOTIFY cycleSettleChanged)
    Q_PROPERTY(double cycleSoftness READ cycleSoftness WRITE setCycleSoftness NOTIFY cycleSoftnessChanged)
    Q_PROPERTY(double entranceDuration READ entranceDuration WRITE setEntranceDuration NOTIFY entranceDurationChanged)
    Q_PROPERTY(double entranceRise READ entranceRise WRITE setEntranceRise NOTIFY entranceRiseChanged)
    Q_PROPERTY(
        int entranceReplayTick READ entranceReplayTick WRITE setEntranceReplayTick NOTIFY entranceReplayTickChanged)
    Q_PROPERTY(int pasteBlinkTick READ pasteBlinkTick WRITE setPasteBlinkTick NOTIFY pasteBlinkTickChanged)
public:
    explicit OnboardingKnobs(QObject* parent = nullptr);

    // Aurora
    /// Overall opacity of the aurora glow (the edge glow adds 0.12 in light).
    double auroraAlpha() const { return m_auroraAlpha; }
    void setAuroraAlpha(double value);
    /// Reach of the halo from the glow source, as a fraction of the view height.
    double auroraReach() const { return m_auroraReach; }
    void setAuroraReach(double value);
    /// Vertical centre of the glow source in view fractions, 0 bottom, 1 top.
    double auroraCenterY() const { return m_auroraCenterY; }
    void setAuroraCenterY(double value);
    /// Half-width of the glow source as a fraction of the view width.
    double auroraHalfW() const { return m_auroraHalfW; }
    void setAuroraHalfW(double value);
    /// Speed of the noise drift.
    double auroraSpeed() const { return m_auroraSpeed; }
    void setAuroraSpeed(double value);
    /// Spatial frequency of the noise.
    double auroraScale() const { return m_auroraScale; }
    void setAuroraScale(double value);
    /// Frequency of the noise that wobbles the palette bands.
    double auroraColorScale() const { return m_auroraColorScale; }
    void setAuroraColorScale(double value);
    /// Luminance of the brightest parts of the glow.
    double auroraGlowLum() const { return m_auroraGlowLum; }
    void setAuroraGlowLum(double value);
    /// When true the three custom colours replace the fixed palette.
    bool auroraCustomPalette() const { return m_auroraCustomPalette; }
    void setAuroraCustomPalette(bool value);
    /// Custom inner palette colour.
    QColor auroraInner() const { return m_auroraInner; }
    void setAuroraInner(const QColor& value);
    /// Custom middle palette colour.
    QColor auroraMid() const { return m_auroraMid; }
    void setAuroraMid(const QColor& value);
    /// Custom outer palette colour.
    QColor auroraOuter() const { return m_auroraOuter; }
    void setAuroraOuter(const QColor& value);
    /// Reach added while a boosting continue button is hovered.
    double auroraHoverGrow() const { return m_auroraHoverGrow; }
    void setAuroraHoverGrow(double value);
    /// The pointer is over a continue button that boosts the aurora.
    bool ctaHovered() const { return m_ctaHovered; }
    void setCtaHovered(bool value);
    // Wordmark
    /// Wordmark font size when none is given.
    double markSize() const { return m_markSize; }
    void setMarkSize(double value);
    /// Colour the letters are mixed toward in dark (light mixes toward black).
    QColor markBodyColor() const { return m_markBodyColor; }
    void setMarkBodyColor(const QColor& value);
    /// Amount of that mix.
    double markBodyOpacity() const { return m_markBodyOpacity; }
    void setMarkBodyOpacity(double value);
    /// Letter spacing in ems.
    double markKern() const { return m_markKern; }
    void setMarkKern(double value);
    /// Letter spacing in ems after the seam character.
    double markSeamKern() const { return m_markSeamKern; }
    void setMarkSeamKern(double value);
    /// Horizontal offset of the inner bevel (for a 91.65 pt mark).
    double markBevelX() const { return m_markBevelX; }
    void setMarkBevelX(double value);
    /// Vertical offset of the inner bevel.
    double markBevelY() const { return m_markBevelY; }
    void setMarkBevelY(double value);
    /// Radius of the inner bevel (never below 0.5 after scaling).
    double markBevelBlur() const { return m_markBevelBlur; }
    void setMarkBevelBlur(double value);
    /// Colour of the inner bevel.
    QColor markBevelColor() const { return m_markBevelColor; }
    void setMarkBevelColor(const QColor& value);
    /// Opacity of the bevel colour.
    double markBevelOpacity() const { return m_markBevelOpacity; }
    void setMarkBevelOpacity(double value);
    /// Horizontal offset of the inner glow.
    double markGlowX() const { return m_markGlowX; }
    void setMarkGlowX(double value);
    /// Vertical offset of the inner glow.
    double markGlowY() const { return m_markGlowY; }
    void setMarkGlowY(double value);
    /// Radius of the inner glow.
    double markGlowRadius() const { return m_markGlowRadius; }
    void setMarkGlowRadius(double value);
    /// Colour of the inner glow.
    QColor markGlowColor() const { return m_markGlowColor; }
    void setMarkGlowColor(const QColor& value);
    /// Opacity of the glow colour.
    double markGlowOpacity() const { return m_markGlowOpacity; }
    void setMarkGlowOpacity(double value);
    // Button
    /// Height of the large button.
    double ctaHeight() const { return m_ctaHeight; }
    void setCtaHeight(double value);
    /// Horizontal padding of its label.
    double ctaHPadding() const { return m_ctaHPadding; }
    void setCtaHPadding(double value);
    /// Corner radius of its face.
    double ctaRadius() const { return m_ctaRadius; }
    void setCtaRadius(double value);
    /// Label font size.
    double ctaFontSize() const { return m_ctaFontSize; }
    void setCtaFontSize(double value);
    /// Base opacity of the large face's drop shadows.
    double ctaShadowOpacity() const { return m_ctaShadowOpacity; }
    void setCtaShadowOpacity(double value);
    /// Opacity of the border stroke.
    double ctaBorderOpacity() const { return m_ctaBorderOpacity; }
    void setCtaBorderOpacity(double value);
    // Cycle
    /// Delay between the glyph cycles of successive characters.
    double cycleStagger() const { return m_cycleStagger; }
    void setCycleStagger(double value);
    /// Interval between the three steps of one glyph cycle.
    double cycleStep() const { return m_cycleStep; }
    void setCycleStep(double value);
    /// Duration of the settle after a glyph's third step.
    double cycleSettle() const { return m_cycleSettle; }
    void setCycleSettle(double value);
    /// Blur radius of the cycling glyph layer.
    double cycleSoftness() const { return m_cycleSoftness; }
    void setCycleSoftness(double value);
    /// Duration of the entrance; glyph cycles start after it.
    double entranceDuration() const { return m_entranceDuration; }
    void setEntranceDuration(double value);
    /// Distance the content rises during the entrance.
    double entranceRise() const { return m_entranceRise; }
    void setEntranceRise(double value);
    /// Change counter: a change replays the wordmark's entrance.
    int entranceReplayTick() const { return m_entranceReplayTick; }
    void setEntranceReplayTick(int value);
    // Chat
    /// Change counter: a change blinks the practice chat's aurora.
    int pasteBlinkTick() const { return m_pasteBlinkTick; }
    void setPasteBlinkTick(int value);

    /// Inner, middle and outer aurora colours: the custom ones when
    /// `auroraCustomPalette` is on, else the aurora's light (toned, blue)
    /// or dark (violet) palette.
    std::array<QColor, 3> auroraPalette(bool toned) const;

signals:
    void auroraAlphaChanged();
    void auroraReachChanged();
    void auroraCenterYChanged();
    void auroraHalfWChanged();
    void auroraSpeedChanged();
    void auroraScaleChanged();
    void auroraColorScaleChanged();
    void auroraGlowLumChanged();
    void auroraCustomPaletteChanged();
    void auroraInnerChanged();
    void auroraMidChanged();
    void auroraOuterChanged();
    void auroraHoverGrowChanged();
    void ctaHoveredChanged();
    void markSizeChanged();
    void markBodyColorChanged();
    void markBodyOpacityChanged();
    void markKernChanged();
    void markSeamKernChanged();
    void markBevelXChanged();
    void markBevelYChanged();
    void markBevelBlurChanged();
    void markBevelColorChanged();
    void markBevelOpacityChanged();
    void markGlowXChanged();
    void markGlowYChanged();
    void markGlowRadiusChanged();
    void markGlowColorChanged();
    void markGlowOpacityChanged();
    void ctaHeightChanged();
    void ctaHPaddingChanged();
    void ctaRadiusChanged();
    void ctaFontSizeChanged();
    void ctaShadowOpacityChanged();
    void ctaBorderOpacityChanged();
    void cycleStaggerChanged();
    void cycleStepChanged();
    void cycleSettleChanged();
    void cycleSoftnessChanged();
    void entranceDurationChanged();
    void entranceRiseChanged();
    void entranceReplayTickChanged();
    void pasteBlinkTickChanged();
    /// After any knob changed.
    void changed();

private:
    double m_auroraAlpha = 0.35;
    double m_auroraReach = 0.65;
    double m_auroraCenterY = 1.1;
    double m_auroraHalfW = 0.5;
    double m_auroraSpeed = 0.115;
    double m_auroraScale = 0.68;
    double m_auroraColorScale = 1.9;
    double m_auroraGlowLum = 0.893;
    bool m_auroraCustomPalette = false;
    QColor m_auroraInner = QColor::fromRgbF(0.796f, 0.627f, 0.875f);
    QColor m_auroraMid = QColor::fromRgbF(0.478f, 0.322f, 0.8f);
    QColor m_auroraOuter = QColor::fromRgbF(0.227f, 0.271f, 0.769f);
    double m_auroraHoverGrow = 0.35;
    bool m_ctaHovered = false;
    double m_markSize = 28;
    QColor m_markBodyColor = QColor(Qt::white);
    double m_markBodyOpacity = 0.0431;
    double m_markKern = -0.03;
    double m_markSeamKern = 0.005;
    double m_markBevelX = 0;
    double m_markBevelY = 2.55;
    double m_markBevelBlur = 3.77;
    QColor m_markBevelColor = QColor(Qt::white);
    double m_markBevelOpacity = 0.206;
    double m_markGlowX = 0;
    double m_markGlowY = 0;
    double m_markGlowRadius = 2.66;
    QColor m_markGlowColor = QColor(Qt::white);
    double m_markGlowOpacity = 0.22;
    double m_ctaHeight = 38;
    double m_ctaHPadding = 22;
    double m_ctaRadius = 12;
    double m_ctaFontSize = 15;
    double m_ctaShadowOpacity = 0.05;
    double m_ctaBorderOpacity = 0.22;
    double m_cycleStagger = 0.05;
    double m_cycleStep = 0.14;
    double m_cycleSettle = 0.4;
    double m_cycleSoftness = 0.6;
    double m_entranceDuration = 0.55;
    double m_entranceRise = 10;
    int m_entranceReplayTick = 0;
    int m_pasteBlinkTick = 0;
};

/// Red, green and blue of `color` in sRGB, in single precision; white for a
/// colour that cannot be converted (an invalid one). Alpha is dropped.
std::array<float, 3> auroraComponents(const QColor& color);

/// `color` moved toward white by `amount` (0 keeps it, 1 gives white), opaque.
QColor mixedWithWhite(const QColor& color, double amount);

} // namespace velm
