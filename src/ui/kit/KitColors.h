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

/// The light or the dark member of a colour pair.
inline QColor forScheme(ColorScheme scheme, const QColor& light, const QColor& dark)
{
    return scheme == ColorScheme::dark ? dark : light;
}

/// The desktop's accent (highlight) colour and the system blue of hover rows.
QColor accentColor();
QColor systemBlue();
/// The red of an action that destroys data (a delete row, a delete button).
inline QColor destructiveRed(ColorScheme scheme)
{
    return forScheme(scheme, QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x45, 0x3A));
}

} // namespace velm
