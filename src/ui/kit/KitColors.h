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
/// The red of an action that destroys data (a delete row, a delete button),
/// as text: deep enough (light) or bright enough (dark) to read at 4.5:1 on
/// a menu, a window, or every shade of a dark push button's gradient.
inline QColor destructiveRed(ColorScheme scheme)
{
    return forScheme(scheme, QColor(0xA0, 0x00, 0x10), QColor(0xFF, 0xB4, 0xAB));
}

} // namespace velm
