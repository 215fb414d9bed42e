/*
 * Checks how a keyboard shortcut is saved as JSON in the user defaults and read back, what the
 * preset table holds, and which label texts a key code and modifier mask give. Storage tests
 * either save through store() or plant raw JSON under the same key, then read with stored(), whose
 * result is empty when nothing usable is there. Label tests run displayString(), which gets its
 * letter keys from a scripted layout. The last test covers the binding of a single mode, which has
 * its own JSON form and turns itself into a shortcut.
 */
#include "input/KeyboardLayoutManager.h"
#include "input/VLKeyboardShortcut.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "util/UserDefaults.h"

#include "UtilTestHelpers.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

class ShortcutStorage : public ::testing::Test {
protected:
    ShortcutStorage() : defaults(std::make_unique<InMemoryDefaultsBackend>())
    {
        layout.keyTexts = {{0, QStringLiteral("a")}, {40, QStringLiteral("k")}, {18, QStringLiteral("1")}};
    }
    // Goes around store(), so a test can plant partial or malformed JSON under the key that
    // stored() reads.
    void storeText(const VLKeyboardShortcutName& name, const QString& json)
    {
        defaults.setValue(VLKeyboardShortcut::storageKey(name), json);
    }

    UserDefaults defaults;
    ScriptedKeyboardLayout layout;
    // Built from layout, so layout has to be declared first. The key texts are filled in later, in
    // the constructor body, so a lookup has to see the layout as it is when asked.
    KeyboardLayoutManager keyboard{layout};
};

} // namespace

TEST_F(ShortcutStorage, StoredFormRoundTrips)
{
    VLKeyboardShortcut shortcut = VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, 61, 2048);
    shortcut.modifierKeyCodes = QList<int>{61};
    shortcut.store(defaults);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("KeyboardShortcuts_pushToTalk")).count(u' '), 0); // compact

    const auto back = VLKeyboardShortcut::stored(VLKeyboardShortcutName::pushToTalk, defaults);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->carbonKeyCode, 61);
    EXPECT_EQ(back->carbonModifiers, 2048);
    EXPECT_EQ(back->mouseButtonNumbers, QList<int>());
    EXPECT_EQ(back->modifierKeyCodes, QList<int>{61});
    EXPECT_FALSE(back->isActive);
    EXPECT_FALSE(back->userConfigurable);
    // The id does not survive storage: the shortcut read back has another one, so a saved shortcut
    // has to be matched by name, not by id.
    EXPECT_NE(back->id, shortcut.id);

    // An empty list differs from an absent one. A shortcut that went through store() reads back
    // with an empty modifierKeyCodes, while the bare "{}" in the next test reads back with none at
    // all.
    VLKeyboardShortcut::make(VLKeyboardShortcutName::clickToTalk, 0, 0).store(defaults);
    EXPECT_EQ(VLKeyboardShortcut::stored(VLKeyboardShortcutName::clickToTalk, defaults)->modifierKeyCodes,
              QList<int>());
}

TEST_F(ShortcutStorage, ReadsPartialAndRejectsMissingOrBrokenValues)
{
    // An object without fields is still a valid shortcut: numbers become 0 and the mouse buttons
    // an empty list. Key code 0 is a real key ("a" in this layout), so 0 cannot be taken to mean
    // "no key".
    storeText(VLKeyboardShortcutName::changeMode, QStringLiteral("{}"));
    const auto empty = VLKeyboardShortcut::stored(VLKeyboardShortcutName::changeMode, defaults);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->carbonKeyCode, 0);
    EXPECT_EQ(empty->carbonModifiers, 0);
    EXPECT_EQ(empty->mouseButtonNumbers, QList<int>());
    EXPECT_FALSE(empty->modifierKeyCodes);

    // Entries that are not numbers are skipped one by one and do not spoil the list: [2,"x",4]
    // gives 2 and 4.
    storeText(VLKeyboardShortcutName::clickToTalk,
              QStringLiteral("{\"carbonKeyCode\":-1,\"mouseButtonNumbers\":[2,\"x\",4]}"));
    EXPECT_EQ(VLKeyboardShortcut::stored(VLKeyboardShortcutName::clickToTalk, defaults)->mouseButtonNumbers,
              (QList<int>{2, 4}));

    test::LogCapture log;
    EXPECT_FALSE(VLKeyboardShortcut::stored(VLKeyboardShortcutName::pushToTalk, defaults));
    storeText(VLKeyboardShortcutName::navigateUp, QStringLiteral("not json"));
    EXPECT_FALSE(VLKeyboardShortcut::stored(VLKeyboardShortcutName::navigateUp, defaults));
    // Both failing reads return the same empty result, so only the log tells an absent value from
    // text that does not parse. Each message may appear just once.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[ShortcutManager] Could not read user default")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[ShortcutManager] Could not read as JSON")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Found no shortcut for pushToTalk")).size(), 1);
}

