#include "app/ShortcutManagerModeRegistry.h"

#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

constexpr int kControl = 4096;
const QString kName = QStringLiteral("modeShortcut_writing");

/// A shortcut manager and the mode store's registry over it, on defaults
/// that survive a "restart" (a new manager and registry).
struct Registries : ::testing::Test {
    void restart()
    {
        registry.reset();
        manager = std::make_unique<ShortcutManager>(ShortcutManager::Environment{
            defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); },
            [] { return 100.0; }, false});
        registry = std::make_unique<ShortcutManagerModeRegistry>(*manager, defaults);
    }
    std::optional<VLKeyboardShortcut> held() const
    {
        for (const VLKeyboardShortcut& shortcut : manager->shortcuts())
            if (shortcut.name.rawValue == kName)
                return shortcut;
        return std::nullopt;
    }
    static ModeShortcutRegistration registration(int keyCode) { return {kName, QStringLiteral("id"), keyCode, kControl}; }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    std::unique_ptr<ShortcutManager> manager;
    std::unique_ptr<ShortcutManagerModeRegistry> registry;
};

} // namespace

TEST_F(Registries, AModesCodesRegisterItsShortcutAndKeepItsMouseButtons)
{
    restart();
    registry->applyShortcut(registration(2));
    ASSERT_TRUE(held());
    EXPECT_TRUE(held()->isActive);
    EXPECT_EQ(held()->carbonKeyCode, 2);
    ASSERT_TRUE(VLKeyboardShortcut::stored(VLKeyboardShortcutName{kName}, defaults));

    // Recorded with a mouse button (as a capture stores it).
    VLKeyboardShortcut recorded = VLKeyboardShortcut::make(VLKeyboardShortcutName{kName}, 59, kControl);
    recorded.mouseButtonNumbers = QList<int>{4};
    recorded.isActive = true;
    recorded.store(defaults);
    manager->applyShortcut(recorded);
    // The editor saves the mode with the same codes: the button stays.
    registry->applyShortcut(registration(59));
    EXPECT_EQ(held()->mouseButtonNumbers, (QList<int>{4}));
    // The mode store's reload takes every mode shortcut away and applies them again.
    registry->removeAllModeShortcuts();
    EXPECT_FALSE(held());
    registry->applyShortcut(registration(59));
    EXPECT_EQ(held()->mouseButtonNumbers, (QList<int>{4}));
    // After a restart the stored value brings the button back.
    restart();
    registry->removeAllModeShortcuts();
    registry->applyShortcut(registration(59));
    ASSERT_TRUE(held());
    EXPECT_EQ(held()->mouseButtonNumbers, (QList<int>{4}));

    // Other codes (a mode file synced from another machine) replace it.
    registry->applyShortcut(registration(40));
    EXPECT_EQ(held()->carbonKeyCode, 40);
    EXPECT_FALSE(held()->mouseButtonNumbers.has_value() && !held()->mouseButtonNumbers->isEmpty());
    EXPECT_EQ(VLKeyboardShortcut::stored(VLKeyboardShortcutName{kName}, defaults)->carbonKeyCode, 40);

    registry->removeModeShortcut(QStringLiteral("writing"));
    EXPECT_FALSE(held());
    EXPECT_FALSE(defaults.value(VLKeyboardShortcut::storageKey(VLKeyboardShortcutName{kName})).isValid());
}
