/*
 * Holds one animation flag and signals when it really changes.
 */
#pragma once

#include "platform/DesktopMotionPreference.h"

namespace velm {

/// An animation setting the test flips by hand.
class ScriptedMotionPreference final : public DesktopMotionPreference {
    Q_OBJECT
public:
    explicit ScriptedMotionPreference(bool enabled = true, QObject* parent = nullptr)
        : DesktopMotionPreference(parent), m_enabled(enabled)
    {
    }

    bool animationsEnabled() const override { return m_enabled; }
    void setAnimationsEnabled(bool enabled)
    {
        // Setting the present value again emits nothing; a real change is stored before the
        // signal, so slots read the new value.
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        emit animationsEnabledChanged();
    }

private:
    bool m_enabled;
};

} // namespace velm
