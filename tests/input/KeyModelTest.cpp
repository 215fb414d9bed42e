#include "input/KeyCode.h"
#include "input/KeyShortcut.h"
#include "input/ModifierFlags.h"
#include "util/Error.h"

#include "UtilTestHelpers.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velm;
using Modifier = KeyShortcut::Modifier;

TEST(KeyCodeTable, UsagesVirtualKeysAndCategories)
{
    EXPECT_EQ(allKeyCodes().size(), 170u);
    EXPECT_FALSE(keyCodeFromRawValue(50));
    EXPECT_FALSE(keyCodeFromRawValue(165));
    EXPECT_EQ(keyCodeFromRawValue(65535), KeyCode::unknown);
    for (KeyCode key : allKeyCodes())
        EXPECT_EQ(keyCodeFromRawValue(rawValueOf(key)), key) << rawValueOf(key);

    test::LogCapture log;
    EXPECT_EQ(virtualKeyCode(KeyCode::printScreen), 70);
    EXPECT_EQ(log.linesContaining(QStringLiteral("HID Keycode not mapped: 70")).size(), 1);
    EXPECT_EQ(virtualKeyCode(KeyCode::unknown), 65535);
    EXPECT_EQ(keyCodeFromVirtualKeyCode(63), KeyCode::function);
    EXPECT_EQ(keyCodeFromVirtualKeyCode(0), KeyCode::a);
    EXPECT_EQ(keyCodeFromVirtualKeyCode(54), KeyCode::rightCommand);

    const qsizetype before = log.linesContaining(QStringLiteral("HID Keycode not mapped")).size();
    for (KeyCode key : allKeyCodes())
        virtualKeyCode(key);
    EXPECT_EQ(log.linesContaining(QStringLiteral("HID Keycode not mapped")).size() - before, 58);

    EXPECT_EQ(category(KeyCode::a), KeyCategory::normalKey);
    EXPECT_EQ(category(KeyCode::forwardSlash), KeyCategory::normalKey);
    EXPECT_EQ(category(KeyCode::keypadEquals), KeyCategory::normalKey);
    EXPECT_EQ(category(KeyCode::capsLock), KeyCategory::specialKey);
    EXPECT_EQ(category(KeyCode::f13), KeyCategory::specialKey);
    EXPECT_TRUE(isModifier(KeyCode::rightCommand));
    EXPECT_FALSE(isModifier(KeyCode::a));
    EXPECT_EQ(modifierFlag(KeyCode::rightOption), 0x80000u);
    EXPECT_EQ(modifierOf(KeyCode::rightShift), Modifier::shift);
}

TEST(KeyCodeTable, DisplayNames)
{
    const std::pair<KeyCode, const char*> rows[] = {
        {KeyCode::a, "A"},
        {KeyCode::zero, "0"},
        {KeyCode::one, "1"},
        {KeyCode::f24, "F24"},
        {KeyCode::pageUp, "Page Up"},
        {KeyCode::deleteForward, "Delete"},
        {KeyCode::deleteKey, "Backspace"},
        {KeyCode::returnKey, "Enter"},
        {KeyCode::escape, "Esc"},
        {KeyCode::tab, "Tab"},
        {KeyCode::pause, "Pause"},
        {KeyCode::power, "Power"},
        {KeyCode::capsLock, "Caps Lock"},
        {KeyCode::keypadNumLock, "Keypad Num Lock"},
        {KeyCode::keypad1, "Keypad 1"},
        {KeyCode::lockingScrollLock, "Locking Scroll Lock"},
        {KeyCode::international1, "International 1"},
        {KeyCode::lang1, "Lang 1"},
        {KeyCode::clearAgain, "Clear Again"},
        {KeyCode::volumeUp, "Volume Up"},
        {KeyCode::function, "Fn"},
        {KeyCode::space, "Space"},
        {KeyCode::leftCommand, "Super"},
        {KeyCode::rightCommand, "Right Super"},
        {KeyCode::leftControl, "Ctrl"},
        {KeyCode::rightControl, "Ctrl"},
        {KeyCode::leftOption, "Alt"},
        {KeyCode::rightOption, "Alt"},
        {KeyCode::leftShift, "Shift"},
        {KeyCode::rightShift, "Shift"},
        {KeyCode::leftArrow, "←"},
        {KeyCode::backslash, "\\"},
        {KeyCode::grave, "`"},
        {KeyCode::returnKey2, "Return"},
        {KeyCode::sysReqAttention, "SysReq/Attention"},
    };
    for (const auto& [key, name] : rows)
        EXPECT_EQ(displayName(key), QString::fromUtf8(name)) << name;
}

