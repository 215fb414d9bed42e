/*
 * Translates between key codes, virtual key codes, display names and modifier bits. kKeyRows is
 * the base: rowOf finds a row by the key's raw value, keyCodeFromVirtualKeyCode scans the rows in
 * order, and allKeyCodes hands out their keys in that same order. A key without a platform code
 * borrows the low 16 bits of its raw value, a rule both directions of the conversion have to
 * share. displayName tries the exceptions first, then arithmetic on the key's position, and last
 * the split case name. The lookup containers are built on first use and kept for the life of the
 * program.
 */
#include "input/KeyCode.h"

#include "input/ModifierFlags.h"
#include "util/Logger.h"

#include <QHash>

#include <array>
#include <vector>

namespace velm {
namespace {

// Zero could not mark a missing code, since it is the virtual key code of the letter A.
constexpr quint16 kNoVirtualKey = 0xFFFF;

// One key of the table. The key must be unique, because rowOf keeps just the last row for a raw
// value. The case name is more than a label for maintainers: displayName splits it into the words
// shown to the user when no earlier rule applies.
struct KeyRow {
    KeyCode key;
    const char* caseName;
    quint16 virtualKey; ///< kNoVirtualKey when the platform has no code for it.
};

// clang-format off
constexpr KeyRow kKeyRows[] = {
    {KeyCode::function, "function", 63},
    {KeyCode::a, "a", 0}, {KeyCode::b, "b", 11}, {KeyCode::c, "c", 8}, {KeyCode::d, "d", 2},
    {KeyCode::e, "e", 14}, {KeyCode::f, "f", 3}, {KeyCode::g, "g", 5}, {KeyCode::h, "h", 4},
    {KeyCode::i, "i", 34}, {KeyCode::j, "j", 38}, {KeyCode::k, "k", 40}, {KeyCode::l, "l", 37},
    {KeyCode::m, "m", 46}, {KeyCode::n, "n", 45}, {KeyCode::o, "o", 31}, {KeyCode::p, "p", 35},
    {KeyCode::q, "q", 12}, {KeyCode::r, "r", 15}, {KeyCode::s, "s", 1}, {KeyCode::t, "t", 17},
    {KeyCode::u, "u", 32}, {KeyCode::v, "v", 9}, {KeyCode::w, "w", 13}, {KeyCode::x, "x", 7},
    {KeyCode::y, "y", 16}, {KeyCode::z, "z", 6},
    {KeyCode::one, "one", 18}, {KeyCode::two, "two", 19}, {KeyCode::three, "three", 20},
    {KeyCode::four, "four", 21}, {KeyCode::five, "five", 23}, {KeyCode::six, "six", 22},
    {KeyCode::seven, "seven", 26}, {KeyCode::eight, "eight", 28}, {KeyCode::nine, "nine", 25},
    {KeyCode::zero, "zero", 29},
    {KeyCode::returnKey, "returnKey", 36}, {KeyCode::escape, "escape", 53}, {KeyCode::deleteKey, "delete", 51},
    {KeyCode::tab, "tab", 48}, {KeyCode::space, "space", 49}, {KeyCode::minus, "minus", 27},
    {KeyCode::equals, "equals", 24}, {KeyCode::leftBracket, "leftBracket", 33},
    {KeyCode::rightBracket, "rightBracket", 30}, {KeyCode::backslash, "backslash", 42},
    {KeyCode::semicolon, "semicolon", 41}, {KeyCode::apostrophe, "apostrophe", 39}, {KeyCode::grave, "grave", 50},
    {KeyCode::comma, "comma", 43}, {KeyCode::period, "period", 47}, {KeyCode::forwardSlash, "forwardSlash", 44},
    {KeyCode::capsLock, "capsLock", 57},
    {KeyCode::f1, "f1", 122}, {KeyCode::f2, "f2", 120}, {KeyCode::f3, "f3", 99}, {KeyCode::f4, "f4", 118},
    {KeyCode::f5, "f5", 96}, {KeyCode::f6, "f6", 97}, {KeyCode::f7, "f7", 98}, {KeyCode::f8, "f8", 100},
    {KeyCode::f9, "f9", 101}, {KeyCode::f10, "f10", 109}, {KeyCode::f11, "f11", 103}, {KeyCode::f12, "f12", 111},
    {KeyCode::printScreen, "printScreen", kNoVirtualKey}, {KeyCode::scrollLock, "scrollLock", kNoVirtualKey},
    {KeyCode::pause, "pause", kNoVirtualKey}, {KeyCode::insert, "insert", kNoVirtualKey},
    {KeyCode::home, "home", 115}, {KeyCode::pageUp, "pageUp", 116}, {KeyCode::deleteForward, "deleteForward", 117},
    {KeyCode::end, "end", 119}, {KeyCode::pageDown, "pageDown", 121},
    {KeyCode::rightArrow, "rightArrow", 124}, {KeyCode::leftArrow, "leftArrow", 123},
    {KeyCode::downArrow, "downArrow", 125}, {KeyCode::upArrow, "upArrow", 126},
    {KeyCode::keypadNumLock, "keypadNumLock", kNoVirtualKey}, {KeyCode::keypadDivide, "keypadDivide", 75},
    {KeyCode::keypadMultiply, "keypadMultiply", 67}, {KeyCode::keypadMinus, "keypadMinus", 78},
    {KeyCode::keypadPlus, "keypadPlus", 69}, {KeyCode::keypadEnter, "keypadEnter", 76},
    {KeyCode::keypad1, "keypad1", 83}, {KeyCode::keypad2, "keypad2", 84}, {KeyCode::keypad3, "keypad3", 85},
    {KeyCode::keypad4, "keypad4", 86}, {KeyCode::keypad5, "keypad5", 87}, {KeyCode::keypad6, "keypad6", 88},
    {KeyCode::keypad7, "keypad7", 89}, {KeyCode::keypad8, "keypad8", 91}, {KeyCode::keypad9, "keypad9", 92},
    {KeyCode::keypad0, "keypad0", 82}, {KeyCode::keypadDecimal, "keypadDecimal", 65},
    {KeyCode::nonUSBackslash, "nonUSBackslash", kNoVirtualKey}, {KeyCode::application, "application", kNoVirtualKey},
    {KeyCode::power, "power", kNoVirtualKey}, {KeyCode::keypadEquals, "keypadEquals", 81},
    {KeyCode::f13, "f13", 105}, {KeyCode::f14, "f14", 107}, {KeyCode::f15, "f15", 113}, {KeyCode::f16, "f16", 106},
    {KeyCode::f17, "f17", 64}, {KeyCode::f18, "f18", 79}, {KeyCode::f19, "f19", 80}, {KeyCode::f20, "f20", 90},
    {KeyCode::f21, "f21", kNoVirtualKey}, {KeyCode::f22, "f22", kNoVirtualKey}, {KeyCode::f23, "f23", kNoVirtualKey},
    {KeyCode::f24, "f24", kNoVirtualKey},
    {KeyCode::execute, "execute", kNoVirtualKey}, {KeyCode::help, "help", 114},
    {KeyCode::menu, "menu", kNoVirtualKey}, {KeyCode::select, "select", kNoVirtualKey},
    {KeyCode::stop, "stop", kNoVirtualKey}, {KeyCode::again, "again", kNoVirtualKey},
    {KeyCode::undo, "undo", kNoVirtualKey}, {KeyCode::cut, "cut", kNoVirtualKey}, {KeyCode::copy, "copy", kNoVirtualKey},
    {KeyCode::paste, "paste", kNoVirtualKey}, {KeyCode::find, "find", kNoVirtualKey},
    {KeyCode::mute, "mute", 74}, {KeyCode::volumeUp, "volumeUp", 72}, {KeyCode::volumeDown, "volumeDown", 73},
    {KeyCode::lockingCapsLock, "lockingCapsLock", kNoVirtualKey}, {KeyCode::lockingNumLock, "lockingNumLock", kNoVirtualKey},
    {KeyCode::lockingScrollLock, "lockingScrollLock", kNoVirtualKey}, {KeyCode::keypadComma, "keypadComma", kNoVirtualKey},
    {KeyCode::keypadEqualSign, "keypadEqualSign", kNoVirtualKey},
    {KeyCode::international1, "international1", kNoVirtualKey}, {KeyCode::international2, "international2", kNoVirtualKey},
    {KeyCode::international3, "international3", kNoVirtualKey}, {KeyCode::international4, "international4", kNoVirtualKey},
    {KeyCode::international5, "international5", kNoVirtualKey}, {KeyCode::international6, "international6", kNoVirtualKey},
    {KeyCode::international7, "international7", kNoVirtualKey}, {KeyCode::international8, "international8", kNoVirtualKey},
    {KeyCode::international9, "international9", kNoVirtualKey},
    {KeyCode::lang1, "lang1", kNoVirtualKey}, {KeyCode::lang2, "lang2", kNoVirtualKey}, {KeyCode::lang3, "lang3", kNoVirtualKey},
    {KeyCode::lang4, "lang4", kNoVirtualKey}, {KeyCode::lang5, "lang5", kNoVirtualKey}, {KeyCode::lang6, "lang6", kNoVirtualKey},
    {KeyCode::lang7, "lang7", kNoVirtualKey}, {KeyCode::lang8, "lang8", kNoVirtualKey}, {KeyCode::lang9, "lang9", kNoVirtualKey},
    {KeyCode::alternateErase, "alternateErase", kNoVirtualKey}, {KeyCode::sysReqAttention, "sysReqAttention", kNoVirtualKey},
    {KeyCode::cancel, "cancel", kNoVirtualKey}, {KeyCode::clear, "clear", kNoVirtualKey},
    {KeyCode::prior, "prior", kNoVirtualKey}, {KeyCode::returnKey2, "returnKey2", kNoVirtualKey},
    {KeyCode::separator, "separator", kNoVirtualKey}, {KeyCode::out, "out", kNoVirtualKey},
    {KeyCode::oper, "oper", kNoVirtualKey}, {KeyCode::clearAgain, "clearAgain", kNoVirtualKey},
    {KeyCode::crSelProps, "crSelProps", kNoVirtualKey}, {KeyCode::exSel, "exSel", kNoVirtualKey},
    {KeyCode::leftControl, "leftControl", 59}, {KeyCode::leftShift, "leftShift", 56},
    {KeyCode::leftOption, "leftOption", 58}, {KeyCode::leftCommand, "leftCommand", 55},
    {KeyCode::rightControl, "rightControl", 62}, {KeyCode::rightShift, "rightShift", 60},
    {KeyCode::rightOption, "rightOption", 61}, {KeyCode::rightCommand, "rightCommand", 54},
    {KeyCode::unknown, "unknown", kNoVirtualKey},
};
// clang-format on
static_assert(std::size(kKeyRows) == 170);

// Names that do not follow the split-the-case-name rule: the keys' names as
// the Linux desktops show them.
const QHash<KeyCode, QString>& displayNameExceptions()
{
    // An entry here wins over each rule in displayName, so this is the place to change a single
    // key's label. Left and right Control share one label, as do the Shift and the Option keys, so
    // the text alone does not tell the sides apart. Right Command reads a label constant of its
    // own.
    static const QHash<KeyCode, QString> names{
        {KeyCode::function, KeyLabels::function},
        {KeyCode::capsLock, KeyLabels::capsLock},
        {KeyCode::returnKey, QStringLiteral("Enter")},
        {KeyCode::pause, QStringLiteral("Pause")},
        {KeyCode::escape, QStringLiteral("Esc")},
        {KeyCode::power, QStringLiteral("Power")},
        {KeyCode::deleteKey, QStringLiteral("Backspace")},
        {KeyCode::deleteForward, QStringLiteral("Delete")},
        {KeyCode::rightArrow, QStringLiteral("→")},
        {KeyCode::leftArrow, QStringLiteral("←")},
        {KeyCode::downArrow, QStringLiteral("↓")},
        {KeyCode::upArrow, QStringLiteral("↑")},
        {KeyCode::tab, QStringLiteral("Tab")},
        {KeyCode::nonUSBackslash, QStringLiteral("Non-US Backslash")},
        {KeyCode::space, QStringLiteral("Space")},
        {KeyCode::keypadEqualSign, QStringLiteral("Keypad Equal Sign")},
        {KeyCode::minus, QStringLiteral("-")},
        {KeyCode::equals, QStringLiteral("=")},
        {KeyCode::keypadEquals, QStringLiteral("Keypad Equals")},
        {KeyCode::leftBracket, QStringLiteral("[")},
        {KeyCode::rightBracket, QStringLiteral("]")},
        {KeyCode::sysReqAttention, QStringLiteral("SysReq/Attention")},
        {KeyCode::semicolon, QStringLiteral(";")},
        {KeyCode::apostrophe, QStringLiteral("'")},
        {KeyCode::crSelProps, QStringLiteral("CrSel/Props")},
        {KeyCode::exSel, QStringLiteral("ExSel")},
        {KeyCode::comma, QStringLiteral(",")},
        {KeyCode::period, QStringLiteral(".")},
        {KeyCode::forwardSlash, QStringLiteral("/")},
        {KeyCode::returnKey2, QStringLiteral("Return")},
        {KeyCode::leftControl, KeyLabels::control},
        {KeyCode::rightControl, KeyLabels::control},
        {KeyCode::leftShift, KeyLabels::shift},
        {KeyCode::rightShift, KeyLabels::shift},
        {KeyCode::leftOption, KeyLabels::option},
        {KeyCode::rightOption, KeyLabels::option},
        {KeyCode::leftCommand, KeyLabels::command},
        {KeyCode::rightCommand, KeyLabels::rightCommand},
        {KeyCode::unknown, QStringLiteral("Unknown")},
        {KeyCode::backslash, QStringLiteral("\\")},
        {KeyCode::grave, QStringLiteral("`")},
    };
    return names;
}

// Null for a value that no row holds, which is how callers tell a real key from an arbitrary
// number. The stored pointers stay valid because they point into the constant table.
const KeyRow* rowOf(KeyCode key)
{
    static const QHash<quint64, const KeyRow*> rows = [] {
        QHash<quint64, const KeyRow*> byUsage;
        for (const KeyRow& row : kKeyRows)
            byUsage.insert(quint64(row.key), &row);
        return byUsage;
    }();
    return rows.value(quint64(key), nullptr);
}

// "keypadNumLock" -> "Keypad Num Lock", "lang1" -> "Lang 1".
QString splitCaseName(const QString& name)
{
    QString words;
    for (qsizetype index = 0; index < name.size(); ++index) {
        const QChar character = name.at(index);
        // A capital starts a word, and so does the first digit of a run, so digits stay together:
        // "keypad7" gives "Keypad 7", while "f12" would give "F 12". That is why displayName must
        // deal with the function keys before it comes here. The first character never gets a space
        // in front.
        const bool startsWord =
            index > 0 && (character.isUpper() || (character.isDigit() && !name.at(index - 1).isDigit()));
        if (startsWord)
            words += u' ';
        words += index == 0 || startsWord ? character.toUpper() : character;
    }
    return words;
}

} // namespace

// The span points into a static vector that is not changed after it is built, so callers may keep
// it. The order is that of kKeyRows, not of the numeric values.
std::span<const KeyCode> allKeyCodes()
{
    static const std::vector<KeyCode> keys = [] {
        std::vector<KeyCode> list;
        for (const KeyRow& row : kKeyRows)
            list.push_back(row.key);
        return list;
    }();
    return keys;
}

std::optional<KeyCode> keyCodeFromRawValue(quint64 rawValue)
{
    // The cast by itself proves nothing about the number; only a matching row makes it a key.
    // KeyCode::unknown has a row too, so its raw value returns that key and not an empty result.
    if (const KeyRow* row = rowOf(KeyCode(rawValue)))
        return row->key;
    return std::nullopt;
}

QString displayName(KeyCode key)
{
    // Both calls return the same static hash, which makes the comparison with cend() valid.
    if (const auto exception = displayNameExceptions().constFind(key); exception != displayNameExceptions().cend())
        return *exception;
    const quint64 usage = quint64(key);
    // Needs the letters to be consecutive: C is 2 past A, so 'A' + 2 gives "C". Letters are shown
    // in upper case.
    if (key >= KeyCode::a && key <= KeyCode::z)
        return QString(QChar(u'A' + int(usage - quint64(KeyCode::a))));
    // The digits run from one to nine with zero after nine, as on the keyboard, so "3" comes from
    // an offset of 2 plus 1 and zero needs a case of its own.
    if (key >= KeyCode::one && key <= KeyCode::nine)
        return QString::number(usage - quint64(KeyCode::one) + 1);
    if (key == KeyCode::zero)
        return QStringLiteral("0");
    if (key >= KeyCode::f1 && key <= KeyCode::f12)
        return QStringLiteral("F%1").arg(usage - quint64(KeyCode::f1) + 1);
    // The upper function keys form a separate block, so they count from their own start: F15 is 2
    // past F13, and 2 + 13 gives 15.
    if (key >= KeyCode::f13 && key <= KeyCode::f24)
        return QStringLiteral("F%1").arg(usage - quint64(KeyCode::f13) + 13);
    const KeyRow* row = rowOf(key);
    // Keys such as Page Up and the keypad digits end here. A value outside the table gives an
    // empty string.
    return row ? splitCaseName(QString::fromLatin1(row->caseName)) : QString();
}

KeyCategory category(KeyCode key)
{
    // Relies on the keys being numbered in HID usage order. The first range holds letters, digits,
    // Return, Escape, Backspace, Tab, Space and punctuation; the second holds the navigation keys,
    // the arrows and the keypad, along with Power. Caps Lock, F1 to F12, Print Screen, Scroll Lock
    // and Pause fall between the two and are special, as are F13 and what follows it, the
    // modifiers included.
    const bool typing =
        (key >= KeyCode::a && key <= KeyCode::forwardSlash) || (key >= KeyCode::insert && key <= KeyCode::keypadEquals);
    return typing ? KeyCategory::normalKey : KeyCategory::specialKey;
}

// Gives a number for any key, so callers cannot tell from the result that the platform has no
// code. The fallback is the low 16 bits of the raw value: F21, HID usage 0x70, gives 112 and logs
// a message on each call.
quint16 virtualKeyCode(KeyCode key)
{
    const KeyRow* row = rowOf(key);
    if (row && row->virtualKey != kNoVirtualKey)
        return row->virtualKey;
    logMessage(QStringLiteral("HID Keycode not mapped: %1").arg(quint64(key)));
    return quint16(quint64(key) & 0xFFFF);
}

std::optional<KeyCode> keyCodeFromVirtualKeyCode(quint16 code)
{
    for (const KeyRow& row : kKeyRows) {
        // Must mirror the fallback in virtualKeyCode, or keys without a platform code could no
        // longer be found again: 112 matches F21 only through this expression.
        const quint16 rowCode = row.virtualKey != kNoVirtualKey ? row.virtualKey : quint16(quint64(row.key) & 0xFFFF);
        // The first match wins, so where a borrowed value equals another row's code, the order of
        // kKeyRows decides the result. Moving rows can therefore change what a code maps to.
        if (rowCode == code)
            return row.key;
    }
    return std::nullopt;
}

// The range spans the left and right Control, Shift, Option and Command keys, which are numbered
// in one block. Fn and Caps Lock lie outside it and are named one by one.
bool isModifier(KeyCode key)
{
    return key == KeyCode::function || key == KeyCode::capsLock ||
           (key >= KeyCode::leftControl && key <= KeyCode::rightCommand);
}

// One bit per kind of modifier, the same for left and right, so the side is lost. The bits do not
// overlap and can be combined with OR: Control and Shift give 0x40000 | 0x20000 = 0x60000.
// HIDManager builds its mask this way before converting it to Carbon flags.
quint64 modifierFlag(KeyCode key)
{
    switch (key) {
    case KeyCode::function: return 0x800000;
    case KeyCode::capsLock: return 0x10000;
    case KeyCode::leftControl:
    case KeyCode::rightControl: return 0x40000;
    case KeyCode::leftShift:
    case KeyCode::rightShift: return 0x20000;
    case KeyCode::leftOption:
    case KeyCode::rightOption: return 0x80000;
    case KeyCode::leftCommand:
    case KeyCode::rightCommand: return 0x100000;
    // Zero adds nothing to a mask, so callers may pass a key that is no modifier.
    default: return 0;
    }
}

} // namespace velm
