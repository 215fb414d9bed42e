#include "ui/onboarding/practice/PcKeyboardLayer.h"

#include "ui/onboarding/practice/KeycapPictureCache.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velm {

bool PcKeyboardLayer::drawsSameAs(const PcKeyboardLayer& other) const
{
    return size == other.size && devicePixelRatio == other.devicePixelRatio && origin == other.origin &&
           keys == other.keys;
}

namespace {

/// Below one pixel per point the layer is drawn at one, from the key
/// pictures the keyboards share, and shrunk: cheaper than drawing every key
/// small, and the shrink's averaging is its antialiasing.
qreal drawnRatio(qreal ratio)
{
    return ratio < 1 ? 1 : ratio;
}

} // namespace

void PcKeyboardLayer::prepareSymbols()
{
    for (const QList<Key>* list : {&keys, &covered})
        for (const Key& key : *list)
            OnboardingKeycap::prepareSymbols(OnboardingKeycap::faceSymbols(key.frame, key.keyShape, key.look),
                                             drawnRatio(devicePixelRatio), symbols);
}

namespace {

void append(QByteArray& key, qint64 value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void append(QByteArray& key, const QString& text)
{
    append(key, text.size());
    key.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

/// Which keys share one picture of their chrome: the same size, look and
/// place within a device pixel, at the same pixel ratio.
QByteArray chromeKey(const QRectF& frame, QPointF fraction, const KeycapLook& look, qreal ratio)
{
    QByteArray key;
    key.reserve(160);
    key.append('c');
    for (const qreal value :
         {frame.width(), frame.height(), fraction.x(), fraction.y(), look.sceneryOpacity, look.borderWidth, ratio})
        append(key, qRound64(value * 64));
    append(key, int(look.dark) | int(look.isHero) << 1 | int(look.emphasized) << 2 | int(look.held) << 3 |
                    int(look.hovered && look.selectable) << 4 | int(look.reduceMotion) << 5 |
                    int(look.showsBottomLip) << 6);
    return key;
}

/// Which keys share one picture of their printed face: the same chrome
/// and content, in the same font.
QByteArray faceKey(const QByteArray& chrome, const OnboardingKeyContent& c, const QByteArray& font)
{
    QByteArray key = chrome;
    key[0] = 'f';
    append(key, int(c.kind));
    append(key, qRound64(c.size * 64));
    append(key, c.number);
    append(key, int(c.trailing));
    for (const QString* text : {&c.text, &c.second, &c.glyph, &c.label})
        append(key, *text);
    key.append(font);
    return key;
}

/// The part of `picture` that is not fully transparent, its place within
/// `picture` as its offset: copies of it then blend only what shows.
QImage withoutClearEdges(const QImage& picture)
{
    const int width = picture.width();
    const int height = picture.height();
    const auto shows = [](QRgb pixel) { return (pixel & 0xff000000u) != 0; };
    const auto row = [&](int y) { return reinterpret_cast<const QRgb*>(picture.constScanLine(y)); };
    int top = 0;
    while (top < height && std::none_of(row(top), row(top) + width, shows))
        ++top;
    if (top == height)
        return QImage();
    int bottom = height - 1;
    while (std::none_of(row(bottom), row(bottom) + width, shows))
        --bottom;
    // Each row is searched only outside the columns already known to show.
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb* line = row(y);
        for (int x = 0; x < left; ++x)
            if (shows(line[x])) {
                left = x;
                break;
            }
        for (int x = width - 1; x > right; --x)
            if (shows(line[x])) {
                right = x;
                break;
            }
    }
    QImage cropped = picture.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
    cropped.setDevicePixelRatio(picture.devicePixelRatio());
    cropped.setOffset(QPoint(left, top));
    return cropped;
}

/// A picture of `pixels` at `ratio`, transparent, that `draw` paints on,
/// cut to what it shows.
template <typename Draw> QImage drawnPicture(QSize pixels, qreal ratio, Draw&& draw)
{
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return withoutClearEdges(picture);
}

/// A key's shared pictures and how far each reaches left of and above
/// its key's corner, in device pixels.
struct KeyPictures {
    QImage chrome;
    QPoint chromeBefore;
    QImage face; ///< null for a key with nothing printed
    QPoint faceBefore;
};

/// The shared pictures of `key` whose corner lies `fraction` into a device
/// pixel at `ratio`, drawn now where none is stored yet.
KeyPictures picturesOf(const PcKeyboardLayer::Key& key, QPointF fraction, qreal ratio,
                       const KeycapSymbolImages* prepared, const QByteArray& font)
{
    KeyPictures pictures;
    const QMarginsF margins = OnboardingKeycap::chromeMargins(key.look);
    const QByteArray chromeName = chromeKey(key.frame, fraction, key.look, ratio);
    pictures.chromeBefore = QPoint(int(std::ceil(margins.left() * ratio)), int(std::ceil(margins.top() * ratio)));
    const std::optional<QImage> chrome = KeycapPictureCache::find(chromeName);
    if (chrome) {
        pictures.chrome = *chrome;
    } else {
        const QPoint before = pictures.chromeBefore;
        const QSize pixels(
            int(std::ceil(fraction.x() + (key.frame.width() + margins.right()) * ratio)) + before.x() + 1,
            int(std::ceil(fraction.y() + (key.frame.height() + margins.bottom()) * ratio)) + before.y() + 1);
        const QRectF inPicture((QPointF(before) + fraction) / ratio, key.frame.size());
        pictures.chrome =
            drawnPicture(pixels, ratio, [&](QPainter& p) { OnboardingKeycap::paintChrome(p, inPicture, key.look); });
        KeycapPictureCache::insert(chromeName, pictures.chrome);
    }
    if (key.keyShape.content.kind == OnboardingKeyContent::Kind::blank ||
        key.keyShape.content.kind == OnboardingKeyContent::Kind::touchId)
        return pictures; // nothing printed
    // The face stays inside the key, grown by its scale at most.
    const qreal pad = std::max(key.frame.width(), key.frame.height()) * 0.01 + 1;
    const int before = int(std::ceil(pad * ratio));
    pictures.faceBefore = QPoint(before, before);
    const QByteArray faceName = faceKey(chromeName, key.keyShape.content, font);
    const std::optional<QImage> face = KeycapPictureCache::find(faceName);
    if (face) {
        pictures.face = *face;
    } else {
        const QSize pixels(int(std::ceil(fraction.x() + (key.frame.width() + pad) * ratio)) + before + 1,
                           int(std::ceil(fraction.y() + (key.frame.height() + pad) * ratio)) + before + 1);
        const QRectF inPicture((QPointF(before, before) + fraction) / ratio, key.frame.size());
        pictures.face = drawnPicture(pixels, ratio, [&](QPainter& p) {
            OnboardingKeycap::paintFace(p, inPicture, key.keyShape, key.look, prepared);
        });
        KeycapPictureCache::insert(faceName, pictures.face);
    }
    return pictures;
}

/// Copies of whole pixel pictures land exactly at whole pixels per point.
bool atWholePixels(qreal ratio)
{
    return ratio >= 1 && ratio == std::round(ratio);
}

} // namespace

void PcKeyboardLayer::prepareCoveredKeys() const
{
    const qreal ratio = drawnRatio(devicePixelRatio);
    if (!atWholePixels(ratio))
        return;
    const KeycapSymbolImages* prepared = symbols.isEmpty() ? nullptr : &symbols;
    const QByteArray font = QGuiApplication::font().key().toUtf8();
    for (const Key& key : covered) {
        // Where render() puts it: the picture's origin, at its ratio.
        const QPointF corner = (origin + key.frame.topLeft()) * ratio;
        picturesOf(key, corner - QPointF(std::floor(corner.x()), std::floor(corner.y())), ratio, prepared, font);
    }
}

void PcKeyboardLayer::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const KeycapSymbolImages* prepared = symbols.isEmpty() ? nullptr : &symbols;
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    const bool wholePixels =
        device.type() <= QTransform::TxScale && ratio == device.m22() && atWholePixels(ratio) && painter.opacity() == 1;
    if (!wholePixels) {
        for (const Key& key : keys)
            OnboardingKeycap::paint(painter, key.frame, key.keyShape, key.look, prepared);
        painter.restore();
        return;
    }
    // At whole pixels per point most keys repeat one of a few chromes
    // (shadows, fill, highlights, border), and a keyboard drawn before
    // showed the same faces: each is drawn once in the process and copied.
    const QTransform toLogical = device.inverted();
    const QByteArray font = QGuiApplication::font().key().toUtf8();
    for (const Key& key : keys) {
        const QPointF corner = device.map(key.frame.topLeft());
        const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
        const KeyPictures pictures = picturesOf(key, corner - whole, ratio, prepared, font);
        for (const auto& [picture, before] :
             {std::pair(&pictures.chrome, pictures.chromeBefore), std::pair(&pictures.face, pictures.faceBefore)})
            if (!picture->isNull())
                painter.drawImage(toLogical.map(whole - QPointF(before - picture->offset())), *picture);
    }
    painter.restore();
}

QImage PcKeyboardLayer::render() const
{
    const qreal drawn = drawnRatio(devicePixelRatio);
    QImage picture((QSizeF(size) * drawn).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(drawn);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter);
    painter.end();
    if (drawn == devicePixelRatio)
        return picture;
    QImage shrunk =
        picture.scaled((QSizeF(size) * devicePixelRatio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shrunk.setDevicePixelRatio(devicePixelRatio);
    return shrunk;
}

} // namespace velm
