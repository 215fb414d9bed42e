// GLib first: its headers use the word "signals", which Qt defines as a macro.
#include <gio/gio.h>

#include "platform/linux/GSettingsMotionPreference.h"

#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

TEST(GSettingsMotionPreference, FollowsGnomeEnableAnimations)
{
    // The in-memory backend keeps the user's own settings (and dconf) out of
    // it; it is chosen on the process's first use of GSettings, which is here.
    qputenv("GSETTINGS_BACKEND", "memory");
    GSettingsMotionPreference preference;
    if (!preference.isAvailable())
        SKIP_OR_FAIL_UNDER_CI("org.gnome.desktop.interface is not installed (gsettings-desktop-schemas)");
    EXPECT_TRUE(preference.animationsEnabled());

    QSignalSpy changed(&preference, &DesktopMotionPreference::animationsEnabledChanged);
    GSettings* other = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(other, "enable-animations", FALSE);
    EXPECT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 3000));
    EXPECT_FALSE(preference.animationsEnabled());
    g_settings_set_boolean(other, "enable-animations", TRUE);
    EXPECT_TRUE(test::waitUntil([&] { return preference.animationsEnabled(); }, 3000));
    g_object_unref(other);
}
