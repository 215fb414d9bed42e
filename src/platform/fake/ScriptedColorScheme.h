/*
 * Holds one color scheme and emits the signal on every `set`, even for an equal value; storing
 * first lets slots read the new scheme.
 */
#pragma once

#include "platform/ColorSchemeSource.h"

namespace velm {

class ScriptedColorScheme final : public ColorSchemeSource {
    Q_OBJECT
public:
    using ColorSchemeSource::ColorSchemeSource;
    ColorScheme colorScheme() const override { return m_scheme; }
    void set(ColorScheme scheme)
    {
        m_scheme = scheme;
        emit colorSchemeChanged(scheme);
    }

private:
    ColorScheme m_scheme = ColorScheme::noPreference;
};

} // namespace velm
