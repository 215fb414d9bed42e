#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class OnboardingKnobs;

/// What a wordmark draws. Two of them are equal when the word, the size
/// override and the two flags are; the seam takes no part.
struct WordmarkSpec {
    QString chars;                ///< drawn left to right, one glyph each
    std::optional<int> seamIndex; ///< the gap after this character uses the seam kern
    std::optional<qreal> sizeOverride;
    bool animates = true; ///< the glyph cycles run
    bool blends = true;   ///< added onto the background in the dark

    bool operator==(const WordmarkSpec& other) const
    {
        return chars == other.chars && sizeOverride == other.sizeOverride && animates == other.animates &&
               blends == other.blends;
    }
};

/// The product name drawn large: letters filled with one dark gradient laid
/// across the whole word, an inner bevel and glow clipped to the letters,
/// tight spacing from the knobs. After the entrance a wave of colour runs
/// through it: each letter lights in the three aurora colours in turn, a
/// little after the one before, and fades back. No wave with reduced motion
/// or when `animates` is off. In the dark (with `blends`) the word is added
/// onto its background. Timed steps go through a DelayScheduler, so tests
/// step the clock by hand.
class VelmorandineWordmark : public WidgetBase {
    Q_OBJECT
public:
    VelmorandineWordmark(OnboardingKnobs& knobs, WordmarkSpec look, QWidget* parent = nullptr,
                         DelayScheduler* scheduler = nullptr);

    const WordmarkSpec& look() const { return m_look; }
    /// Glyph-cycle step of each character: 0 off, 1…3 the palette colour.
    const std::vector<int>& phases() const { return m_phases; }

    qreal fontSize() const;
    /// The desktop's UI font at `size` pixels, medium weight (or the nearest
    /// weight the family has).
    static QFont markFont(qreal size);
    /// Gap after each character: the seam kern after the seam, else the kern;
    /// none after the last.
    static std::vector<qreal> gaps(int count, qreal size, qreal kern, qreal seamKern, std::optional<int> seamIndex);
    /// Each character's (start, end) as fractions of the word's width, from
    /// the measured advances and the gaps.
    static std::vector<std::pair<qreal, qreal>> glyphSpans(const std::vector<qreal>& advances,
                                                           const std::vector<qreal>& gaps);
    /// The characters' advances in `font`.
    static std::vector<qreal> advances(const QString& chars, const QFont& font);
    /// `color` mixed toward the body target by `amount` (the knobs' body
    /// colour in the dark, black in the light), opaque.
    static QColor bodyColor(const QColor& color, const QColor& target, qreal amount);

    /// Starts a wave (also done on first show and on each replay tick).
    void startGlyphCycles();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// Hidden or minimised, the wave ends at once: nobody sees it, and
    /// nothing ticks for it.
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Glyph {
        QColor color;
        qreal opacity = 0;
        QVariantAnimation* animation = nullptr;
    };
    void setPhase(int index, int phase, bool settle);
    void finishGlyphCycles();
    QImage bodyLayer(qreal dpr);
    qreal totalWidth() const;

    OnboardingKnobs& m_knobs;
    WordmarkSpec m_look;
    DelayScheduler& m_scheduler;
    std::vector<int> m_phases;
    std::vector<Glyph> m_glyphs;
    std::vector<std::shared_ptr<DelayScheduler::Handle>> m_cycleSteps;
    bool m_appeared = false;
    QImage m_body;
    QString m_bodyKey;
    QHash<QString, QImage> m_glyphMasks; ///< blurred letter shapes of the wave
};

} // namespace velm
