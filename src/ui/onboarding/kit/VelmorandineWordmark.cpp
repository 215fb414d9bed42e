/*
 * Paints a word as one softly shaded image and, on its first show, lets coloured light run through
 * its letters. The shaded body is costly, so it is cached under a key and rebuilt when the key
 * differs or has been cleared. Scheduled steps call setPhase(), which animates a letter's colour
 * and opacity; painting then lays the blurred, tinted letters over a copy of the body. Text layout
 * is worked out in several places from the same advances and gaps, and these must agree for the
 * light to sit on its letter. Hiding the widget cancels the steps and darkens all letters.
 */
#include "ui/onboarding/kit/VelmorandineWordmark.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/BoxBlur.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {

/// The size the bevel and glow knobs are written for.
constexpr qreal kReferenceSize = 91.65;
constexpr qreal kMargin = 0.25; ///< room around the word for the glyph glow, in ems

// Replaces the alpha the colour had instead of multiplying it.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

/// An inner shadow of `shape` (filled opaque in `mask`): the outside of the
/// shape moved by `offset` and blurred by `radius`, in `color`, kept inside
/// the shape and laid over `layer`.
void paintInnerShadow(QImage& layer, const QImage& mask, QPointF offset, qreal radius, const QColor& color)
{
    const qreal dpr = layer.devicePixelRatio();
    QImage outside(mask.size(), QImage::Format_ARGB32_Premultiplied);
    outside.setDevicePixelRatio(dpr);
    // Starts with the colour everywhere and cuts the moved shape out of it. An offset of 2 points
    // downwards leaves a strip of colour along the top inside edge of the letters, which becomes
    // the shadow there.
    outside.fill(color);
    {
        QPainter p(&outside);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.drawImage(offset, mask);
    }
    // The offset is in points, since the painter scales by the pixel ratio, but the blur works on
    // raw pixels and needs the radius multiplied. The painter above must be closed before its
    // image is read.
    QImage shadow = boxBlurred(outside, radius * dpr);
    shadow.setDevicePixelRatio(dpr);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), mask);
    }
    QPainter p(&layer);
    // SourceAtop keeps the layer's own alpha, so the smooth edges of the letters do not grow
    // heavier.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.drawImage(QPointF(0, 0), shadow);
}

} // namespace

// The vectors are sized from m_look, not from the parameter it was moved out of, so m_look has to
// be declared before them. The knobs are used throughout the widget's life and must outlive it.
VelmorandineWordmark::VelmorandineWordmark(OnboardingKnobs& knobs, WordmarkSpec look, QWidget* parent,
                                           DelayScheduler* scheduler)
    : WidgetBase(parent), m_knobs(knobs), m_look(std::move(look)),
      m_scheduler(scheduler ? *scheduler : DelayScheduler::qtTimers()), m_phases(size_t(m_look.chars.size()), 0),
      m_glyphs(size_t(m_look.chars.size()))
{
    setAccessibleName(m_look.chars);
    const auto palette = knobs.auroraPalette(colorSchemeOf(this->palette()) == ColorScheme::light);
    for (Glyph& glyph : m_glyphs)
        glyph.color = palette[0];
    // The body key does not contain the knobs' colours, offsets or kerning, so a change has to
    // clear it by hand.
    connect(&knobs, &OnboardingKnobs::changed, this, [this] {
        m_bodyKey.clear();
        updateGeometry();
        update();
    });
    connect(&knobs, &OnboardingKnobs::entranceReplayTickChanged, this, &VelmorandineWordmark::startGlyphCycles);
}

qreal VelmorandineWordmark::fontSize() const
{
    return m_look.sizeOverride.value_or(m_knobs.markSize());
}

// Font pixel sizes are whole and must be positive: 91.65 becomes 92, and anything that rounds
// below 1 becomes 1. Gaps and margins still use the unrounded size.
QFont VelmorandineWordmark::markFont(qreal size)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Medium);
    font.setKerning(false); // spacing comes from the knobs
    return font;
}

// Returns one gap after each glyph, with 0 after the last, so callers can add advance and gap by
// the same index. For 4 glyphs at size 100, kern -0.05 and seam kern 0.1 at index 1, the result is
// -5, 10, -5, 0.
std::vector<qreal> VelmorandineWordmark::gaps(int count, qreal size, qreal kern, qreal seamKern,
                                              std::optional<int> seamIndex)
{
    std::vector<qreal> out(size_t(std::max(0, count)), 0);
    for (int i = 0; i + 1 < count; ++i)
        out[size_t(i)] = size * (seamIndex && *seamIndex == i ? seamKern : kern);
    return out;
}

