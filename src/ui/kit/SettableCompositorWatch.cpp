/*
 * Stores the answer before emitting changed(), so a slot calling isComposited() reads the new
 * value; repeats emit nothing.
 */
#include "ui/kit/SettableCompositorWatch.h"

namespace velm {

SettableCompositorWatch::SettableCompositorWatch(bool composited, QObject* parent)
    : CompositorWatch(parent), m_composited(composited)
{
}

void SettableCompositorWatch::setComposited(bool composited)
{
    if (composited == m_composited)
        return;
    m_composited = composited;
    emit changed();
}

} // namespace velm
