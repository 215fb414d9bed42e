#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/TerminalEmulators.h"
#include "platform/fake/RecordingKeyOutput.h"
#include "platform/fake/ScriptedActiveWindow.h"
#include "platform/fake/ScriptedKeyboardLayout.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// US positions: each virtual key code types its own letter.
QHash<quint16, QString> usKeys()
{
    return {{0, QStringLiteral("a")},
            {8, QStringLiteral("c")},
            {9, QStringLiteral("v")},
            {47, QStringLiteral(".")},
            {34, QStringLiteral("i")}};
}
// Dvorak: the key at US "." types "v", the key at US "i" types "c".
QHash<quint16, QString> dvorakKeys()
{
    return {{0, QStringLiteral("a")},
            {8, QStringLiteral("j")},
            {9, QStringLiteral("k")},
            {47, QStringLiteral("v")},
            {34, QStringLiteral("c")}};
}

} // namespace

TEST(KeyboardLayoutNames, SpecialKeysAndLayoutKeys)
{
    ScriptedKeyboardLayout layout;
    layout.keyTexts = usKeys();
    KeyboardLayoutManager manager(layout);
    EXPECT_EQ(KeyboardLayoutManager::specialKeyNames().size(), 67);
    // Keys named as the Linux desktops name them.
    const std::pair<int, const char*> names[] = {
        {49, "Space"},     {54, "Right Super"}, {55, "Super"},   {56, "Shift"}, {60, "Shift"},     {59, "Ctrl"},
        {62, "Ctrl"},      {58, "Alt"},         {61, "Alt"},     {63, "Fn"},    {57, "Caps Lock"}, {36, "Enter"},
        {51, "Backspace"}, {117, "Delete"},     {53, "Esc"},     {48, "Tab"},   {115, "Home"},     {119, "End"},
        {116, "Page Up"},  {121, "Page Down"},  {114, "Insert"}, {126, "↑"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(manager.keyName(code), QString::fromUtf8(name)) << code;
    EXPECT_EQ(manager.keyName(82), QStringLiteral("0\u20E3"));
    EXPECT_EQ(manager.keyName(90), QStringLiteral("F20"));
    EXPECT_EQ(manager.keyName(0), QStringLiteral("a"));
    EXPECT_FALSE(manager.keyName(-1));
    EXPECT_FALSE(manager.keyName(1)); // produces nothing in this layout
}

TEST(KeyboardLayoutNames, EnabledLayoutsGiveTheirLanguages)
{
    struct Case {
        const char* name;
        const char* code;
    };
    for (const Case& test :
         {Case{"English (US)", "en"}, Case{"English (UK, extended, with Win keys)", "en"}, Case{"French", "fr"},
          Case{"German (Switzerland)", "de"}, Case{"Russian", "ru"}, Case{"Nonsense layout", ""}, Case{"", ""}}) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(KeyboardLayoutManager::languageOfLayoutName(QString::fromUtf8(test.name)),
                  QString::fromLatin1(test.code));
    }
    ScriptedKeyboardLayout layout;
    layout.enabledLayouts = {QStringLiteral("French"), QStringLiteral("English (US)"),
                             QStringLiteral("French (AZERTY)"), QStringLiteral("Braille")};
    const KeyboardLayoutManager manager(layout);
    EXPECT_EQ(manager.keyboardInputLanguages(), (QSet<QString>{"fr", "en"}));
}

TEST(KeyboardLayoutCacheTest, PasteKeyFollowsTheLayout)
{
    ScriptedKeyboardLayout layout;
    layout.keyTexts = usKeys();
    KeyboardLayoutManager manager(layout);
    KeyboardLayoutCache cache(manager);
    EXPECT_EQ(cache.pasteKeyCode(), 9);
    EXPECT_EQ(cache.copyKeyCode(), 8);
    const auto map = cache.characterMap();
    EXPECT_EQ(map.value(QStringLiteral("Space")), 49);
    EXPECT_EQ(map.value(QStringLiteral("Shift")), 60); // the later code wins

    const int requests = layout.keyTextRequests;
    cache.characterMap();
    EXPECT_EQ(layout.keyTextRequests, requests); // same layout: no rebuild

    layout.layoutName = QStringLiteral("English (Dvorak)");
    layout.keyTexts = dvorakKeys();
    EXPECT_EQ(cache.pasteKeyCode(), 47);
    EXPECT_EQ(cache.copyKeyCode(), 34);

    // Whatever the layout is called, the chord goes to the key that types
    // "v" in it: that is how the applications here read Ctrl+V.
    layout.layoutName = QStringLiteral("English (Dvorak, QWERTY shortcuts)");
    EXPECT_EQ(cache.pasteKeyCode(), 47);

    layout.layoutName = QStringLiteral("Russian");
    layout.keyTexts = {{9, QStringLiteral("м")}};
    EXPECT_EQ(cache.pasteKeyCode(), 9); // no key types "v": the fallback
}

TEST(CommandKeystrokesTest, ControlChordAndShiftInTerminals)
{
    ScriptedKeyboardLayout layout;
    layout.keyTexts = usKeys();
    KeyboardLayoutManager manager(layout);
    KeyboardLayoutCache cache(manager);
    RecordingKeyOutput output;
    ScriptedActiveWindow window;
    CommandKeystrokes keystrokes(output, cache, window);

    window.window = ActiveWindowInfo{42, QStringLiteral("Gedit"), QStringLiteral("gedit"), {}};
    keystrokes.postPaste();
    EXPECT_EQ(keystrokes.pasteChordName(), QStringLiteral("Ctrl+V"));
    window.window->windowClass = QStringLiteral("XTerm");
    keystrokes.postPaste();
    EXPECT_EQ(keystrokes.pasteChordName(), QStringLiteral("Ctrl+Shift+V")) << "what a terminal's user presses";
    keystrokes.postCopy();
    window.window = ActiveWindowInfo{43, QStringLiteral("Alacritty"), QStringLiteral("Alacritty"), {}};
    keystrokes.postPaste();
    window.window.reset();
    keystrokes.postCopy();

    using Stroke = RecordingKeyOutput::Stroke;
    const std::vector<Stroke> expected{
        {false, 9, 4096}, {false, 9, 4096 | 512}, {false, 8, 4096 | 512}, {false, 9, 4096 | 512}, {false, 8, 4096}};
    EXPECT_EQ(output.strokes, expected);
    EXPECT_TRUE(isTerminalEmulatorWindowClass(QStringLiteral("org.gnome.Terminal")));
    EXPECT_FALSE(isTerminalEmulatorWindowClass(QStringLiteral("firefox")));
}
