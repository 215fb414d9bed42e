#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>

namespace velm {

/// Black or white at an opacity, the kit's usual colours.
inline QColor blackAt(qreal opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}
inline QColor whiteAt(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

/// The opacity of black (light) or white (dark) text that still reads at
/// 4.5:1 on every surface the kit draws text on, from white to a mid grey
/// (and from the darkest surface to a raised dark grey): secondary labels
/// and placeholders go no fainter than this.
constexpr qreal kReadableTextOpacity = 0.6;
/// Black or white text at that opacity.
inline QColor readableSecondaryText(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? whiteAt(kReadableTextOpacity) : blackAt(kReadableTextOpacity);
}

/// The light or the dark member of a colour pair.
inline QColor forScheme(ColorScheme scheme, const QColor& light, const QColor& dark)
{
    return scheme == ColorScheme::dark ? dark : light;
}

/// The desktop's accent (highlight) colour and the system blue of hover rows.
QColor accentColor();
QColor systemBlue();
/// The design's red of an action that destroys data: sRGB 0.83, 0.25, 0.18.
inline QColor appRed()
{
    return QColor::fromRgbF(0.83f, 0.25f, 0.18f);
}
/// The red of an action that destroys data (a delete row, a delete button,
/// the warning card's destructive label), as text: the design's red, its hue
/// kept, darkened (light) or paled at full brightness (dark) until it reads
/// at 4.5:1 on a menu, a window, the warning card's tinted button or every
/// shade of a dark push button's gradient.
inline QColor destructiveRed(ColorScheme scheme)
{
    const QColor red = appRed();
    return scheme == ColorScheme::dark ? QColor::fromHsvF(red.hsvHueF(), 0.33f, 1.0f)
                                       : QColor::fromHsvF(red.hsvHueF(), red.hsvSaturationF(), 0.58f);
}

} // namespace velm