// Gives each glyph's start and end as fractions of the word's width, leaving the gaps between
// spans. Advances 10 and 20 with gaps 2 and 0 total 32, so the spans are 0 to 0.3125 and 0.375 to
// 1. `gaps` needs at least as many entries as `advances`.
std::vector<std::pair<qreal, qreal>> VelmorandineWordmark::glyphSpans(const std::vector<qreal>& advances,
                                                                      const std::vector<qreal>& gaps)
{
    std::vector<std::pair<qreal, qreal>> spans;
    if (advances.empty())
        return spans;
    qreal total = 0;
    for (size_t i = 0; i < advances.size(); ++i)
        total += advances[i] + gaps[i];
    // Avoids dividing by zero; written this way round, the test also catches a total that is not a
    // number.
    if (!(total > 0))
        total = 1;
    qreal a = 0;
    for (size_t i = 0; i < advances.size(); ++i) {
        const qreal start = a / total;
        a += advances[i] + gaps[i];
        spans.emplace_back(start, (a - gaps[i]) / total);
    }
    return spans;
}

// Measures each UTF-16 unit on its own, so the result has the same length and indexes as m_glyphs
// and the seam index.
std::vector<qreal> VelmorandineWordmark::advances(const QString& chars, const QFont& font)
{
    const QFontMetricsF metrics(font);
    std::vector<qreal> out;
    out.reserve(size_t(chars.size()));
    for (const QChar c : chars)
        out.push_back(metrics.horizontalAdvance(QString(c)));
    return out;
}

QColor VelmorandineWordmark::bodyColor(const QColor& color, const QColor& target, qreal amount)
{
    const auto own = auroraComponents(color);
    const auto to = auroraComponents(target);
    const float t = float(amount);
    auto mix = [t](float a, float b) { return b * t + a * (1 - t); };
    return QColor::fromRgbF(mix(own[0], to[0]), mix(own[1], to[1]), mix(own[2], to[2]), 1.f);
}

qreal VelmorandineWordmark::totalWidth() const
{
    const qreal size = fontSize();
    const auto widths = advances(m_look.chars, markFont(size));
    const auto gapList = gaps(int(widths.size()), size, m_knobs.markKern(), m_knobs.markSeamKern(), m_look.seamIndex);
    qreal total = 0;
    for (size_t i = 0; i < widths.size(); ++i)
        total += widths[i] + gapList[i];
    return total;
}

QSize VelmorandineWordmark::sizeHint() const
{
    const qreal size = fontSize();
    const QFontMetricsF metrics(markFont(size));
    const qreal margin = size * kMargin;
    return QSize(int(std::ceil(totalWidth() + 2 * margin)), int(std::ceil(metrics.height() + 2 * margin)));
}

void VelmorandineWordmark::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts the cycles. A word hidden midway therefore stays unlit when shown
    // again, until the knobs ask for a replay.
    if (!m_appeared) {
        m_appeared = true;
        startGlyphCycles();
    }
}

void VelmorandineWordmark::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    finishGlyphCycles();
}

void VelmorandineWordmark::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // The key holds the size but not the font itself, so a new font would otherwise go on
        // showing the old letters.
        m_bodyKey.clear();
        update();
    }
}

void VelmorandineWordmark::startGlyphCycles()
{
    if (!m_look.animates || ReducedMotion::shared().isOn() || m_look.chars.isEmpty())
        return;
    const qreal stagger = m_knobs.cycleStagger(), step = m_knobs.cycleStep();
    QPointer<VelmorandineWordmark> self(this);
    for (int k = 0; k < int(m_look.chars.size()); ++k) {
        // Times are in seconds. With an entrance of 1.0, a stagger of 0.1 and a step of 0.2, the
        // letter at index 2 enters its three phases at 1.2, 1.4 and 1.6 and begins to fade out at
        // 1.8.
        const qreal base = m_knobs.entranceDuration() + k * stagger;
        for (int m = 0; m < 3; ++m)
            m_cycleSteps.push_back(m_scheduler.schedule(base + m * step, [self, k, m] {
                if (self)
                    self->setPhase(k, m + 1, false);
            }));
        m_cycleSteps.push_back(m_scheduler.schedule(base + 3 * step, [self, k] {
            if (self)
                self->setPhase(k, 0, true);
        }));
    }
}