TEST(KeyShortcutForms, DisplayStrings)
{
    // The Linux desktops' names and order (Fn, Ctrl, Alt, Shift, Super, Caps
    // Lock), joined by "+"; read back to the side-less modifiers.
    const std::pair<KeyShortcut, const char*> rows[] = {
        {{{Modifier::command, Modifier::shift}, KeyCode::a}, "Shift+Super+A"},
        {{{Modifier::control, Modifier::option}, KeyCode::space}, "Ctrl+Alt+Space"},
        {{{Modifier::commandRight}, KeyCode::space}, "Right Super+Space"},
        {{{Modifier::function}, KeyCode::f1}, "Fn+F1"},
        {{{}, KeyCode::function}, "Fn"},
        {{{Modifier::capsLock, Modifier::option, Modifier::control}, KeyCode::b}, "Ctrl+Alt+Caps Lock+B"},
        {{{Modifier::controlLeft, Modifier::controlRight}, KeyCode::v}, "Ctrl+V"},
        {{{Modifier::shiftRight, Modifier::optionLeft, Modifier::commandLeft, Modifier::controlRight}, KeyCode::escape},
         "Ctrl+Alt+Shift+Super+Esc"},
        {{{Modifier::control}, KeyCode::deleteKey}, "Ctrl+Backspace"},
    };
    for (const auto& [shortcut, text] : rows) {
        EXPECT_EQ(shortcut.displayString(), QString::fromUtf8(text));
        const auto read = KeyShortcut::fromDisplayString(QString::fromUtf8(text));
        ASSERT_TRUE(read) << text;
        EXPECT_TRUE(read->isEquivalent(shortcut)) << text;
        EXPECT_FALSE(read->displayString().contains(QRegularExpression(QStringLiteral("[⌘⌥⌃⇧␣⎋⌫↩⇥]"))));
    }
}

