// GLib first: its headers use the word "signals", which Qt defines as a macro.
#include <gio/gio.h>

#include "platform/linux/GSettingsMotionPreference.h"

namespace velm {

namespace {
// The name after "changed::" in the constructor repeats kKey; the two have to be changed together.
constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "enable-animations";
} // namespace

GSettingsMotionPreference::GSettingsMotionPreference(QObject* parent) : DesktopMotionPreference(parent)
{
    // g_settings_new aborts on a missing schema, so look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return;
    // TRUE also searches the parent sources. The returned reference is released as soon as the key
    // has been checked.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema)
        return;
    const bool hasKey = g_settings_schema_has_key(schema, kKey);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return;
    GSettings* settings = g_settings_new(kSchema);
    // Set only after schema and key were both found, so null means the setting is unavailable in
    // every other method.
    m_settings = settings;
    m_handler = g_signal_connect(settings, "changed::enable-animations",
                                 G_CALLBACK(&GSettingsMotionPreference::onChanged), this);
}

GSettingsMotionPreference::~GSettingsMotionPreference()
{
    if (!m_settings)
        return;
    // Disconnected before the reference is dropped: if something else kept the settings object
    // alive, its signal would otherwise reach a destroyed `this`.
    g_signal_handler_disconnect(m_settings, m_handler);
    g_object_unref(m_settings);
}

bool GSettingsMotionPreference::animationsEnabled() const
{
    if (!m_settings)
        return true;
    return g_settings_get_boolean(static_cast<GSettings*>(m_settings), kKey);
}

// The parameters follow GLib's "changed" signal: the settings object, the key, then the pointer
// given to g_signal_connect.
void GSettingsMotionPreference::onChanged(void*, const char*, void* self)
{
    emit static_cast<GSettingsMotionPreference*>(self)->animationsEnabledChanged();
}

} // namespace velm