// Pending steps are cancelled first, or one of them could light a letter again afterwards.
// Stopping an animation leaves its value where it was, so the opacity is set to 0 by hand.
void VelmorandineWordmark::finishGlyphCycles()
{
    for (const auto& step : m_cycleSteps) {
        if (step)
            step->cancel();
    }
    m_cycleSteps.clear();
    for (size_t k = 0; k < m_glyphs.size(); ++k) {
        Glyph& glyph = m_glyphs[k];
        if (glyph.animation)
            glyph.animation->stop();
        glyph.opacity = 0;
        m_phases[k] = 0;
    }
    update();
}

void VelmorandineWordmark::setPhase(int index, int phase, bool settle)
{
    if (index < 0 || index >= int(m_phases.size()))
        return;
    m_phases[size_t(index)] = phase;
    Glyph& glyph = m_glyphs[size_t(index)];
    const auto colours = m_knobs.auroraPalette(colorSchemeOf(palette()) == ColorScheme::light);
    // Phases 1 to 3 take palette colours 0 to 2. Phase 0 is clamped to colour 0 as well, so a
    // letter fades out towards the colour it was given at construction.
    const QColor targetColor = colours[size_t(std::clamp(phase - 1, 0, 2))];
    const qreal targetOpacity = phase > 0 ? 1 : 0;
    if (!glyph.animation) {
        glyph.animation = new QVariantAnimation(this);
        glyph.animation->setStartValue(0.0);
        glyph.animation->setEndValue(1.0);
    }
    QVariantAnimation* animation = glyph.animation;
    animation->stop();
    // The animation is reused, and the previous phase's handler still holds its own start and end
    // values. Left connected, it would write to the same glyph on every tick.
    animation->disconnect(this);
    const QColor fromColor = glyph.color;
    const qreal fromOpacity = glyph.opacity;
    // A phase lasts 0.95 of a step, so it ends just before the next one is due: a step of 0.2 s
    // gives 190 ms. The final fade has its own duration and easing.
    animation->setDuration(int(std::lround((settle ? m_knobs.cycleSettle() : 0.95 * m_knobs.cycleStep()) * 1000)));
    animation->setEasingCurve(settle ? TimingCurves::revealEaseOut() : QEasingCurve(QEasingCurve::Linear));
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, index, fromColor, fromOpacity, targetColor, targetOpacity](const QVariant& value) {
                const qreal t = value.toReal();
                Glyph& g = m_glyphs[size_t(index)];
                auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
                g.color = QColor::fromRgbF(float(mix(fromColor.redF(), targetColor.redF())),
                                           float(mix(fromColor.greenF(), targetColor.greenF())),
                                           float(mix(fromColor.blueF(), targetColor.blueF())));
                g.opacity = mix(fromOpacity, targetOpacity);
                update();
            });
    animation->start();
}

