/*
 * Prefers the ratio of the engine's device; the painter's own device answers when no engine gives
 * one.
 */
#include "ui/kit/PaintTargetScale.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace velm {

qreal paintTargetScale(const QPainter& painter)
{
    if (const QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace velm
