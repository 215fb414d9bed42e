/*
 * Names keys by virtual key code and finds the key for a given text. A name comes from a fixed
 * table first and from the current layout otherwise; the cache inverts those names into a
 * text-to-code map and keeps it until the layout's name changes. Separately, layout names are
 * matched against Qt's English language names to get two-letter codes.
 */
#include "input/KeyboardLayoutManager.h"

#include <QLocale>

#include "input/ModifierFlags.h"
#include "platform/KeyboardLayout.h"

namespace velm {

// Holds a reference, so the layout must outlive the manager; the cache depends on its manager in
// the same way.
KeyboardLayoutManager::KeyboardLayoutManager(KeyboardLayout& layout) : m_layout(layout) {}

const QHash<int, QString>& KeyboardLayoutManager::specialKeyNames()
{
    // Built once, on the first call; the returned reference stays valid afterwards.
    static const QHash<int, QString> names = [] {
        // The keys' names as the Linux desktops show them; arrows keep their arrows.
        QHash<int, QString> table{
            {63, KeyLabels::function},
            {56, KeyLabels::shift},
            {60, KeyLabels::shift},
            {59, KeyLabels::control},
            {62, KeyLabels::control},
            {58, KeyLabels::option},
            {61, KeyLabels::option},
            {55, KeyLabels::command},
            {54, KeyLabels::rightCommand},
            {57, KeyLabels::capsLock},
            {36, QStringLiteral("Enter")},
            {51, QStringLiteral("Backspace")},
            {117, QStringLiteral("Delete")},
            {115, QStringLiteral("Home")},
            {119, QStringLiteral("End")},
            {116, QStringLiteral("Page Up")},
            {121, QStringLiteral("Page Down")},
            {126, QStringLiteral("↑")},
            {125, QStringLiteral("↓")},
            {123, QStringLiteral("←")},
            {124, QStringLiteral("→")},
            {53, QStringLiteral("Esc")},
            {49, QStringLiteral("Space")},
            {48, QStringLiteral("Tab")},
            // The Help key's place is Insert on the keyboards of this desktop.
            {114, QStringLiteral("Insert")},
        };
        // Symbols the desktop draws from its private-use area on the original keyboard.
        const std::pair<int, char32_t> privateUse[] = {
            {160, 0x1001F4}, {176, 0x1002B0}, {177, 0x1002AB}, {178, 0x1001B9}};
        // These characters lie above U+FFFF, so fromUcs4() stores each as a surrogate pair; a
        // single QChar could not hold one.
        for (const auto& [code, character] : privateUse)
            table.insert(code, QString::fromUcs4(&character, 1));
        // Position decides the name: 122 is F1 and 90 is F20. The loop below relies on exactly
        // twenty entries.
        const int functionKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                    103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (int index = 0; index < 20; ++index)
            table.insert(functionKeys[index], QStringLiteral("F%1").arg(index + 1));
        // The position is the digit, and the codes skip 90, which is F20: 89 is 7, 91 is 8. U+20E3
        // draws a keycap around the digit and keeps keypad labels apart from plain digits in
        // characterMap().
        const int keypadDigits[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
        for (int digit = 0; digit < 10; ++digit)
            table.insert(keypadDigits[digit], QString::number(digit) + QChar(0x20E3));
        const std::pair<int, const char*> keypadMarks[] = {{65, "."}, {67, "*"}, {69, "+"},
                                                           {75, "/"}, {78, "-"}, {81, "="}};
        for (const auto& [code, mark] : keypadMarks)
            table.insert(code, QString::fromLatin1(mark) + QChar(0x20E3));
        table.insert(71, QStringLiteral("☒") + QChar(0x20E3));
        table.insert(76, QStringLiteral("↩") + QChar(0x20E3));
        return table;
    }();
    return names;
}

std::optional<QString> KeyboardLayoutManager::keyName(int keyCode, int modifiers) const
{
    Q_UNUSED(modifiers);
    // Without this check the cast below would wrap, turning 65536 into key 0.
    if (keyCode < 0 || keyCode > 0xFFFF)
        return std::nullopt;
    if (const auto special = specialKeyNames().constFind(keyCode); special != specialKeyNames().cend())
        return *special;
    return m_layout.keyText(quint16(keyCode));
}

KeyboardLayoutCache::KeyboardLayoutCache(const KeyboardLayoutManager& manager) : m_manager(manager) {}

QHash<QString, int> KeyboardLayoutCache::characterMap()
{
    // The name is read on each call, which is how a layout switch is noticed; the map is rebuilt
    // only when it differs.
    const QString name = m_manager.layout().currentLayoutName();
    if (m_map && m_layoutName == name)
        return *m_map;
    QHash<QString, int> map;
    // insert() overwrites, so of two keys with one label the higher code stays: "Shift" maps to
    // 60, not 56. Special keys' labels enter the map as well.
    for (int code = 0; code <= 128; ++code)
        if (const auto label = m_manager.keyName(code, 0))
            map.insert(*label, code);
    m_layoutName = name;
    m_map = map;
    return map;
}

quint16 KeyboardLayoutCache::keyCode(const QString& character, quint16 fallback)
{
    // Applications on this desktop read a Ctrl chord by the character its key
    // types in the current layout, so the chord goes to that key in every
    // layout (Dvorak's "v" included).
    return quint16(characterMap().value(character, fallback));
}

// Looked up anew on each call, so a changed layout takes effect with the next paste.
quint16 KeyboardLayoutCache::pasteKeyCode()
{
    m_pasteKeyCode = keyCode(QStringLiteral("v"), 9);
    return *m_pasteKeyCode;
}

QString KeyboardLayoutManager::languageOfLayoutName(const QString& layoutName)
{
    // XKB names a layout by its language in English, then any variant.
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> table;
        // Starts after AnyLanguage and C, which name no language. Languages without a two-letter
        // code are left out.
        for (int value = QLocale::Abkhazian; value <= QLocale::LastLanguage; ++value) {
            const auto language = QLocale::Language(value);
            const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
            if (code.size() == 2)
                table.insert(QLocale::languageToString(language).toLower(), code);
        }
        return table;
    }();
    const QString lowered = layoutName.trimmed().toLower();
    // Tries the whole name, then drops one trailing word at a time. "Portuguese (Brazil)" fails at
    // length 19; the space at 10 leaves "portuguese", which gives "pt". Searching from end - 1
    // steps past the space just used, which would otherwise be found again forever.
    for (qsizetype end = lowered.size(); end > 0; end = lowered.lastIndexOf(QLatin1Char(' '), end - 1)) {
        const auto found = codes.constFind(lowered.left(end));
        if (found != codes.cend())
            return *found;
        if (end <= 0)
            break;
    }
    return {};
}

// Layouts of one language collapse into a single code, and names without a known language add
// nothing.
QSet<QString> KeyboardLayoutManager::keyboardInputLanguages() const
{
    QSet<QString> languages;
    for (const QString& name : m_layout.layoutNames()) {
        const QString code = languageOfLayoutName(name);
        if (!code.isEmpty())
            languages.insert(code);
    }
    return languages;
}

} // namespace velm
