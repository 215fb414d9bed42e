#include "ui/onboarding/practice/PcKeyboardLayer.h"

#include <QHash>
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
    // (shadows, fill, highlights, border): each is drawn once and copied,
    // only the faces are drawn per key.
    const QTransform toLogical = device.inverted();
    QHash<QString, QImage> chromes;
    for (const Key& key : keys) {
        const QMarginsF margins = OnboardingKeycap::chromeMargins(key.look);
        const QPointF corner = device.map(key.frame.topLeft());
        const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
        const QPointF fraction = corner - whole;
        const QPoint before(int(std::ceil(margins.left() * ratio)), int(std::ceil(margins.top() * ratio)));
        const QString name = chromeKey(key.frame, fraction, key.look);
        auto found = chromes.constFind(name);
        if (found == chromes.constEnd()) {
            const QSize pixels(
                int(std::ceil(fraction.x() + (key.frame.width() + margins.right()) * ratio)) + before.x() + 1,
                int(std::ceil(fraction.y() + (key.frame.height() + margins.bottom()) * ratio)) + before.y() + 1);
            QImage chrome(pixels, QImage::Format_ARGB32_Premultiplied);
            chrome.setDevicePixelRatio(ratio);
            chrome.fill(Qt::transparent);
            QPainter p(&chrome);
            p.setRenderHint(QPainter::Antialiasing);
            OnboardingKeycap::paintChrome(p, QRectF((QPointF(before) + fraction) / ratio, key.frame.size()), key.look);
            p.end();
            found = chromes.insert(name, chrome);
        }
        painter.drawImage(toLogical.map(whole - QPointF(before)), *found);
        OnboardingKeycap::paintFace(painter, key.frame, key.keyShape, key.look, prepared);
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
