#pragma once

#include "modes/Mode.h"

#include <QList>
#include <QStringList>

namespace velm {

/// The modes in the order of `keys`. Modes whose key the list names take
/// the places such modes held, in the list's order (a key named twice counts
/// at its first place); modes the list does not name keep their places, and
/// keys naming no mode are passed over. Nothing is lost or doubled. Any thread.
QList<Mode> sortModes(const QList<Mode>& modes, const QStringList& keys);

/// The keys of `modes`, in order. Any thread.
QStringList modeKeysOf(const QList<Mode>& modes);

/// `modes` with the element at `from` moved so that it takes the place of
/// the element at `to` (after it when moving down, before it when moving
/// up); unchanged when either index is out of range. Any thread.
QList<Mode> movedMode(QList<Mode> modes, qsizetype from, qsizetype to);

} // namespace velm
