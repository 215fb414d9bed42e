#include "ui/onboarding/practice/PcKeyboardLayer.h"

#include "ui/onboarding/practice/KeycapPictureCache.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace velm {

bool PcKeyboardLayer::drawsSameAs(const PcKeyboardLayer& other) const
{
    return size == other.size && devicePixelRatio == other.devicePixelRatio && origin == other.origin &&
           keys == other.keys;
}

void PcKeyboardLayer::prepareSymbols()
{
    for (const Key& key : std::as_const(keys))
        OnboardingKeycap::prepareSymbols(OnboardingKeycap::faceSymbols(key.frame, key.keyShape, key.look),
                                         devicePixelRatio, symbols);
}

namespace {

/// Which keys share one picture of their chrome: the same size, look and
/// place within a device pixel.
QString chromeKey(const QRectF& frame, QPointF fraction, const KeycapLook& look)
{
    const auto sixtyFourths = [](qreal value) { return qRound64(value * 64); };
    return QStringLiteral("%1 %2 %3 %4 %5%6%7%8%9%10%11 %12 %13")
        .arg(sixtyFourths(frame.width()))
        .arg(sixtyFourths(frame.height()))
        .arg(sixtyFourths(fraction.x()))
        .arg(sixtyFourths(fraction.y()))
        .arg(int(look.dark))
        .arg(int(look.isHero))
        .arg(int(look.emphasized))
        .arg(int(look.held))
        .arg(int(look.hovered && look.selectable))
        .arg(int(look.reduceMotion))
        .arg(int(look.showsBottomLip))
        .arg(sixtyFourths(look.sceneryOpacity))
        .arg(sixtyFourths(look.borderWidth));
}

/// Which keys share one picture of their printed face: the same chrome
/// (size, look, place within a device pixel) and content, at the same
/// pixel ratio and in the same font.
QString faceKey(const QString& chrome, const OnboardingKeyContent& c, qreal ratio, const QString& font)
{
    return QStringLiteral("face %1 %2 %3|%4|%5|%6|%7 %8 %9 %10|%11")
        .arg(chrome)
        .arg(ratio)
        .arg(int(c.kind))
        .arg(c.text, c.second, c.glyph, c.label)
        .arg(c.size)
        .arg(c.number)
        .arg(int(c.trailing))
        .arg(font);
}

/// A picture of `pixels` at `ratio`, transparent, that `draw` paints on.
template <typename Draw> QImage drawnPicture(QSize pixels, qreal ratio, Draw&& draw)
{
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return picture;
}

} // namespace

void PcKeyboardLayer::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const KeycapSymbolImages* prepared = symbols.isEmpty() ? nullptr : &symbols;
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    const bool wholePixels = device.type() <= QTransform::TxScale && ratio == device.m22() && ratio >= 1 &&
                             ratio == std::round(ratio) && painter.opacity() == 1;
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
    const QString font = QGuiApplication::font().key();
    for (const Key& key : keys) {
        const QMarginsF margins = OnboardingKeycap::chromeMargins(key.look);
        const QPointF corner = device.map(key.frame.topLeft());
        const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
        const QPointF fraction = corner - whole;
        const QPoint before(int(std::ceil(margins.left() * ratio)), int(std::ceil(margins.top() * ratio)));
        const QSize pixels(
            int(std::ceil(fraction.x() + (key.frame.width() + margins.right()) * ratio)) + before.x() + 1,
            int(std::ceil(fraction.y() + (key.frame.height() + margins.bottom()) * ratio)) + before.y() + 1);
        const QRectF inPicture((QPointF(before) + fraction) / ratio, key.frame.size());
        const QString chromeName = chromeKey(key.frame, fraction, key.look) + QStringLiteral(" at %1").arg(ratio);
        QImage chrome = KeycapPictureCache::find(chromeName);
        if (chrome.isNull()) {
            chrome = drawnPicture(pixels, ratio, [&](QPainter& p) { OnboardingKeycap::paintChrome(p, inPicture, key.look); });
            KeycapPictureCache::insert(chromeName, chrome);
        }
        painter.drawImage(toLogical.map(whole - QPointF(before)), chrome);
        if (key.keyShape.content.kind == OnboardingKeyContent::Kind::blank ||
            key.keyShape.content.kind == OnboardingKeyContent::Kind::touchId)
            continue; // nothing printed
        const QString faceName = faceKey(chromeName, key.keyShape.content, ratio, font);
        QImage face = KeycapPictureCache::find(faceName);
        if (face.isNull()) {
            face = drawnPicture(pixels, ratio, [&](QPainter& p) {
                OnboardingKeycap::paintFace(p, inPicture, key.keyShape, key.look, prepared);
            });
            KeycapPictureCache::insert(faceName, face);
        }
        painter.drawImage(toLogical.map(whole - QPointF(before)), face);
    }
    painter.restore();
}

QImage PcKeyboardLayer::render() const
{
    QImage picture((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter);
    return picture;
}

} // namespace velm
