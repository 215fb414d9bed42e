#include "ui/onboarding/practice/PcKeyboardLayer.h"

#include <QPainter>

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

void PcKeyboardLayer::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const KeycapSymbolImages* prepared = symbols.isEmpty() ? nullptr : &symbols;
    for (const Key& key : keys)
        OnboardingKeycap::paint(painter, key.frame, key.keyShape, key.look, prepared);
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