TEST(KeyShortcutForms, ReadsDisplayStrings)
{
    struct Row {
        const char* text;
        std::optional<KeyShortcut> expected;
    };
    const Row rows[] = {
        {"Super+Shift+A", KeyShortcut{{Modifier::command, Modifier::shift}, KeyCode::a}},
        {"Right Super+A", KeyShortcut{{Modifier::command}, KeyCode::a}},
        {"X+A", KeyShortcut{{}, KeyCode::a}},
        {"A+Q+", KeyShortcut{{}, KeyCode::q}},
        {"Alt+Super", KeyShortcut{{Modifier::option}, KeyCode::leftCommand}},
        {"+", std::nullopt},
        {"ShiftSuperA", std::nullopt},
        {"⇧⌘A", std::nullopt}, // the desktop's names only
        {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KeyShortcut::fromDisplayString(QString::fromUtf8(row.text)), row.expected) << row.text;

    test::LogCapture log;
    KeyShortcut::fromDisplayString(QString());
    EXPECT_TRUE(log.lines().isEmpty());
    KeyShortcut::fromDisplayString(QStringLiteral("+"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to create KeyShortcut from display string: +")).size(), 1);
}

TEST(KeyShortcutForms, EveryStoredFormRoundTrips)
{
    const std::set<Modifier> modifierSets[] = {
        {},
        {Modifier::command},
        {Modifier::option, Modifier::shift},
        {Modifier::control, Modifier::command, Modifier::option, Modifier::shift}};
    for (KeyCode key : allKeyCodes()) {
        for (const auto& modifiers : modifierSets) {
            const KeyShortcut shortcut{modifiers, key};
            EXPECT_EQ(KeyShortcut::fromSerializedData(shortcut.serializedData()), shortcut) << rawValueOf(key);
            EXPECT_EQ(KeyShortcut::decode(shortcut.encoded()), shortcut);
            const auto [flags, code] = shortcut.systemRepresentation();
            const auto back = KeyShortcut::fromSystemRepresentation(flags, code);
            ASSERT_TRUE(back);
            // Keys without a virtual key code read back as the first key sharing their stand-in code.
            if (keyCodeFromVirtualKeyCode(code) == key) {
                EXPECT_EQ(*back, shortcut);
            }
        }
    }
    // The keyed form keeps sides; the other readers make them side-less.
    const KeyShortcut sided{{Modifier::commandRight, Modifier::shiftLeft}, KeyCode::k};
    EXPECT_EQ(KeyShortcut::decode(sided.encoded()), sided);
    EXPECT_EQ(KeyShortcut::fromSerializedData(sided.serializedData()),
              (KeyShortcut{{Modifier::command, Modifier::shift}, KeyCode::k}));
}

TEST(KeyShortcutForms, SerializedDataEdges)
{
    using Data = QMap<QString, QString>;
    const KeyShortcut shiftEscape{{Modifier::shift}, KeyCode::escape};
    EXPECT_EQ(shiftEscape.serializedData(), (Data{{QStringLiteral("modifier"), QStringLiteral("12")},
                                                  {QStringLiteral("key"), QStringLiteral("41")}}));
    const std::pair<Data, std::optional<KeyShortcut>> rows[] = {
        {{{QStringLiteral("modifier"), QString()}, {QStringLiteral("key"), QStringLiteral("41")}},
         KeyShortcut{{}, KeyCode::escape}},
        {{{QStringLiteral("modifier"), QStringLiteral("1,99,x")}, {QStringLiteral("key"), QStringLiteral("4")}},
         KeyShortcut{{Modifier::command}, KeyCode::a}},
        {{{QStringLiteral("modifier"), QStringLiteral("3")}, {QStringLiteral("key"), QStringLiteral("+4")}},
         KeyShortcut{{Modifier::command}, KeyCode::a}},
        {{{QStringLiteral("modifier"), QString()}, {QStringLiteral("key"), QStringLiteral("-4")}}, std::nullopt},
        {{{QStringLiteral("modifier"), QString()}, {QStringLiteral("key"), QStringLiteral(" 4")}}, std::nullopt},
        {{{QStringLiteral("key"), QStringLiteral("4")}}, std::nullopt},
        {{{QStringLiteral("modifier"), QStringLiteral("3")}}, std::nullopt},
    };
    for (const auto& [data, expected] : rows)
        EXPECT_EQ(KeyShortcut::fromSerializedData(data), expected);
}

TEST(KeyShortcutForms, DecodingFailures)
{
    auto decodeError = [](const QJsonObject& object) -> QString {
        try {
            KeyShortcut::decode(object);
        } catch (const Error& error) {
            return error.localizedDescription();
        }
        return {};
    };
    EXPECT_EQ(decodeError({{"modifiers", QJsonArray{}}, {"key", 50}}), QStringLiteral("Invalid key code"));
    EXPECT_FALSE(decodeError({{"modifiers", QJsonArray{15}}, {"key", 4}}).isEmpty());
    EXPECT_EQ(KeyShortcut::decode({{"modifiers", QJsonArray{2}}, {"key", 4}}),
              (KeyShortcut{{Modifier::commandRight}, KeyCode::a}));
    try {
        decodeKeyCode(50);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Invalid raw value for KeyCode"));
    }
}

TEST(KeyShortcutForms, EqualityEquivalenceAndOrder)
{
    const KeyShortcut left{{Modifier::commandLeft}, KeyCode::a};
    const KeyShortcut plain{{Modifier::command}, KeyCode::a};
    EXPECT_NE(left, plain);
    EXPECT_TRUE(left.isEquivalent(plain));
    EXPECT_NE(qHash(left), qHash(plain));
    EXPECT_LT((KeyShortcut{{Modifier::shift}, KeyCode::z}),
              (KeyShortcut{{Modifier::command, Modifier::shift}, KeyCode::a}));
    EXPECT_LT((KeyShortcut{{Modifier::shift}, KeyCode::a}), (KeyShortcut{{Modifier::shift}, KeyCode::b}));
    EXPECT_LT((KeyShortcut{{Modifier::command}, KeyCode::z}), (KeyShortcut{{Modifier::shift}, KeyCode::a}));
}

TEST(ModifierFlagConversions, CarbonMasksAndDescriptions)
{
    EXPECT_EQ(carbonFlagsFromEventFlags(EventFlags::command | EventFlags::shift), 0x300);
    EXPECT_EQ(modifierFlagLabels(EventFlags::command | EventFlags::shift), (QStringList{"Shift", "Super"}));
    EXPECT_EQ(carbonFlagsFromEventFlags(EventFlags::capsLock | EventFlags::function | 0x10), 0);
    EXPECT_EQ(eventFlagsFromCarbonFlags(0x1800 | 0x20000), EventFlags::control | EventFlags::option);
    EXPECT_EQ(modifierFlagLabels(EventFlags::command | EventFlags::option | EventFlags::control | EventFlags::shift),
              (QStringList{"Ctrl", "Alt", "Shift", "Super"}));
    EXPECT_TRUE(modifierFlagLabels(EventFlags::capsLock | EventFlags::function).isEmpty());
}
