#pragma once

#include <QList>

class QWidget;

namespace velm {

/// Puts parts of a window in reading order for Tab when they were built in
/// another order (a bar made after the content it floats over, rows made
/// as they are first shown). Main thread only.
namespace TabOrder {

/// `container` and every widget inside it, in the window's Tab chain order.
QList<QWidget*> chainOf(QWidget* container);

/// `container` and every widget inside it in the order they were made
/// (each parent before its children), which is the order Qt gives new
/// widgets in the chain; cheap for parts with many pieces, such as rows.
QList<QWidget*> madeOrderOf(QWidget* container);

/// Makes Tab go through `widgets` in this order, each right after the one
/// before (those that take no focus are passed over); the first keeps its
/// place. Every stop of a part must be listed: Qt moves single widgets.
void arrange(const QList<QWidget*>& widgets);

} // namespace TabOrder

} // namespace velm
