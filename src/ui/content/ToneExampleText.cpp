/*
 * Draws a sentence word by word and animates the characters that a text change brought in. setText
 * diffs the new text against m_words, resets the progress values and queues playEnterAnimation,
 * whose two animations write m_charEnter and m_tintSettled and ask for repaints. paintEvent takes
 * the word frames from layoutFor and each character's state from characterLook; both read those
 * progress values, so a frame needs no other input from the animations. Settled characters are
 * drawn as text, while entering ones go through cached glyph images that are blurred, tinted and
 * scaled.
 */
#include "ui/content/ToneExampleText.h"

#include "ui/content/GlyphBlur.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/SpringAnimation.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kFontSize = 13;
// Also sets the transparent margin around the glyph images: sharpGlyph and paintEvent each derive
// the margin from it and must agree.
constexpr qreal kMaxBlur = 4;     ///< points, at e = 0
// With a change ratio of 1, a character at fraction 0 starts 7.5 points to the left of its place
// and one at fraction 1 starts 7.5 points to the right.
constexpr qreal kSlide = 15;      ///< points across the text, scaled by the change ratio
constexpr qreal kBlurStep = 0.25; ///< blurred glyphs are kept per quarter point
constexpr int kTintMilliseconds = 700;

struct Rgb {
    double r, g, b;
};

} // namespace

ToneExampleText::ToneExampleText(const QString& text, QWidget* parent)
    : WidgetBase(parent), m_text(text), m_words(toneexample::makeWords(text)),
      m_enterAnimation(new SpringAnimation(0.4, 1.0, this)), m_tintAnimation(new QVariantAnimation(this))
{
    // Taken once, here. The keys of m_advances and m_glyphs do not name the font, so changing
    // m_font later would mean emptying both caches.
    m_font = font();
    m_font.setPixelSize(int(kFontSize));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(m_enterAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Clamped so that opacity, blur and the width of new words stay in range whatever value
        // the spring sends.
        m_charEnter = std::clamp<qreal>(v.toReal(), 0, 1);
        update();
    });
    m_tintAnimation->setDuration(kTintMilliseconds);
    m_tintAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_tintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_tintSettled = v.toReal();
        update();
    });
}

void ToneExampleText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // Has to run while m_words still holds the old words, since they are what the new text is
    // compared with.
    toneexample::WordDiff diff = toneexample::diffWords(m_words, text);
    const quint64 generation = ++m_fadeGeneration;
    // The new words and the start of their entrance appear at once; the
    // entrance itself starts on a later turn, and only the latest change's.
    m_enterAnimation->stop();
    // Both animations are stopped before the progress values are zeroed below; a running one would
    // write over the zeros on its next step.
    m_tintAnimation->stop();
    m_words = std::move(diff.words);
    // The new characters' sharp glyphs are drawn now, so that the frames
    // of the entrance only blur them.
    const qreal scale = devicePixelRatioF();
    for (const Word& word : m_words) {
        for (const CharItem& item : word.chars) {
            if (item.isNew)
                sharpGlyph(item.text, scale);
        }
    }
    m_charEnter = 0;
    m_changeRatio = diff.changeRatio;
    m_tintSettled = 0;
    updateGeometry();
    update();
    QMetaObject::invokeMethod(
        this, [this, generation] { playEnterAnimation(generation); }, Qt::QueuedConnection);
}

void ToneExampleText::playEnterAnimation(quint64 generation)
{
    // Two changes in one turn queue two calls, with generations 1 and 2 for example. The first
    // finds m_fadeGeneration at 2 and does nothing, so the entrance starts once, for the last
    // text.
    if (generation != m_fadeGeneration)
        return;
    m_enterAnimation->setStartValue(0.0);
    m_enterAnimation->setEndValue(1.0);
    m_enterAnimation->startSpring();
    m_tintAnimation->setStartValue(0.0);
    m_tintAnimation->setEndValue(1.0);
    m_tintAnimation->start();
}

