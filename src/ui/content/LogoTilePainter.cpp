/*
 * Renders square logo tiles into images and draws them from a cache shared by the whole process.
 * Each `paint` overload fits a square into the offered rectangle, builds a text key from the
 * tile's values, size and scale, and calls a render function only when no image waits under that
 * key. The render functions layer background, glyph and, where the tile has one, the lock.
 * Anything new that changes a picture must also enter its key, or an old image is drawn.
 */
#include "ui/content/LogoTilePainter.h"

#include "ui/content/ProviderLogoTable.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"
#include "util/HexColor.h"

#include <QCache>
#include <QConicalGradient>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <functional>
#include <memory>

namespace velm::LogoTilePainter {

namespace {

// Shared by all three kinds of tile and not locked, so painting has to stay on one thread.
QCache<QString, QImage>& tileCache()
{
    // Cost in kilobytes: a few hundred tiles at 2x.
    static QCache<QString, QImage> cache(16 * 1024);
    return cache;
}

// The fill is needed because a new QImage holds undefined pixels. With `scale` 1 a painter on the
// layer counts in pixels, otherwise in points.
QImage newLayer(int pixels, qreal scale)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

/// Draws the tile kept under `key` over `square`, rendering it first when missing.
void drawCached(QPainter& painter, const QRectF& square, const QString& key, const std::function<QImage()>& render)
{
    QImage* cached = tileCache().object(key);
    if (!cached) {
        auto* made = new QImage(render());
        // The cache takes ownership of the image. Its cost is in whole kilobytes, 5 for 38x38
        // pixels (5776 bytes), and at least 1, since a cost of 0 would not count towards the
        // limit.
        tileCache().insert(key, made, std::max<qsizetype>(1, made->sizeInBytes() / 1024));
        cached = made;
    }
    painter.drawImage(square, *cached);
}

// Each resource is read and parsed once. A failure is stored as null, so it is not tried again and
// the caller falls back to a drawn mark. The table keeps ownership of the renderer.
QSvgRenderer* svgRenderer(const QString& resource)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> loaded;
    if (auto found = loaded.constFind(resource); found != loaded.constEnd())
        return found->get();
    std::shared_ptr<QSvgRenderer> svg;
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        svg = std::make_shared<QSvgRenderer>(file.readAll());
        if (!svg->isValid())
            svg.reset();
    }
    loaded.insert(resource, svg);
    return svg.get();
}

