/*
 * Turns the desktop's animation setting into one inverted flag and signals only when that flag
 * flips.
 */
#include "ui/motion/ReducedMotion.h"

#include "platform/DesktopMotionPreference.h"

namespace velm {

ReducedMotion& ReducedMotion::shared()
{
    static ReducedMotion instance;
    return instance;
}

bool ReducedMotion::isOn() const
{
    return m_on;
}

void ReducedMotion::setSource(DesktopMotionPreference* source)
{
    // Without this, setting the same source twice would connect refresh twice.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    auto refresh = [this] {
        const bool on = m_source && !m_source->animationsEnabled();
        if (on == m_on)
            return;
        m_on = on;
        emit changed(on);
    };
    if (source)
        connect(source, &DesktopMotionPreference::animationsEnabledChanged, this, refresh);
    // Run at once so the flag matches the new source before its first signal; a null source turns
    // it off.
    refresh();
}

} // namespace velm
