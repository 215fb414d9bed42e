/*
 * Pins down how key codes become names, languages and shortcut chords, using scripted fakes for
 * the layout, the active window and the key output. Key texts go from the fake layout through
 * KeyboardLayoutManager, which names keys, into KeyboardLayoutCache, which finds the keys typing
 * "v" and "c", and on to CommandKeystrokes, which picks the chord for the window in front and
 * sends it. Tests alter the fake layout or window after these objects are built and expect the
 * next call to follow, so nothing may be frozen at construction.
 */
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
    // The codes match usKeys() one for one, so a stale US answer shows up as a wrong code: "v"
    // moves from 9 to 47 and "c" from 8 to 34.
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
    // Guards the size of the whole table: adding or dropping a special key means changing this
    // number too.
    EXPECT_EQ(KeyboardLayoutManager::specialKeyNames().size(), 67);
    // Keys named as the Linux desktops name them.
    const std::pair<int, const char*> names[] = {
        {49, "Space"},     {54, "Right Super"}, {55, "Super"},   {56, "Shift"}, {60, "Shift"},     {59, "Ctrl"},
        {62, "Ctrl"},      {58, "Alt"},         {61, "Alt"},     {63, "Fn"},    {57, "Caps Lock"}, {36, "Enter"},
        {51, "Backspace"}, {117, "Delete"},     {53, "Esc"},     {48, "Tab"},   {115, "Home"},     {119, "End"},
        {116, "Page Up"},  {121, "Page Down"},  {114, "Insert"}, {126, "↑"},
    };
    // Several codes may share a name, as 56 and 60 do, so the check runs from code to name.
    for (const auto& [code, name] : names)
        EXPECT_EQ(manager.keyName(code), QString::fromUtf8(name)) << code;
    // The digit is followed by the combining keycap U+20E3, so this name cannot be confused with a
    // plain "0" typed by a layout key.
    EXPECT_EQ(manager.keyName(82), QStringLiteral("0\u20E3"));
    EXPECT_EQ(manager.keyName(90), QStringLiteral("F20"));
    EXPECT_EQ(manager.keyName(0), QStringLiteral("a"));
    // Both misses give an empty optional, not an empty name.
    EXPECT_FALSE(manager.keyName(-1));
    EXPECT_FALSE(manager.keyName(1)); // produces nothing in this layout
}

TEST(KeyboardLayoutNames, EnabledLayoutsGiveTheirLanguages)
{
    struct Case {
        const char* name;
        const char* code;
    };
    // What stands in parentheses, commas included, does not sway the language: both English rows
    // give "en". A name without a known language, the empty one included, gives an empty code.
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
    // Four layouts give two languages: the French ones fall together in the set, and Braille adds
    // nothing, not even an empty entry.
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

    // The fake counts its key text queries, so an unchanged count shows that the second
    // characterMap() was answered from the cache.
    const int requests = layout.keyTextRequests;
    cache.characterMap();
    EXPECT_EQ(layout.keyTextRequests, requests); // same layout: no rebuild

    // No call tells the cache about the switch; the next query has to notice it by itself.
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
    // The answer before was 47, so 9 shows that the fallback is the US position and not the last
    // key found.
    EXPECT_EQ(cache.pasteKeyCode(), 9); // no key types "v": the fallback
}

