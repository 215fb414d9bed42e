#pragma once

#include "platform/DesktopMotionPreference.h"

namespace velm {

/// GNOME's "enable-animations" key of org.gnome.desktop.interface, read
/// through GSettings and followed while the application runs. Desktops
/// without that schema (or key) count as wanting animations.
class GSettingsMotionPreference final : public DesktopMotionPreference {
    Q_OBJECT
public:
    explicit GSettingsMotionPreference(QObject* parent = nullptr);
    ~GSettingsMotionPreference() override;

    bool animationsEnabled() const override;
    /// Whether the setting exists on this desktop.
    bool isAvailable() const { return m_settings != nullptr; }

private:
    static void onChanged(void* settings, const char* key, void* self);

    void* m_settings = nullptr; // GSettings*, kept opaque so no GLib header leaks
    unsigned long m_handler = 0;
};

} // namespace velm