QImage VelmorandineWordmark::bodyLayer(qreal dpr)
{
    const qreal size = fontSize();
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // Size, pixel ratio, scheme and widget dimensions all change the pixels, so they belong to the
    // key. Whatever else affects the body must clear the key when it changes.
    const QString key =
        QStringLiteral("%1|%2|%3|%4|%5x%6").arg(m_look.chars).arg(size).arg(dpr).arg(dark).arg(width()).arg(height());
    if (key == m_bodyKey && !m_body.isNull())
        return m_body;

    const QFont font = markFont(size);
    const QFontMetricsF metrics(font);
    const auto widths = advances(m_look.chars, font);
    const auto gapList = gaps(int(widths.size()), size, m_knobs.markKern(), m_knobs.markSeamKern(), m_look.seamIndex);
    const qreal total = totalWidth();
    const qreal left = (width() - total) / 2;
    // Centres the font's line box in the widget, then goes down by the ascent to the baseline.
    // paintEvent() repeats this formula for the lit letters.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    QPainterPath word;
    qreal x = left;
    for (int i = 0; i < int(widths.size()); ++i) {
        word.addText(QPointF(x, baseline), font, QString(m_look.chars[i]));
        x += widths[size_t(i)] + gapList[size_t(i)];
    }

    QImage layer((QSizeF(this->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    // The copy takes over size and pixel ratio, which paintInnerShadow() needs in order to line up
    // mask and layer.
    QImage mask = layer;
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(word, Qt::black);
    }
    {
        // One gradient across the word, left to right and slightly down: each
        // letter shows its own slice of it.
        const QColor target = dark ? m_knobs.markBodyColor() : QColor(Qt::black);
        const qreal amount = m_knobs.markBodyOpacity();
        const qreal top = baseline - metrics.ascent(), lineHeight = metrics.height();
        // Over a line height of 100 the gradient runs from 35 to 65 points below the top, from the
        // word's left end to its right.
        QLinearGradient gradient(QPointF(left, top + 0.35 * lineHeight),
                                 QPointF(left + total, top + 0.65 * lineHeight));
        const QColor first = bodyColor(QColor::fromRgbF(0.118f, 0.122f, 0.145f), target, amount);
        gradient.setColorAt(0, first);
        gradient.setColorAt(0.38, first);
        gradient.setColorAt(1, bodyColor(QColor::fromRgbF(0.271f, 0.286f, 0.361f), target, amount));
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(word, gradient);
    }
    // Scales the knobs' distances with the letters: at half the reference size k is 0.5, and an
    // offset of 2 becomes 1.
    const qreal k = size / kReferenceSize;
    paintInnerShadow(layer, mask, QPointF(m_knobs.markBevelX() * k, m_knobs.markBevelY() * k),
                     std::max(m_knobs.markBevelBlur() * k, 0.5),
                     withOpacity(m_knobs.markBevelColor(), m_knobs.markBevelOpacity()));
    paintInnerShadow(layer, mask, QPointF(m_knobs.markGlowX() * k, m_knobs.markGlowY() * k),
                     m_knobs.markGlowRadius() * k, withOpacity(m_knobs.markGlowColor(), m_knobs.markGlowOpacity()));
    m_body = layer;
    m_bodyKey = key;
    return m_body;
}

void VelmorandineWordmark::paintEvent(QPaintEvent*)
{
    if (m_look.chars.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // The image shares its pixels with the cached body until something is painted on it, then gets
    // its own. The lit letters therefore never end up in the cache.
    QImage word = bodyLayer(dpr);
    bool cycling = false;
    for (const Glyph& glyph : m_glyphs)
        cycling = cycling || glyph.opacity > 0;
    if (cycling) {
        // The lit letters: each its blurred shape (made once per letter and
        // size) in its colour, over the body.
        const qreal size = fontSize();
        const QFont font = markFont(size);
        const QFontMetricsF metrics(font);
        const auto widths = advances(m_look.chars, font);
        const auto gapList =
            gaps(int(widths.size()), size, m_knobs.markKern(), m_knobs.markSeamKern(), m_look.seamIndex);
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        const qreal softness = m_knobs.cycleSoftness();
        // Room for the blur to spread beyond the letter: a softness of 3 gives 8 points on each
        // side.
        const qreal pad = std::ceil(softness * 2 + 2);
        QPainter p(&word);
        qreal x = (width() - totalWidth()) / 2;
        for (int i = 0; i < int(widths.size()); ++i) {
            const Glyph& glyph = m_glyphs[size_t(i)];
            if (glyph.opacity > 0) {
                // The colour is left out because the mask is tinted afresh in each paint. Equal
                // letters in the word share one mask.
                const QString key = QStringLiteral("%1|%2|%3|%4").arg(m_look.chars[i]).arg(size).arg(dpr).arg(softness);
                QImage& mask = m_glyphMasks[key];
                if (mask.isNull()) {
                    const QSizeF box(widths[size_t(i)] + 2 * pad, metrics.height() + 2 * pad);
                    QImage shape((box * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
                    shape.setDevicePixelRatio(dpr);
                    shape.fill(Qt::transparent);
                    QPainterPath letter;
                    letter.addText(QPointF(pad, pad + metrics.ascent()), font, QString(m_look.chars[i]));
                    QPainter m(&shape);
                    m.setRenderHint(QPainter::Antialiasing);
                    m.fillPath(letter, Qt::black);
                    // The painter must be finished before the blur reads the image.
                    m.end();
                    mask = boxBlurred(shape, softness * dpr);
                }
                QImage tinted = mask;
                {
                    QPainter t(&tinted);
                    // SourceIn keeps the mask's alpha and replaces its black with the glyph's
                    // colour.
                    t.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    t.fillRect(QRectF(QPointF(0, 0), QSizeF(tinted.size()) / dpr), glyph.color);
                }
                p.setOpacity(glyph.opacity);
                // Inside the mask the letter starts at pad and its baseline lies at pad plus
                // ascent; taking both off puts it exactly over the same letter of the body.
                p.drawImage(QPointF(x - pad, baseline - metrics.ascent() - pad), tinted);
            }
            // Unlit letters must move x on too, or the following ones would be drawn too far left.
            x += widths[size_t(i)] + gapList[size_t(i)];
        }
    }
    QPainter painter(this);
    // Adding the light to what is already painted brightens a dark background. The word is
    // composed beforehand, so body and lit letters are added once, as one image.
    if (m_look.blends && colorSchemeOf(palette()) == ColorScheme::dark)
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.drawImage(QPointF(0, 0), word);
}

} // namespace velm