TEST(CommandKeystrokesTest, EachTerminalGetsTheChordItsStockBindingsPasteWith)
{
    ScriptedKeyboardLayout layout;
    layout.keyTexts = usKeys();
    KeyboardLayoutManager manager(layout);
    KeyboardLayoutCache cache(manager);
    RecordingKeyOutput output;
    ScriptedActiveWindow window;
    CommandKeystrokes keystrokes(output, cache, window);
    using Stroke = RecordingKeyOutput::Stroke;
    // One window and the chords it should get. With readsPrimary the chord pastes the PRIMARY
    // selection, so text put only on the clipboard would not arrive.
    struct Case {
        const char* windowClass;
        const char* instance;
        const char* chordName;
        Stroke paste;
        bool readsPrimary;
        std::optional<Stroke> copy; ///< None: no copy chord is sent at all.
        /// The program behind the window, as /proc/PID/exe names it.
        const char* executable = "";
    };
    // 4096 is the Ctrl bit and 512 the Shift bit. Key 9 is where usKeys() has "v".
    const Stroke controlV{false, 9, 4096};
    const Stroke controlShiftV{false, 9, 4096 | 512};
    // A stock xterm or rxvt-unicode turns Control+Shift+V into ^V and
    // Control+Shift+C into ^C; Shift+Insert pastes the PRIMARY selection.
    const Stroke shiftInsert{false, CommandKeystrokes::kInsertKey, 512};
    // The first seven rows are told by class and instance alone. The last three have a class that
    // says nothing, so the executable decides; python3.11 is no terminal and gets the plain Ctrl
    // chords.
    const Case cases[] = {
        {"Gedit", "gedit", "Ctrl+V", controlV, false, Stroke{false, 8, 4096}},
        {"XTerm", "xterm", "Shift+Insert", shiftInsert, true, std::nullopt},
        {"URxvt", "urxvt", "Shift+Insert", shiftInsert, true, std::nullopt},
        {"Xfce4-terminal", "xfce4-terminal", "Ctrl+Shift+V", controlShiftV, false, Stroke{false, 8, 4096 | 512}},
        {"Gnome-terminal", "gnome-terminal-server", "Ctrl+Shift+V", controlShiftV, false, Stroke{false, 8, 4096 | 512}},
        {"kitty", "kitty", "Ctrl+Shift+V", controlShiftV, false, Stroke{false, 8, 4096 | 512}},
        {"Alacritty", "Alacritty", "Ctrl+Shift+V", controlShiftV, false, Stroke{false, 8, 4096 | 512}},
        // Started with a class and name of its own: known by its program.
        {"Work", "notes", "Shift+Insert", shiftInsert, true, std::nullopt, "/usr/bin/xterm"},
        {"Work", "work", "Ctrl+Shift+V", controlShiftV, false, Stroke{false, 8, 4096 | 512},
         "/usr/libexec/gnome-terminal-server"},
        {"Work", "work", "Ctrl+V", controlV, false, Stroke{false, 8, 4096}, "/usr/bin/python3.11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        window.window = ActiveWindowInfo{42, QString::fromLatin1(c.windowClass), QString::fromLatin1(c.instance),
                                         QString::fromLatin1(c.executable)};
        // The recorder keeps adding strokes, so it is emptied before each case.
        output.strokes.clear();
        EXPECT_TRUE(keystrokes.postPaste());
        EXPECT_EQ(keystrokes.pasteChordName(), QString::fromLatin1(c.chordName)) << "what the user presses";
        EXPECT_EQ(keystrokes.pasteChord().readsPrimarySelection, c.readsPrimary);
        // Reports whether a chord went out: false for xterm, where Ctrl+Shift+C would arrive as ^C
        // and could interrupt the running program.
        EXPECT_EQ(keystrokes.postCopy(), c.copy.has_value());
        std::vector<Stroke> expected{c.paste};
        if (c.copy)
            expected.push_back(*c.copy);
        // Order and number both count: gedit gives the paste and then the copy, xterm the paste
        // alone. The name and chord queries in between must therefore send nothing.
        EXPECT_EQ(output.strokes, expected);
    }
    window.window.reset();
    output.strokes.clear();
    keystrokes.postCopy();
    const std::vector<Stroke> toolkitCopy{Stroke{false, 8, 4096}};
    EXPECT_EQ(output.strokes, toolkitCopy) << "no window: the toolkit chord";
    EXPECT_EQ(terminalPasteForWindowClass(QStringLiteral("org.gnome.Terminal")), TerminalPaste::controlShiftV);
    EXPECT_EQ(terminalPasteForWindowClass(QStringLiteral("firefox")), TerminalPaste::notTerminal);
}
