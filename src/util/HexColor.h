#pragma once

#include <QColor>
#include <QStringView>

namespace velm {

/// A colour from "#RGB", "#RRGGBB" or "#RRGGBBAA" (non-alphanumeric
/// characters at either end are ignored). Digits that cannot be read count
/// as 0; any other length gives opaque black.
QColor colorFromHex(QStringView hex);

} // namespace velm