/// The glyph of an asset in `color`, filling a square of `side` points.
QImage glyphImage(const QString& imageName, qreal side, const QColor& tint, ColorScheme scheme, qreal scale)
{
    const ProviderLogoTable::Glyph glyph = ProviderLogoTable::glyph(imageName);
    // A glyph with a colour of its own ignores the tint, including the black one of a locked tile.
    const QColor color = glyph.ownColor ? glyph.ownColor->resolved(scheme) : tint;
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    // Ratio 1 while drawing, because all the sums below are in pixels; the real ratio is set once
    // the painter has ended.
    QImage image = newLayer(pixels, 1);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QSvgRenderer* svg = glyph.resource.isEmpty() ? nullptr : svgRenderer(glyph.resource);
    if (svg) {
        // The set draws 24-unit squares edge to edge: aspect fit.
        QSizeF size = svg->defaultSize();
        // Guards the division below against a drawing without a size.
        if (size.isEmpty())
            size = QSizeF(1, 1);
        // A 24x12 drawing in 48 pixels gets the factor 2, the smaller of 2 and 4, and is drawn
        // 48x24, 12 pixels down.
        const qreal fit = std::min(pixels / size.width(), pixels / size.height());
        const QSizeF drawn = size * fit;
        svg->render(&p,
                    QRectF((pixels - drawn.width()) / 2, (pixels - drawn.height()) / 2, drawn.width(), drawn.height()));
        // SourceIn keeps the coverage of what was drawn and replaces its colour, so whatever
        // colours the SVG contains, the glyph comes out in the one chosen.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    } else {
        // No mark of its own in the set: a drawn mark, never a lettered tile.
        const qreal inset = pixels * 0.1;
        SymbolIcons::paint(p, QRectF(inset, inset, pixels - 2 * inset, pixels - 2 * inset), QStringLiteral("sparkles"),
                           color);
    }
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QImage rainbow(int pixels, qreal scale)
{
    QImage image = newLayer(pixels, 1);
    {
        // The inner scope ends the painter before the image is blurred and replaced.
        QPainter p(&image);
        // Qt's conical gradient turns counter-clockwise from three o'clock,
        // the rainbow clockwise: each stop sits at 1 - its position.
        QConicalGradient gradient(QPointF(pixels / 2.0, pixels / 2.0), 0);
        // The first and last stops share a colour, so no seam shows at three o'clock.
        gradient.setColorAt(0, colorFromHex(u"#FF0037"));
        gradient.setColorAt(1 - 0.75, colorFromHex(u"#FBD621"));
        gradient.setColorAt(1 - 0.51, colorFromHex(u"#FF7295"));
        gradient.setColorAt(1 - 0.22, colorFromHex(u"#915EFF"));
        gradient.setColorAt(1, colorFromHex(u"#FF0037"));
        p.fillRect(image.rect(), gradient);
    }
    // The radius is 3 points, turned into pixels because the blur works on a layer of ratio 1.
    image = gaussianBlurred(image, 3 * scale);
    image.setDevicePixelRatio(scale);
    return image;
}

// `rounded` is false when the caller has already clipped to the tile's shape, so that a plain
// rectangle is enough. The shade stays one point inside the edge.
void paintLock(QPainter& p, const QRectF& square, qreal cornerRadius, bool rounded)
{
    const QRectF inset = square.adjusted(1, 1, -1, -1);
    if (rounded)
        p.fillPath(continuousRoundedRect(inset, cornerRadius), QColor::fromRgbF(0, 0, 0, 0.3f));
    else
        p.fillRect(inset, QColor::fromRgbF(0, 0, 0, 0.3f));
    const qreal lockSide = 0.36 * square.width();
    const QRectF lockRect(square.center().x() - lockSide / 2, square.center().y() - lockSide / 2, lockSide, lockSide);
    // Plus adds the white to what lies below, so the lock lightens the shaded tile instead of
    // covering it. The mode is put back for whatever the caller draws next.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    SymbolIcons::paint(p, lockRect, QStringLiteral("lock.fill"), QColor::fromRgbF(1, 1, 1, 0.75f));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QImage renderProviderTile(const ProviderTile& tile, ColorScheme scheme, qreal side, qreal scale)
{
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image = newLayer(pixels, scale);
    const ProviderLogoStyle style = ProviderLogoTable::style(tile.provider);
    const QRectF square(0, 0, side, side);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPainterPath shape = continuousRoundedRect(square, tile.cornerRadius);

    // Background.
    p.save();
    // The clip holds for the background alone: save and restore lift it again, so a glyph larger
    // than the tile is not cut at the rounded corners.
    p.setClipPath(shape);
    // Whisper is tested first and wins over a custom provider's rainbow; the glyph below still
    // follows `isCustom`.
    if (tile.isWhisperModel) {
        // This looks at the stored preference and not at `scheme`: any preference other than dark
        // gets the lighter pair, even when the palette is dark.
        const bool darkPreference = tile.appTheme == AppTheme::dark;
        QLinearGradient gradient(square.topLeft(), square.bottomLeft());
        gradient.setColorAt(0, colorFromHex(darkPreference ? u"#303030" : u"#666666"));
        gradient.setColorAt(1, colorFromHex(darkPreference ? u"#222222" : u"#494949"));
        p.fillRect(square, gradient);
    } else if (style.isCustom) {
        p.drawImage(square, rainbow(pixels, scale));
    } else {
        p.fillRect(square, style.brandColor.resolved(scheme));
    }
    p.restore();

    // Glyph.
    const qreal glyphSide = std::max<qreal>(0, tile.scale) * side;
    // A scale of zero or less leaves the tile without a glyph.
    if (glyphSide > 0) {
        const QColor tint = tile.isLocked ? QColor(Qt::black) : style.glyphColor.resolved(scheme);
        QImage glyph;
        if (style.isCustom) {
            glyph = SymbolIcons::image(QStringLiteral("compass.drawing"), glyphSide, tint, scale);
        } else {
            glyph = glyphImage(style.imageName, glyphSide, tint, scheme, scale);
        }
        if (tile.isLocked && !glyph.isNull()) {
            // Blurred by one point, so that the locked glyph is only a soft shape behind the lock.
            glyph = gaussianBlurred(glyph, 1 * scale);
            glyph.setDevicePixelRatio(scale);
        }
        // On a 20 point tile, scale 0.6 gives a glyph of 12 points placed 4 points in from each
        // side.
        const QRectF target((side - glyphSide) / 2, (side - glyphSide) / 2, glyphSide, glyphSide);
        p.drawImage(target, glyph);
    }

    if (tile.isLocked)
        paintLock(p, square, tile.cornerRadius, true);
    return image;
}

// Like a provider tile without the locked, Whisper and custom variants; the colours follow from
// the image name and the scheme alone.
QImage renderBrandTile(const BrandTile& tile, ColorScheme scheme, qreal side, qreal scale)
{
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image = newLayer(pixels, scale);
    const ProviderLogoStyle style = ProviderLogoTable::brandStyle(tile.imageName);
    const QRectF square(0, 0, side, side);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.fillPath(continuousRoundedRect(square, tile.cornerRadius), style.brandColor.resolved(scheme));
    const qreal glyphSide = std::max<qreal>(0, tile.scale) * side;
    if (glyphSide > 0) {
        const QImage glyph = glyphImage(style.imageName, glyphSide, style.glyphColor.resolved(scheme), scheme, scale);
        p.drawImage(QRectF((side - glyphSide) / 2, (side - glyphSide) / 2, glyphSide, glyphSide), glyph);
    }
    return image;
}

void paintK4Mark(QPainter& p, const QRectF& frame)
{
    // Our own mark: a K and a 4 of even strokes, filling the mark's frame.
    const qreal w = frame.width(), h = frame.height();
    // Positions are fractions of the frame and stroke widths fractions of its height, so the mark
    // keeps its proportions at every size.
    auto at = [&](qreal x, qreal y) { return QPointF(frame.left() + x * w, frame.top() + y * h); };
    QPen pen(Qt::white, 0.15 * h, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.save();
    // Trims the slanted stroke ends level with the frame. This clip replaces the caller's, which
    // the restore at the end brings back.
    p.setClipRect(frame);
    p.drawLine(at(0.07, 0), at(0.07, 1));
    p.drawLine(at(0.12, 0.58), at(0.48, 0));
    p.drawLine(at(0.24, 0.42), at(0.5, 1));
    p.drawLine(at(0.88, 0), at(0.88, 1));
    p.setPen(QPen(Qt::white, 0.13 * h, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    QPainterPath four;
    four.moveTo(at(0.88, 0.02));
    four.lineTo(at(0.6, 0.66));
    four.lineTo(at(1.0, 0.66));
    p.drawPath(four);
    p.restore();
}

QImage renderK4Tile(const K4Tile& tile, qreal side, qreal scale)
{
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image = newLayer(pixels, scale);
    const QRectF square(0, 0, side, side);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // This clip stays set for the whole tile, which is why `paintLock` is called below with
    // `rounded` false.
    p.setClipPath(continuousRoundedRect(square, tile.cornerRadius));
    p.fillRect(square, colorFromHex(u"#1E1F22"));
    const QRectF frame(0.17556 * side, 0.19576 * side, 0.64484 * side, 0.59623 * side);
    if (tile.isLocked) {
        // The mark gets a layer of its own, because the blur must soften the mark and not the
        // background under it.
        QImage mark = newLayer(pixels, scale);
        {
            QPainter m(&mark);
            m.setRenderHint(QPainter::Antialiasing);
            paintK4Mark(m, frame);
        }
        mark = gaussianBlurred(mark, 1 * scale);
        mark.setDevicePixelRatio(scale);
        p.drawImage(square, mark);
        paintLock(p, square, tile.cornerRadius, false);
    } else {
        paintK4Mark(p, frame);
    }
    return image;
}

QString number(qreal value)
{
    // Six significant digits: 19 gives "19" and 0.6 gives "0.6". Values that differ only beyond
    // that share a tile.
    return QString::number(value, 'g', 6);
}

} // namespace

QRectF tileSquare(const QRectF& offered)
{
    // An offered 30x20 gives a square of 20, 5 points in from the left. A negative width or height
    // gives side 0, on which the `paint` functions return without drawing.
    const qreal side = std::max<qreal>(0, std::min(offered.width(), offered.height()));
    return QRectF(offered.center().x() - side / 2, offered.center().y() - side / 2, side, side);
}

void paint(QPainter& painter, const QRectF& offered, const ProviderTile& tile, ColorScheme scheme)
{
    const QRectF square = tileSquare(offered);
    if (square.width() <= 0)
        return;
    const qreal scale = paintTargetScale(painter);
    // The star in the key keeps a custom provider apart from another one with the same image name.
    // For tiles other than Whisper the theme is entered as -1, so a change of preference does not
    // render them again.
    const ProviderLogoStyle style = ProviderLogoTable::style(tile.provider);
    // The key holds everything the picture depends on; the theme only
    // matters to the Whisper variant, the appearance only where the row
    // has a pair or an own-coloured glyph.
    const QString key =
        QStringLiteral("p|%1|%2|%3|%4|%5|%6|%7|%8|%9")
            .arg(style.imageName + (style.isCustom ? QStringLiteral("*") : QString()),
                 style.brandColor.resolved(scheme).name(QColor::HexArgb) +
                     style.glyphColor.resolved(scheme).name(QColor::HexArgb),
                 number(tile.cornerRadius), QString::number(tile.isLocked), QString::number(tile.isWhisperModel),
                 QString::number(tile.isWhisperModel ? int(tile.appTheme) : -1), number(tile.scale),
                 number(square.width()), number(scale)) +
        (scheme == ColorScheme::dark ? QStringLiteral("|d") : QStringLiteral("|l"));
    drawCached(painter, square, key, [&] { return renderProviderTile(tile, scheme, square.width(), scale); });
}

void paint(QPainter& painter, const QRectF& offered, const K4Tile& tile)
{
    const QRectF square = tileSquare(offered);
    if (square.width() <= 0)
        return;
    const qreal scale = paintTargetScale(painter);
    // No colour scheme here: the tile's colours are the same in light and dark.
    const QString key =
        QStringLiteral("k4|%1|%2|%3|%4")
            .arg(number(tile.cornerRadius), QString::number(tile.isLocked), number(square.width()), number(scale));
    drawCached(painter, square, key, [&] { return renderK4Tile(tile, square.width(), scale); });
}

void paint(QPainter& painter, const QRectF& offered, const BrandTile& tile, ColorScheme scheme)
{
    const QRectF square = tileSquare(offered);
    if (square.width() <= 0)
        return;
    const qreal scale = paintTargetScale(painter);
    // The image name stands in for the colours, as `brandStyle` is looked up by that name and the
    // scheme is in the key.
    const QString key = QStringLiteral("b|%1|%2|%3|%4|%5|%6")
                            .arg(tile.imageName, number(tile.cornerRadius), number(tile.scale), number(square.width()),
                                 number(scale), scheme == ColorScheme::dark ? QStringLiteral("d") : QStringLiteral("l"));
    drawCached(painter, square, key, [&] { return renderBrandTile(tile, scheme, square.width(), scale); });
}

QPainterPath progressWedge(const QRectF& rect, qreal progress)
{
    QPainterPath path;
    // A progress that is not finite counts as 0, and 0 or less gives an empty path; anything above
    // 1 is a full turn.
    const qreal p = std::isfinite(progress) ? std::clamp<qreal>(progress, 0, 1) : 0;
    if (p <= 0)
        return path;
    const QPointF c = rect.center();
    // Half the diagonal, so that the wedge reaches the corners: 14.14 for a 20x20 rectangle. The
    // path therefore extends past the sides, and a caller who wants it inside has to clip.
    const qreal r = std::hypot(rect.width(), rect.height()) / 2;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    path.moveTo(c);
    // Qt's angles run counter-clockwise from three o'clock: 12 o'clock is
    // 90 degrees, and a clockwise sweep is negative.
    path.arcTo(circle, 90, -360 * p);
    // At progress 0.25 the sweep is -90 degrees, from twelve to three o'clock, and closing adds
    // the straight edge back to the centre.
    path.closeSubpath();
    return path;
}

void clearCache()
{
    // Drops the finished tiles only; the parsed SVG renderers stay, so the next paint renders
    // without reading resources again.
    tileCache().clear();
}

} // namespace velm::LogoTilePainter
