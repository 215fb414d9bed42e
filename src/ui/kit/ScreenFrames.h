#pragma once

#include <QList>
#include <QRectF>

namespace velm {

/// True when no single screen frame contains `frame` entirely (edges that
/// touch count as inside); false when there are no screens at all.
bool isFrameOffScreen(const QRectF& frame, const QList<QRectF>& screenFrames);

/// The same test over the connected screens. Main thread only.
bool isFrameOffScreen(const QRectF& frame);

} // namespace velm
