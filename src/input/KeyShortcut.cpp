/*
 * Converts a shortcut between its value, a set of modifiers plus a key, and four outside forms:
 * display text, event flags with a virtual key code, a string map and JSON. One table indexed by
 * the modifier's raw value supplies labels, side-less bases, flag bits and display order. The
 * readers for text, system and map forms log a failure, return nothing and yield side-less
 * modifiers; the JSON reader throws instead and keeps the sides. Equality, ordering and hashing
 * see left and right as different, while isEquivalent() folds them together first.
 */
#include "input/KeyShortcut.h"

#include "input/ModifierFlags.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace velm {
namespace {

using Modifier = KeyShortcut::Modifier;

struct ModifierRow {
    Modifier modifier;
    QLatin1StringView label;
    Modifier base;
    // The same bit for left, right and side-less rows, so a conversion to flags loses the side.
    quint64 flag;
    int order; ///< Place in a shown shortcut: Fn, Ctrl, Alt, Shift, Super, Caps Lock.
};

// By raw value; side-specific modifiers show as their side-less key, except
// the right Command key, which is a shortcut of its own.
constexpr ModifierRow kModifierRows[] = {
    {Modifier::commandLeft, KeyLabels::command, Modifier::command, 0x100000, 4},
    {Modifier::commandRight, KeyLabels::rightCommand, Modifier::command, 0x100000, 4},
    {Modifier::command, KeyLabels::command, Modifier::command, 0x100000, 4},
    {Modifier::optionLeft, KeyLabels::option, Modifier::option, 0x80000, 2},
    {Modifier::optionRight, KeyLabels::option, Modifier::option, 0x80000, 2},
    {Modifier::option, KeyLabels::option, Modifier::option, 0x80000, 2},
    {Modifier::controlLeft, KeyLabels::control, Modifier::control, 0x40000, 1},
    {Modifier::controlRight, KeyLabels::control, Modifier::control, 0x40000, 1},
    {Modifier::control, KeyLabels::control, Modifier::control, 0x40000, 1},
    {Modifier::shiftLeft, KeyLabels::shift, Modifier::shift, 0x20000, 3},
    {Modifier::shiftRight, KeyLabels::shift, Modifier::shift, 0x20000, 3},
    {Modifier::shift, KeyLabels::shift, Modifier::shift, 0x20000, 3},
    {Modifier::function, KeyLabels::function, Modifier::function, 0x800000, 0},
    {Modifier::capsLock, KeyLabels::capsLock, Modifier::capsLock, 0x10000, 5},
};

// Row n holds raw value n + 1, so the table must stay in the enum's order and the value must lie
// in 1...14: commandRight, raw 2, reads row 1.
const ModifierRow& rowOf(Modifier modifier)
{
    return kModifierRows[quint64(modifier) - 1];
}

// Folding can shrink the set: left and right Command both become command, so two entries turn into
// one.
std::set<Modifier> basesOf(const std::set<Modifier>& modifiers)
{
    std::set<Modifier> bases;
    for (Modifier modifier : modifiers)
        bases.insert(baseModifierOf(modifier));
    return bases;
}

// Raw values in ascending order (the set's own order).
std::vector<quint64> rawValues(const std::set<Modifier>& modifiers)
{
    std::vector<quint64> values;
    for (Modifier modifier : modifiers)
        values.push_back(quint64(modifier));
    return values;
}

// "7" and "+7" give 7; "", "+", "-1", " 7" and "++7" give none.
std::optional<quint64> parseUnsigned(const QString& text)
{
    // Digits with an optional leading plus sign, nothing else.
    QStringView digits(text);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    // The empty check is needed because all_of is true for no characters. The limit of 128 shuts
    // out digits of other scripts, which isDigit() accepts.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    bool ok = false;
    // Digits alone can still exceed 64 bits; ok turns false then and the result is none.
    const quint64 value = digits.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Marked noreturn so that decodeKeyCode() may end with this call and decode() may dereference its
// optionals after it.
[[noreturn]] void throwDataCorrupted(const QString& description)
{
    throw DomainError(QString::fromLatin1(kKeyDecodingErrorDomain), kDataCorruptedErrorCode, description);
}

} // namespace

// This range check is what keeps rowOf() inside its table for values read from storage: 0 and 15
// give none.
std::optional<Modifier> modifierFromRawValue(quint64 rawValue)
{
    if (rawValue < 1 || rawValue > 14)
        return std::nullopt;
    return Modifier(rawValue);
}

QString symbolOf(Modifier modifier)
{
    return rowOf(modifier).label;
}
// A base is its own base, so folding a set twice changes nothing.
Modifier baseModifierOf(Modifier modifier)
{
    return rowOf(modifier).base;
}
quint64 flagMaskOf(Modifier modifier)
{
    return rowOf(modifier).flag;
}

KeyCode keyCodeOf(Modifier modifier)
{
    switch (modifier) {
    case Modifier::commandRight: return KeyCode::rightCommand;
    case Modifier::commandLeft:
    case Modifier::command: return KeyCode::leftCommand;
    case Modifier::optionRight: return KeyCode::rightOption;
    case Modifier::optionLeft:
    case Modifier::option: return KeyCode::leftOption;
    case Modifier::controlRight: return KeyCode::rightControl;
    case Modifier::controlLeft:
    case Modifier::control: return KeyCode::leftControl;
    case Modifier::shiftRight: return KeyCode::rightShift;
    case Modifier::shiftLeft:
    case Modifier::shift: return KeyCode::leftShift;
    case Modifier::function: return KeyCode::function;
    case Modifier::capsLock: return KeyCode::capsLock;
    }
    // Reached only by a value outside the enum; the cases above cover all fourteen modifiers.
    return KeyCode::unknown;
}

// Not the inverse of keyCodeOf() for sided modifiers: commandRight gives the key rightCommand,
// which comes back as the side-less command.
std::optional<Modifier> modifierOf(KeyCode key)
{
    switch (key) {
    case KeyCode::function: return Modifier::function;
    case KeyCode::capsLock: return Modifier::capsLock;
    case KeyCode::leftControl:
    case KeyCode::rightControl: return Modifier::control;
    case KeyCode::leftShift:
    case KeyCode::rightShift: return Modifier::shift;
    case KeyCode::leftOption:
    case KeyCode::rightOption: return Modifier::option;
    case KeyCode::leftCommand:
    case KeyCode::rightCommand: return Modifier::command;
    default: return std::nullopt;
    }
}

KeyCode decodeKeyCode(quint64 rawValue)
{
    if (const auto key = keyCodeFromRawValue(rawValue))
        return *key;
    throwDataCorrupted(QStringLiteral("Invalid raw value for KeyCode"));
}

QString KeyShortcut::displayString() const
{
    std::vector<Modifier> shown(modifiers.begin(), modifiers.end());
    // The set iterates by raw value, which puts Command (3) before Shift (12); sorting by order
    // shows Shift first. Left and right Command tie at 4, and the stable sort keeps left before
    // right.
    std::stable_sort(shown.begin(), shown.end(),
                     [](Modifier a, Modifier b) { return rowOf(a).order < rowOf(b).order; });
    QStringList names;
    for (Modifier modifier : shown) {
        const QString name = symbolOf(modifier);
        if (!names.contains(name)) // left and right Ctrl are one Ctrl
            names.append(name);
    }
    names.append(displayName(key));
    return names.join(KeyLabels::separator);
}

// Control plus Shift gives 0x40000 | 0x20000 = 0x60000. Fn and Caps Lock bits are written too,
// although fromSystemRepresentation() does not read them back.
std::pair<quint64, quint16> KeyShortcut::systemRepresentation() const
{
    quint64 flags = 0;
    for (Modifier modifier : modifiers)
        flags |= flagMaskOf(modifier);
    return {flags, virtualKeyCode(key)};
}

// Right Command and Shift are written as "2,12". The sides are stored, but fromSerializedData()
// folds them on reading.
QMap<QString, QString> KeyShortcut::serializedData() const
{
    QStringList raw;
    for (Modifier modifier : modifiers)
        raw.append(QString::number(quint64(modifier)));
    return {{QStringLiteral("modifier"), raw.join(u',')}, {QStringLiteral("key"), QString::number(quint64(key))}};
}

// The counterpart of decode(), which restores the same sides. The array follows the set's order,
// so equal shortcuts encode alike.
QJsonObject KeyShortcut::encoded() const
{
    QJsonArray raw;
    for (Modifier modifier : modifiers)
        raw.append(qint64(modifier));
    return {{QStringLiteral("modifiers"), raw}, {QStringLiteral("key"), qint64(key)}};
}

std::set<Modifier> KeyShortcut::normalizedModifiers() const
{
    return basesOf(modifiers);
}

// Left Command+A and side-less Command+A are equivalent here, yet differ under operator==.
bool KeyShortcut::isEquivalent(const KeyShortcut& other) const
{
    return key == other.key && normalizedModifiers() == other.normalizedModifiers();
}

std::optional<KeyShortcut> KeyShortcut::fromDisplayString(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Empty pieces are dropped, so a text of plus signs alone leaves no pieces and fails at the
    // key check below.
    const QStringList pieces = text.split(u'+', Qt::SkipEmptyParts);
    std::optional<KeyCode> key;
    if (!pieces.isEmpty()) {
        // The last piece must match a key's name exactly, including case. If several keys share a
        // name, the first in declaration order wins.
        for (KeyCode candidate : allKeyCodes()) {
            if (displayName(candidate) == pieces.last()) {
                key = candidate;
                break;
            }
        }
    }
    if (!key) {
        logErrorMessage(QStringLiteral("Failed to create KeyShortcut from display string: ") + text);
        return std::nullopt;
    }
    std::set<Modifier> found;
    // Every piece before the key is taken as a modifier name; one that matches no label is skipped
    // without failing the whole text.
    for (qsizetype index = 0; index + 1 < pieces.size(); ++index) {
        for (const ModifierRow& row : kModifierRows) {
            // "Ctrl" stands in three rows and the first, controlLeft, is the one found. The
            // basesOf() call at the end turns it into the side-less control.
            if (row.label == pieces.at(index)) {
                found.insert(row.modifier);
                break;
            }
        }
    }
    logDebug(QStringLiteral("Created KeyShortcut from display string: ") + text);
    return KeyShortcut{basesOf(found), *key};
}

// Looks at the Command, Option, Control and Shift bits and ignores the rest. The modifiers are
// inserted side-less, so no folding is needed.
std::optional<KeyShortcut> KeyShortcut::fromSystemRepresentation(quint64 flags, quint16 keyCode)
{
    std::set<Modifier> found;
    if (flags & 0x100000)
        found.insert(Modifier::command);
    if (flags & 0x80000)
        found.insert(Modifier::option);
    if (flags & 0x40000)
        found.insert(Modifier::control);
    if (flags & 0x20000)
        found.insert(Modifier::shift);
    const auto key = keyCodeFromVirtualKeyCode(keyCode);
    if (!key) {
        logErrorMessage(QStringLiteral("Failed to create KeyShortcut from system representation"));
        return std::nullopt;
    }
    KeyShortcut shortcut{found, *key};
    logDebug(QStringLiteral("Created KeyShortcut from system representation: ") + shortcut.displayString());
    return shortcut;
}

std::optional<KeyShortcut> KeyShortcut::fromSerializedData(const QMap<QString, QString>& data)
{
    const auto modifierText = data.constFind(QStringLiteral("modifier"));
    const auto keyText = data.constFind(QStringLiteral("key"));
    std::optional<KeyCode> key;
    // Both entries must exist, even when there are no modifiers: an empty "modifier" text is
    // valid, an absent one fails.
    if (modifierText != data.cend() && keyText != data.cend()) {
        if (const auto raw = parseUnsigned(*keyText))
            key = keyCodeFromRawValue(*raw);
    }
    if (!key) {
        logErrorMessage(QStringLiteral("Failed to create KeyShortcut from serialized data"));
        return std::nullopt;
    }
    std::set<Modifier> found;
    // A key is set only if both entries were found, so modifierText can be dereferenced here.
    // Pieces that are no number or lie outside 1...14 are skipped: "2,x,99,12" gives command and
    // shift.
    for (const QString& piece : modifierText->split(u',', Qt::SkipEmptyParts)) {
        if (const auto raw = parseUnsigned(piece))
            if (const auto modifier = modifierFromRawValue(*raw))
                found.insert(*modifier);
    }
    KeyShortcut shortcut{basesOf(found), *key};
    logDebug(QStringLiteral("Created KeyShortcut from serialized data: ") + shortcut.displayString());
    return shortcut;
}

// Stricter than the other readers: one bad modifier rejects the whole object. An empty array is
// accepted, and repeated values merge in the set.
KeyShortcut KeyShortcut::decode(const QJsonObject& object)
{
    const QJsonValue modifiersValue = object.value(QStringLiteral("modifiers"));
    const QJsonValue keyValue = object.value(QStringLiteral("key"));
    if (!modifiersValue.isArray() || !keyValue.isDouble())
        throwDataCorrupted(QStringLiteral("Missing or mistyped value"));
    std::set<Modifier> found;
    for (const QJsonValue& element : modifiersValue.toArray()) {
        const double raw = element.toDouble(-1);
        // Comparing with the truncated value rejects fractions: 2.5 becomes 2 and no longer
        // matches. Negative values are refused before the cast to unsigned.
        const auto modifier = element.isDouble() && raw == double(qint64(raw)) && raw >= 0
                                  ? modifierFromRawValue(quint64(raw))
                                  : std::nullopt;
        if (!modifier)
            throwDataCorrupted(QStringLiteral("Invalid raw value for Modifier"));
        found.insert(*modifier);
    }
    const double rawKey = keyValue.toDouble();
    // The same whole-number test as for modifiers; a whole number without a key, such as 50, also
    // ends in the throw below.
    const auto key =
        rawKey >= 0 && rawKey == double(qint64(rawKey)) ? keyCodeFromRawValue(quint64(rawKey)) : std::nullopt;
    if (!key)
        throwDataCorrupted(QStringLiteral("Invalid key code"));
    return KeyShortcut{found, *key};
}

// Fewer modifiers sort first, whatever the key. Equal sets fall to the key's usage, and sets of
// equal size compare by raw values in ascending order: {command} is 3 and precedes {shift}, 12.
bool operator<(const KeyShortcut& left, const KeyShortcut& right)
{
    if (left.modifiers.size() != right.modifiers.size())
        return left.modifiers.size() < right.modifiers.size();
    if (left.modifiers == right.modifiers)
        return quint64(left.key) < quint64(right.key);
    return rawValues(left.modifiers) < rawValues(right.modifiers);
}

// Hashes the same data operator== compares, in the set's fixed order, so equal shortcuts hash
// equally. Shortcuts that are merely equivalent need not.
size_t qHash(const KeyShortcut& shortcut, size_t seed)
{
    seed = qHashMulti(seed, shortcut.modifiers.size());
    for (Modifier modifier : shortcut.modifiers)
        seed = qHashMulti(seed, quint64(modifier));
    return qHashMulti(seed, quint64(shortcut.key));
}

} // namespace velm
