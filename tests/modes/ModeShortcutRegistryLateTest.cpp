#include "ModesFixture.h"

#include <gtest/gtest.h>

namespace velm::test {

/// The shortcut manager is built after the mode store has loaded: it gets
/// every mode's shortcut when it is handed over.
TEST_F(ModesFixture, ARegistryHandedOverLateGetsEveryModesShortcut)
{
    modes().setShortcutRegistry(nullptr);
    Mode with = modeNamed(QStringLiteral("writing"));
    with.shortcut = ModeShortcutConfig{40, 6144};
    ASSERT_TRUE(modes().saveMode(with));
    ASSERT_TRUE(modes().saveMode(modeNamed(QStringLiteral("plain"))));
    modes().reloadModes();
    shortcuts.applied.clear();
    shortcuts.removeAllCount = 0;

    modes().setShortcutRegistry(&shortcuts);
    EXPECT_EQ(shortcuts.removeAllCount, 1);
    ASSERT_EQ(shortcuts.applied.size(), 1);
    EXPECT_EQ(shortcuts.applied.first().name, QStringLiteral("modeShortcut_writing"));
    EXPECT_EQ(shortcuts.applied.first().carbonKeyCode, 40);
    EXPECT_EQ(shortcuts.applied.first().carbonModifiers, 6144);
    EXPECT_TRUE(shortcuts.removed.contains(QStringLiteral("plain")));
}

} // namespace velm::test