QColor ToneExampleText::tintColor(qreal fraction, ColorScheme scheme)
{
    static const Rgb dark[] = {{0.796, 0.627, 0.875}, {0.478, 0.322, 0.8}, {0.227, 0.271, 0.769}};
    static const Rgb light[] = {{0.157, 0.459, 0.875}, {0.512, 0.671, 0.936}};
    const Rgb* palette = scheme == ColorScheme::dark ? dark : light;
    const int n = scheme == ColorScheme::dark ? 3 : 2;
    const double x = (n - 1) * std::clamp<double>(std::isfinite(fraction) ? fraction : 0, 0, 1);
    // Capped so that i + 1 stays inside the palette: at fraction 1 in the dark scheme x is 2, i
    // stays 1 and t becomes 1, which is exactly the last colour.
    const int i = std::min(n - 2, int(x));
    const double t = x - i;
    const Rgb& a = palette[i];
    const Rgb& b = palette[i + 1];
    return QColor::fromRgbF(float(a.r + (b.r - a.r) * t), float(a.g + (b.g - a.g) * t), float(a.b + (b.b - a.b) * t));
}

QColor ToneExampleText::settledColor(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.55f) : QColor::fromRgbF(0, 0, 0, 0.5f);
}

ToneExampleText::CharacterLook ToneExampleText::characterLook(const CharItem& item, ColorScheme scheme) const
{
    CharacterLook look;
    look.enter = item.isNew ? m_charEnter : 1;
    const qreal e = look.enter;
    look.opacity = e;
    // Halfway in, at e = 0.5, the scale is 0.925, the blur 2 points, and half of the starting
    // slide is left.
    look.scale = 0.85 + 0.15 * e;
    look.blur = kMaxBlur * (1 - e);
    look.offsetX = (item.fraction - 0.5) * kSlide * m_changeRatio * (1 - e);
    const QColor settled = settledColor(scheme);
    // The tint runs on its own clock, so a character that has fully entered can still be on its
    // way to the text colour.
    if (item.isNew && m_tintSettled < 1) {
        const QColor tint = tintColor(item.fraction, scheme);
        const float t = float(m_tintSettled);
        // Alpha is blended too, from an opaque tint to the translucent text colour: in the dark
        // scheme it is 0.775 at t = 0.5.
        look.color = QColor::fromRgbF(
            tint.redF() + (settled.redF() - tint.redF()) * t, tint.greenF() + (settled.greenF() - tint.greenF()) * t,
            tint.blueF() + (settled.blueF() - tint.blueF()) * t, 1 + (settled.alphaF() - 1) * t);
    } else {
        look.color = settled;
    }
    return look;
}

qreal ToneExampleText::charAdvance(const QString& text) const
{
    if (auto found = m_advances.constFind(text); found != m_advances.constEnd())
        return *found;
    const qreal advance = QFontMetricsF(m_font).horizontalAdvance(text);
    m_advances.insert(text, advance);
    return advance;
}

qreal ToneExampleText::naturalWordWidth(const Word& word) const
{
    qreal width = 0;
    for (const CharItem& item : word.chars)
        width += charAdvance(item.text);
    return width;
}

qreal ToneExampleText::measureWordWidth(const QString& text) const
{
    // Measures the word as one run and rounds up, so it can differ from naturalWordWidth, which
    // adds up the advances of single characters.
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(text));
}

qreal ToneExampleText::spaceWidth() const
{
    return charAdvance(QStringLiteral(" "));
}

WordFlow::Layout ToneExampleText::layoutFor(std::optional<qreal> width) const
{
    const qreal lineHeight = QFontMetricsF(m_font).height();
    QList<WordFlow::Item> items;
    items.reserve(m_words.size());
    for (const Word& word : m_words) {
        // A new word takes up room in step with its entrance: one measured at 40 points is 10 wide
        // at m_charEnter = 0.25, and the words after it move along as it opens.
        const qreal w = word.isNew ? measureWordWidth(word.text()) * m_charEnter : naturalWordWidth(word);
        items.append(WordFlow::Item{QSizeF(w, lineHeight), word.breaksLineBefore});
    }
    // Items go in one per word and in order, which lets paintEvent look up the frame of word k at
    // index k.
    return WordFlow::layout(items, spaceWidth(), width);
}