TEST_F(ShortcutStorage, Defaults)
{
    const auto& table = VLKeyboardShortcut::defaults();
    EXPECT_EQ(table.size(), 16);
    const VLKeyboardShortcut& toggle = table.value(VLKeyboardShortcutName::toggleRecording);
    EXPECT_EQ(toggle.carbonKeyCode, 49);
    EXPECT_EQ(toggle.carbonModifiers, 6144); // Control+Option+Space on this desktop
    EXPECT_TRUE(toggle.isActive && toggle.userConfigurable);
    // 2560 is 2048 + 512, Alt and Shift in the masks of the label rows below.
    EXPECT_EQ(table.value(VLKeyboardShortcutName::changeMode).carbonModifiers, 2560);
    EXPECT_FALSE(table.value(VLKeyboardShortcutName::cancelRecording).isActive);
    // Key codes do not count up with the modes: these two are five modes apart, but their codes,
    // 23 and 29, differ by 6.
    EXPECT_EQ(table.value(VLKeyboardShortcutName::fifthMode).carbonKeyCode, 23);
    EXPECT_EQ(table.value(VLKeyboardShortcutName::tenthMode).carbonKeyCode, 29);
    EXPECT_FALSE(table.contains(VLKeyboardShortcutName::pushToTalk));
    // The load order has 18 entries against 16 presets, so it is more than a list of the table's
    // keys.
    EXPECT_EQ(VLKeyboardShortcutName::loadOrder().size(), 18);
}

TEST_F(ShortcutStorage, Labels)
{
    struct Row {
        // -1 means no key, as in the rows that have only mouse buttons.
        int keyCode;
        // A sum of bits: 4096 Ctrl, 2048 Alt, 512 Shift, 256 Super, 0x20000 Fn. The order of the
        // labels is fixed, whatever the order in which a row combines them.
        int modifiers;
        QList<int> buttons;
        QStringList labels;
    };
    // Modifiers as the Linux desktops name them, in their order (Ctrl, Alt,
    // Shift, Super), then the key; never the Mac's glyphs.
    const Row rows[] = {
        {49, 2048, {}, {"Alt", "Space"}},
        {49, 4096 | 2048, {}, {"Ctrl", "Alt", "Space"}},
        {40, 512 | 4096 | 256, {}, {"Ctrl", "Shift", "Super", "K"}},
        {40, 256 | 512 | 2048 | 4096, {}, {"Ctrl", "Alt", "Shift", "Super", "K"}},
        {54, 256, {}, {"Right Super"}},
        {54, 256 | 512, {}, {"Shift", "Super", "Right Super"}},
        {55, 256, {}, {"Super"}},
        {0, 0x20000, {}, {"Fn", "A"}},
        {63, 0x20000, {}, {"Fn"}},
        {53, 4096, {}, {"Ctrl", "Esc"}},
        {36, 256, {}, {"Super", "Enter"}},
        {51, 2048, {}, {"Alt", "Backspace"}},
        {48, 2048, {}, {"Alt", "Tab"}},
        {116, 4096, {}, {"Ctrl", "Page Up"}},
        {126, 4096, {}, {"Ctrl", "↑"}},
        {-1, 0, {3}, {"Mouse Button 3"}},
        {-1, 4096, {0, 1, 2}, {"Ctrl", "Left Click", "Right Click", "Scroll Wheel Click"}},
        {58, 2048, {}, {"Alt"}},
        {59, 4096, {}, {"Ctrl"}},
        {60, 512, {}, {"Shift"}},
    };
    // A modifier key pressed as the key itself is not named twice when its own bit is the only one
    // set: 54 with 256 gives just "Right Super". With Shift added (256 | 512) the mask is spelled
    // out first, giving "Shift", "Super", "Right Super".
    for (const Row& row : rows) {
        VLKeyboardShortcut shortcut =
            VLKeyboardShortcut::make(VLKeyboardShortcutName::toggleRecording, row.keyCode, row.modifiers);
        shortcut.mouseButtonNumbers = row.buttons;
        EXPECT_EQ(shortcut.displayString(keyboard), row.labels) << row.keyCode;
    }
}

TEST(ModeShortcutConfigTest, JsonAndShortcut)
{
    const ModeShortcutBinding config{18, 2048};
    EXPECT_EQ(ModeShortcutBinding::fromJson(config.toJson()), config);
    // Stricter than a stored shortcut, where missing numbers read as 0: a binding without its
    // modifiers is refused.
    EXPECT_FALSE(ModeShortcutBinding::fromJson({{QStringLiteral("carbonKeyCode"), 18}}));
    const VLKeyboardShortcut shortcut = config.shortcut(QStringLiteral("email"));
    EXPECT_EQ(shortcut.name.rawValue, QStringLiteral("modeShortcut_email"));
    EXPECT_TRUE(shortcut.isActive && shortcut.userConfigurable);
    EXPECT_EQ(shortcut.carbonKeyCode, 18);
}
