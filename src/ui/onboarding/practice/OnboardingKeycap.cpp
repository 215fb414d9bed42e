/*
 * Paints one keycap as a stack of layers: two drop shadows and the face fill, then highlights, the
 * printed face, the border and the dark-mode lip. The functions keep no state of their own; what
 * varies comes in through the key rectangle, its content and a `KeycapLook`. `paint` runs the
 * whole stack under one scale and opacity, while `paintChrome` and `paintFace` run the same steps
 * apart so that `PcKeyboardLayer` can store their pictures. Symbols are listed in one place for
 * both preparing and drawing, so an image made by `prepareSymbols` is found again when the look,
 * size and pixel scale agree.
 */
#include "ui/onboarding/practice/OnboardingKeycap.h"

#include "ui/kit/SymbolIcons.h"
#include "ui/onboarding/kit/DropShadowCache.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velm::OnboardingKeycap {

namespace {

using Kind = OnboardingKeyContent::Kind;

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor black(qreal alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

QColor grey(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QFont faceFont(qreal size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // `setPixelSize` needs a size above zero, so a tiny or zero size becomes 1.
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha already there instead of replacing it: a legend at 0.85 drawn with 0.7
    // ends at 0.595.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void drawText(QPainter& p, const QRectF& area, int alignment, const QString& text, const QFont& font,
              const QColor& color)
{
    // The font and pen stay set on the painter afterwards; `paint` and `paintFace` undo them with
    // save and restore, but `paintOverlay` called directly does not.
    p.setFont(font);
    p.setPen(color);
    p.drawText(area, alignment | Qt::TextSingleLine, text);
}

/// A symbol of `size` points in a bottom corner of `key`, `side` from the
/// leading or trailing edge and `bottom` from the bottom.
KeycapSymbol cornerSymbol(const QRectF& key, const QString& name, qreal size, bool trailing, qreal side, qreal bottom,
                          const QColor& color)
{
    // For a 60 wide key starting at 0, size 15 and side 10, a trailing symbol starts at 60 - 10 -
    // 15 = 35 and a leading one at 10.
    const qreal x = trailing ? key.right() - side - size : key.left() + side;
    return {QRectF(x, key.bottom() - bottom - size, size, size), name, color};
}

/// The symbols of a face, in the order they are drawn.
QList<KeycapSymbol> symbolsOf(const QRectF& key, const OnboardingKeyContent& c, const QColor& legend)
{
    // `faceSymbols` and `drawFace` both read this list, so place, size and colour cannot drift
    // apart between preparing and drawing. A kind given a symbol here also needs a `drawSymbols`
    // call in its `drawFace` case.
    switch (c.kind) {
    case Kind::cornerSymbol: return {cornerSymbol(key, c.text, 15, c.trailing, 10, 10, legend)};
    case Kind::function:
        // A 13 point box whose centre sits 10 above the key's centre, leaving the lower part for
        // the F-number.
        return {
            {QRectF(key.center().x() - 6.5, key.center().y() - 10 - 6.5, 13, 13), c.text, withOpacity(legend, 0.8)}};
    case Kind::shiftKey: return {cornerSymbol(key, QStringLiteral("shift"), 15, c.trailing, 9, 10, legend)};
    case Kind::capsLock: return {cornerSymbol(key, QStringLiteral("capslock"), 15, false, 9, 10, legend)};
    default: return {};
    }
}

/// As the symbol set paints it: a square of the shorter side, centred.
void drawSymbols(QPainter& p, const QList<KeycapSymbol>& symbols, const KeycapSymbolImages* prepared)
{
    for (const KeycapSymbol& symbol : symbols) {
        if (!prepared) {
            SymbolIcons::paint(p, symbol.rect, symbol.name, symbol.color);
            continue;
        }
        // The scale is part of the lookup key, so the device's pixel ratio must equal the scale
        // given to `prepareSymbols`; otherwise no image is found.
        const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QImage glyph = prepared->value(symbolKey(symbol, scale));
        // A symbol with no prepared image is left out and not painted through `SymbolIcons`,
        // because a paint with prepared images may run off the main thread.
        if (glyph.isNull())
            continue;
        const qreal side = std::min(symbol.rect.width(), symbol.rect.height());
        const QPointF centre = symbol.rect.center();
        p.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), glyph);
    }
}

void drawHomeBump(QPainter& p, const QRectF& key, bool dark)
{
    const QRectF bump(key.center().x() - 6, key.bottom() - 10 - 2.5, 12, 2.5);
    QPainterPath capsule;
    capsule.addRoundedRect(bump, 1.25, 1.25);
    // Drawn from the back forward: a shadow one point lower, the shaded body over it, then a
    // half-point light line along the top edge.
    p.fillPath(capsule.translated(0, 1), black(dark ? 0.25 : 0.12));
    QLinearGradient fill(bump.topLeft(), bump.bottomLeft());
    fill.setColorAt(0, grey(dark ? 0.32 : 0.98));
    fill.setColorAt(1, grey(dark ? 0.22 : 0.86));
    p.fillPath(capsule, fill);
    QPainterPath highlight;
    highlight.addRoundedRect(QRectF(bump.left() + 1, bump.top(), bump.width() - 2, 0.5), 0.25, 0.25);
    p.fillPath(highlight, white(dark ? 0.18 : 0.8));
}

void drawFace(QPainter& p, const QRectF& key, const OnboardingKeyContent& c, const QColor& legend, bool dark,
              const KeycapSymbolImages* prepared)
{
    switch (c.kind) {
    case Kind::modifier: {
        QFont font = faceFont(13, QFont::Normal);
        const QRectF area = key.adjusted(4, 0, -4, -8);
        // Shrinks to fit, down to 0.6 of its size.
        const qreal natural = QFontMetricsF(font).horizontalAdvance(c.label);
        // With 52 points of room, a label 65 wide gets the factor 0.8 and 10 pixels; one 104 wide
        // would need 0.5, is held at 0.6 and gets 8, so it can still be too wide. The check for
        // zero matters on keys under 8 wide, where the area's width is negative and an empty label
        // would divide by zero.
        if (natural > area.width() && natural > 0)
            font.setPixelSize(std::max(1, qRound(13 * std::max(0.6, area.width() / natural))));
        drawText(p, area, Qt::AlignHCenter | Qt::AlignBottom, c.label, font, withOpacity(legend, 0.7));
        if (!c.glyph.isEmpty())
            drawText(p, key.adjusted(10, 9, -10, 0), (c.trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                     c.glyph, faceFont(16, QFont::Light), legend);
        break;
    }
    case Kind::center:
        drawText(p, key, Qt::AlignCenter, c.text, faceFont(c.size, QFont::Light), withOpacity(legend, 0.8));
        break;
    case Kind::cornerSymbol: drawSymbols(p, symbolsOf(key, c, legend), prepared); break;
    case Kind::bottomLeading:
        drawText(p, key.adjusted(9, 0, 0, -8), Qt::AlignLeft | Qt::AlignBottom, c.text, faceFont(13, QFont::Normal),
                 withOpacity(legend, 0.7));
        break;
    case Kind::function: {
        const QColor color = withOpacity(legend, 0.8);
        drawSymbols(p, symbolsOf(key, c, legend), prepared);
        drawText(p, key.adjusted(0, 0, 0, -10), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("F%1").arg(c.number),
                 faceFont(8, QFont::Normal), color);
        break;
    }
    case Kind::dual: {
        const QFont upper = faceFont(shiftedCharacterSize(c), QFont::Light);
        const QFont lower = faceFont(19, QFont::Light);
        const qreal upperHeight = QFontMetricsF(upper).height();
        const qreal lowerHeight = QFontMetricsF(lower).height();
        const qreal top = key.center().y() - (upperHeight + 8 + lowerHeight) / 2;
        const QColor color = withOpacity(legend, 0.8);
        drawText(p, QRectF(key.left(), top, key.width(), upperHeight), Qt::AlignCenter, c.text, upper, color);
        drawText(p, QRectF(key.left(), top + upperHeight + 8, key.width(), lowerHeight), Qt::AlignCenter, c.second,
                 lower, color);
        break;
    }
    case Kind::homeLetter:
        drawText(p, key, Qt::AlignCenter, c.text, faceFont(19, QFont::Light), withOpacity(legend, 0.8));
        drawHomeBump(p, key, dark);
        break;
    case Kind::shiftKey: drawSymbols(p, symbolsOf(key, c, legend), prepared); break;
    case Kind::capsLock: {
        QPainterPath dot;
        dot.addEllipse(QRectF(key.left() + 9, key.top() + 10, 4, 4));
        p.fillPath(dot, withOpacity(legend, 0.7));
        drawSymbols(p, symbolsOf(key, c, legend), prepared);
        break;
    }
    case Kind::fnKey:
        drawText(p, key.adjusted(0, 0, -9, -8), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("fn"),
                 faceFont(12, QFont::Normal), legend);
        break;
    case Kind::touchId: // a plain key here: this desktop has no such sensor
    case Kind::blank: break;
    }
}

/// The key shape's inner border (a line of `width` drawn inside the edge).
void strokeInside(QPainter& p, const QRectF& key, qreal radius, qreal width, const QBrush& brush)
{
    // A pen of width 0 draws a one-pixel line in Qt, so no border at all needs this early return.
    if (width <= 0)
        return;
    QPainterPath path;
    // A stroke is centred on its path, so the path moves in by half the width to keep the line
    // within the edge. The radius shrinks by the same amount to stay concentric, and stops at 0.
    const qreal half = width / 2;
    path.addRoundedRect(key.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                        std::max(0.0, radius - half));
    p.strokePath(path, QPen(brush, width));
}

} // namespace

QColor faceFill(bool dark, bool hero)
{
    // The light fill is translucent and ignores `hero`, so the shadows beneath show through it;
    // both dark fills are opaque.
    if (!dark)
        return white(0.55);
    return hero ? QColor::fromRgbF(0.125f, 0.137f, 0.145f) : QColor::fromRgbF(0.165f, 0.18f, 0.188f);
}

QColor legendColor(bool dark, bool held)
{
    const qreal alpha = held ? 0.95 : 0.85;
    return dark ? white(alpha) : black(alpha);
}

QColor borderColor(bool dark, bool hero, bool held)
{
    // Dark borders depend on `held` alone; in light mode `held` counts only for hero keys, and
    // other keys stay at 0.1.
    if (dark)
        return black(held ? 0.4 : 0.28);
    if (hero)
        return black(held ? 0.22 : 0.16);
    return black(0.1);
}

qreal opacity(const KeycapLook& look)
{
    return look.isHero || look.emphasized ? 1.0 : look.sceneryOpacity;
}

qreal scale(const KeycapLook& look)
{
    // The order decides: reduced motion beats everything, and a key held under the pointer shrinks
    // instead of growing. `hovered` and `selectable` matter only as this pair, which is why
    // `chromeKey` stores them as one bit; using either alone would need a change there.
    if (look.reduceMotion)
        return 1;
    if (look.held)
        return 0.97;
    if (look.hovered && look.selectable)
        return 1.02;
    return 1;
}

qreal shiftedCharacterSize(const OnboardingKeyContent& content)
{
    // The "!" over "1" gets 13, the "{" over "[" gets 18. An empty second character must be ruled
    // out before `at(0)` is read.
    return !content.second.isEmpty() && content.second.at(0).isNumber() ? 13 : 18;
}

QList<KeycapSymbol> faceSymbols(const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look)
{
    // The legend colour must be the one `paintOverlay` and `paintFace` use, since it is part of
    // the image's key: a held key needs other images than a released one.
    return symbolsOf(key, keySpec.content, legendColor(look.dark, look.held));
}

QString symbolKey(const KeycapSymbol& symbol, qreal scale)
{
    // Position is left out, so the same symbol in one colour and size shares an image wherever it
    // sits on a key.
    const qreal side = std::min(symbol.rect.width(), symbol.rect.height());
    return QStringLiteral("%1|%2|%3|%4")
        .arg(symbol.name)
        .arg(side)
        .arg(quint64(symbol.color.rgba64()), 0, 16)
        .arg(scale);
}

void prepareSymbols(const QList<KeycapSymbol>& symbols, qreal scale, KeycapSymbolImages& images)
{
    for (const KeycapSymbol& symbol : symbols) {
        const QString key = symbolKey(symbol, scale);
        // Symbols that repeat, such as on two shift keys, are rendered once, and images already in
        // the hash are kept.
        if (!images.contains(key))
            images.insert(key, SymbolIcons::image(symbol.name, std::min(symbol.rect.width(), symbol.rect.height()),
                                                  symbol.color, scale));
    }
}

void addShape(QPainterPath& path, const QRectF& key)
{
    path.addRoundedRect(key, PcKeyboardLayout::kCornerRadius, PcKeyboardLayout::kCornerRadius);
}

void paintUnderlay(QPainter& p, const QRectF& key, const KeycapLook& look)
{
    // The wide shadow goes down first, then the tight one, then the fill over both.
    // `chromeMargins` repeats the wide shadow's blur and offset, so change them together or stored
    // key pictures will cut the shadow off.
    const qreal radius = PcKeyboardLayout::kCornerRadius;
    DropShadowCache::paint(p, key, radius, look.dark ? 7 : 4, QPointF(0, look.dark ? 3 : 4),
                           black(look.dark ? 0.18 : 0.025));
    DropShadowCache::paint(p, key, radius, look.dark ? 2 : 1, QPointF(0, look.dark ? 1 : 1.5),
                           black(look.dark ? 0.1 : 0.012));
    QPainterPath shape;
    addShape(shape, key);
    p.fillPath(shape, faceFill(look.dark, look.isHero));
}

namespace {

void paintHighlights(QPainter& p, const QRectF& key, const KeycapLook& look)
{
    const qreal radius = PcKeyboardLayout::kCornerRadius;
    // One point in from the edge, which leaves the outermost point to a border of the default
    // width.
    const QRectF inset = key.adjusted(1, 1, -1, -1);
    const QColor highlight = white(look.dark ? 0.28 : 0.85);
    // Upper highlight all round, and a brighter sheen fading out by the middle.
    strokeInside(p, inset, radius - 1, look.dark ? 0.35 : 0.6, withOpacity(highlight, 0.6));
    QLinearGradient sheen(inset.topLeft(), QPointF(inset.left(), inset.center().y()));
    sheen.setColorAt(0, highlight);
    sheen.setColorAt(1, Qt::transparent);
    strokeInside(p, inset, radius - 1, look.dark ? 0.5 : 1, sheen);
}

void paintBorder(QPainter& p, const QRectF& key, const KeycapLook& look)
{
    const qreal radius = PcKeyboardLayout::kCornerRadius;
    strokeInside(p, key, radius, look.borderWidth, borderColor(look.dark, look.isHero, look.held));
    if (look.showsBottomLip && look.dark) {
        // Clear down to the key's middle, then darkening to half black at the bottom edge. Its
        // width is fixed at 1, whatever `borderWidth` is.
        QLinearGradient lip(QPointF(key.left(), key.center().y()), key.bottomLeft());
        lip.setColorAt(0, Qt::transparent);
        lip.setColorAt(1, black(0.5));
        strokeInside(p, key, radius, 1, lip);
    }
}

/// Opacity and scale about the key's centre, as `paint` applies them.
void applyLook(QPainter& p, const QRectF& key, const KeycapLook& look)
{
    // Multiplies the painter's current opacity so a fade set by the caller still counts. Opacity
    // and transform are left changed, so callers save before and restore after.
    p.setOpacity(p.opacity() * opacity(look));
    const qreal s = scale(look);
    if (s != 1) {
        // Moving the centre to the origin and back keeps it fixed: at 0.97 a 100 wide key draws in
        // 1.5 on each side.
        p.translate(key.center());
        p.scale(s, s);
        p.translate(-key.center());
    }
}

} // namespace

void paintOverlay(QPainter& p, const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look,
                  const KeycapSymbolImages* symbols)
{
    // Saves nothing and applies no scale or opacity: the caller must have set both, as `paint`
    // does through `applyLook`.
    paintHighlights(p, key, look);
    drawFace(p, key, keySpec.content, legendColor(look.dark, look.held), look.dark, symbols);
    paintBorder(p, key, look);
}

QMarginsF chromeMargins(const KeycapLook& look)
{
    // The larger of the two shadows (see paintUnderlay), its blur padding,
    // and room for the hover's growth.
    const qreal pad = std::ceil((look.dark ? 7 : 4) * 2 + 1) + 2;
    const qreal down = look.dark ? 3 : 4;
    // Left, top, right, bottom. Dark: 7 * 2 + 1 + 2 = 17 at the sides, 14 above and 20 below, as
    // the shadow falls 3 down; light: 11, 7 and 15.
    return {pad, std::max(2.0, pad - down), pad, pad + down};
}

// Takes no key content, so the picture depends only on the rectangle and look. A new `KeycapLook`
// field that changes this drawing must also enter `chromeKey`, or keys would share a wrong
// picture.
void paintChrome(QPainter& p, const QRectF& key, const KeycapLook& look)
{
    p.save();
    applyLook(p, key, look);
    paintUnderlay(p, key, look);
    paintHighlights(p, key, look);
    paintBorder(p, key, look);
    p.restore();
}

void paintFace(QPainter& p, const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look,
               const KeycapSymbolImages* symbols)
{
    p.save();
    // The same transform as in `paintChrome`, so the face lands in register with a chrome drawn
    // separately.
    applyLook(p, key, look);
    drawFace(p, key, keySpec.content, legendColor(look.dark, look.held), look.dark, symbols);
    p.restore();
}

void paint(QPainter& p, const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look,
           const KeycapSymbolImages* symbols)
{
    p.save();
    // Applied once around both halves, so shadows, fill, face and border scale together.
    applyLook(p, key, look);
    paintUnderlay(p, key, look);
    paintOverlay(p, key, keySpec, look, symbols);
    p.restore();
}

} // namespace velm::OnboardingKeycap