QSize ToneExampleText::sizeHint() const
{
    const QSizeF size = layoutFor(std::nullopt).size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int ToneExampleText::heightForWidth(int width) const
{
    return int(std::ceil(layoutFor(qreal(width)).size.height()));
}

QImage ToneExampleText::sharpGlyph(const QString& text, qreal scale) const
{
    // The "s" stands where blurredGlyph puts a number, which keeps sharp and blurred images of one
    // character apart in the shared cache.
    const QString key = text + QLatin1String("|s|") + QString::number(scale);
    if (auto found = m_glyphs.constFind(key); found != m_glyphs.constEnd())
        return *found;
    const QFontMetricsF metrics(m_font);
    // In device pixels: 12 at scale 2, and 7.5 rounded up to 8 at scale 1.25. The margin gives the
    // blur room to spread without being cut off at the image's edge.
    const int pad = int(std::ceil(kMaxBlur * 1.5 * scale));
    const int w = int(std::ceil(charAdvance(text) * scale)) + 2 * pad;
    const int h = int(std::ceil(metrics.height() * scale)) + 2 * pad;
    QImage glyph(w, h, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.setFont(m_font);
        // The colour does not matter, because paintEvent keeps just the alpha of the glyph and
        // fills in its own colour.
        p.setPen(Qt::white);
        p.drawText(QPointF(pad / scale, pad / scale + metrics.ascent()), text);
    }
    m_glyphs.insert(key, glyph);
    return glyph;
}

QImage ToneExampleText::blurredGlyph(const QString& text, qreal blurPoints, qreal scale) const
{
    // Rounds to the nearest step so that frames can share images: 1.3 points becomes 1.25, and
    // anything under 0.125 becomes 0 and uses the sharp glyph.
    const qreal level = std::round(blurPoints / kBlurStep) * kBlurStep;
    if (level <= 0)
        return sharpGlyph(text, scale);
    const QString key = text + QLatin1Char('|') + QString::number(level) + QLatin1Char('|') + QString::number(scale);
    if (auto found = m_glyphs.constFind(key); found != m_glyphs.constEnd())
        return *found;
    // Emptied before the sharp glyph is fetched, so that glyph is back in the cache for the next
    // blur level.
    if (m_glyphs.size() > 4096)
        m_glyphs.clear();
    const QImage glyph = glyphBlurred(sharpGlyph(text, scale), level * scale);
    m_glyphs.insert(key, glyph);
    return glyph;
}

void ToneExampleText::paintEvent(QPaintEvent*)
{
    if (m_words.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.setFont(m_font);
    const ColorScheme scheme = colorSchemeOf(palette());
    const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QFontMetricsF metrics(m_font);
    const qreal lineHeight = metrics.height();
    const WordFlow::Layout flow = layoutFor(qreal(width()));
    QImage tinted;
    for (qsizetype k = 0; k < m_words.size(); ++k) {
        const Word& word = m_words[k];
        const QRectF frame = flow.frames[k];
        if (frame.width() <= 0)
            continue;
        // A new word opens from its centre; anything entering is clipped
        // at its word's edges.
        qreal x = frame.left() + (frame.width() - naturalWordWidth(word)) / 2;
        p.save();
        p.setClipRect(frame);
        for (const CharItem& item : word.chars) {
            const qreal advance = charAdvance(item.text);
            const CharacterLook look = characterLook(item, scheme);
            const qreal left = x + look.offsetX;
            // Moves on by the plain advance, without the slide and before the skip below, so an
            // entering or invisible character never shifts its neighbours.
            x += advance;
            if (look.opacity <= 0)
                continue;
            if (look.enter >= 1) {
                p.setPen(look.color);
                p.drawText(QPointF(left, frame.top() + metrics.ascent()), item.text);
                continue;
            }
            const QImage glyph = blurredGlyph(item.text, look.blur, scale);
            // The scratch image is kept between characters and reallocated when the glyph size
            // differs, so it has to be cleared each time or the previous glyph would show through.
            if (tinted.size() != glyph.size())
                tinted = QImage(glyph.size(), QImage::Format_ARGB32_Premultiplied);
            tinted.fill(Qt::transparent);
            {
                QPainter t(&tinted);
                t.drawImage(0, 0, glyph);
                // SourceIn keeps the glyph's alpha and replaces its colour, turning the white
                // glyph into a tinted one.
                t.setCompositionMode(QPainter::CompositionMode_SourceIn);
                t.fillRect(tinted.rect(), look.color);
            }
            // The margin in points, from the same rounding as in sharpGlyph; a different value
            // would make a character jump when it changes from image to text.
            const qreal pad = std::ceil(kMaxBlur * 1.5 * scale) / scale;
            const QRectF cell(left, frame.top(), advance, lineHeight);
            p.save();
            p.setOpacity(look.opacity);
            // Scales about the centre of the character's cell, so that it grows in place instead
            // of away from the widget's origin.
            p.translate(cell.center());
            p.scale(look.scale, look.scale);
            p.translate(-cell.center());
            p.drawImage(QRectF(cell.left() - pad, cell.top() - pad, glyph.width() / scale, glyph.height() / scale),
                        tinted);
            p.restore();
        }
        p.restore();
    }
}

} // namespace velm
