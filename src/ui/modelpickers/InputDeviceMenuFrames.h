#pragma once

#include <QList>
#include <QPair>
#include <QRectF>
#include <QVariant>

class QWidget;

namespace velm {

class InputDeviceMenuView;

/// The frames of the menu's rows (the default and each device) in the
/// coordinates of `panel`, the window that hosts the menu, keyed by their
/// option: what press-and-drag hit-tests.
QList<QPair<QVariant, QRectF>> inputDeviceMenuRowFrames(const InputDeviceMenuView& menu, const QWidget& panel);

} // namespace velm
