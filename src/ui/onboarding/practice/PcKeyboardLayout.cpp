/*
 * Turns the caps of a keyboard layout into a list of placed keys and answers lookups on that list.
 * `buildKeys` makes the shapes, with US caps as fallback, a `Placer` converts unit positions into
 * frames in points, and the sorted result is kept in one static list beside the legends it was
 * built from. `setLegends` replaces both, while `keys`, `keySpec`, `keyFrame`, `unionFrame` and
 * the last part of `displayName` read the list at each call, so their answers follow the caps set
 * last. No lock guards the two statics, so setting legends must not overlap with a read on another
 * thread.
 */
#include "ui/onboarding/practice/PcKeyboardLayout.h"

#include <tuple>

namespace velm::PcKeyboardLayout {

namespace {

using Kind = OnboardingKeyContent::Kind;

OnboardingKeyShape key(qreal units, OnboardingKeyContent content, std::optional<quint16> code)
{
    return {units, std::move(content), code};
}

OnboardingKeyContent centerFace(const QString& text, qreal size)
{
    OnboardingKeyContent c;
    c.kind = Kind::center;
    c.text = text;
    c.size = size;
    return c;
}

// `symbol` is the name of a symbol image, not text to show; `displayName` therefore can't use the
// `text` of such a face and picks a word by key code.
OnboardingKeyContent symbolFace(Kind kind, const QString& symbol, bool trailing)
{
    OnboardingKeyContent c;
    c.kind = kind;
    c.text = symbol;
    c.trailing = trailing;
    return c;
}

OnboardingKeyContent kindFace(Kind kind, bool trailing = false)
{
    OnboardingKeyContent c;
    c.kind = kind;
    c.trailing = trailing;
    return c;
}

/// A modifier as this desktop prints it: the word only, no corner glyph.
OnboardingKeyContent modifierFace(const QString& label, bool trailing)
{
    OnboardingKeyContent c;
    c.kind = Kind::modifier;
    c.label = label;
    c.trailing = trailing;
    return c;
}

/// The cap a key shows: the layout's characters where it has them, else the
/// US ones given.
OnboardingKeyShape characterKey(quint16 code, const QString& usShifted, const QString& usPlain, const Legends& legends)
{
    // The US pair is replaced as a whole: once the layout gives a plain character, its shifted one
    // is taken too, even if empty, so a cap never mixes characters of two layouts.
    QString plain = usPlain;
    QString shifted = usShifted;
    if (const auto found = legends.constFind(code); found != legends.constEnd() && !found->plain.isEmpty()) {
        plain = found->plain;
        shifted = found->shifted;
    }
    // A letter key prints one capital, as "q" with "Q" gives "Q". The last test asks for a
    // character that has a distinct upper case, so letters of scripts without case are shown as
    // they are, and "1" with "!" goes on to the two-line face.
    const bool letter = plain.size() == 1 && plain.at(0).isLetter() &&
                        (shifted.isEmpty() || shifted == plain.toUpper()) && plain.toUpper() != plain;
    if (letter || shifted.isEmpty() || shifted == plain) {
        const QString text = letter ? plain.toUpper() : plain;
        // F and J in the US table carry the home-row bump. It belongs to the key's place, so it
        // stays on codes 3 and 38 whatever single character the layout puts there.
        if (code == 3 || code == 38) {
            OnboardingKeyContent c;
            c.kind = Kind::homeLetter;
            c.text = text;
            return key(1, c, code);
        }
        return key(1, centerFace(text, 19), code);
    }
    OnboardingKeyContent c;
    c.kind = Kind::dual;
    c.text = shifted;
    c.second = plain;
    return key(1, c, code);
}

/// The key between the left Shift and Z is there when the layout needs it:
/// when it types a character no other key shows.
bool needsIsoKey(const Legends& legends)
{
    // Without legends for this code, as with the US caps at the start, the keyboard keeps its
    // 104-key form.
    const auto iso = legends.constFind(kIsoKey);
    if (iso == legends.constEnd() || iso->plain.isEmpty())
        return false;
    // Only the plain character of the key counts. If it is "<" and the comma key has "<" as its
    // shifted character, the key adds nothing and is left out; if no other key has "<" on either
    // level, it is drawn.
    for (auto other = legends.constBegin(); other != legends.constEnd(); ++other) {
        if (other.key() != kIsoKey && (other->plain == iso->plain || other->shifted == iso->plain))
            return false;
    }
    return true;
}

// Gives a value for the four arrow codes only, so callers may dereference the result without a
// check just for those.
std::optional<OnboardingKeyShape> arrowSpec(quint16 keyCode)
{
    switch (keyCode) {
    case kLeftArrow: return key(1, centerFace(QStringLiteral("\u25C0"), 11), keyCode);
    case kRightArrow: return key(1, centerFace(QStringLiteral("\u25B6"), 11), keyCode);
    case kDownArrow: return key(1, centerFace(QStringLiteral("\u25BC"), 11), keyCode);
    case kUpArrow: return key(1, centerFace(QStringLiteral("\u25B2"), 11), keyCode);
    default: return std::nullopt;
    }
}

/// Lays keys out on the unit grid: `x` in units from the left edge, `row`
/// 0 for the function row.
class Placer {
public:
    // `x` counts units and `row` rows, and the frame leaves the gap to the next key out of its
    // width. A key of one unit at x = 2 starts at 148 and is 67 wide, so the next one at x = 3
    // starts 7 points after it ends. With `rows` = 2 the height takes in the gap between the rows:
    // 2 * 68 + 7 = 143.
    void put(qreal x, int row, OnboardingKeyShape shape, int rows = 1)
    {
        const qreal top = rowTop(row);
        const qreal height = rows * kRowHeight + (rows - 1) * kGap;
        const QRectF frame(x * kUnit, top, keyWidth(shape.units), height);
        placed.append({std::move(shape), frame});
    }
    /// Keys side by side from `x`, each after the one before.
    qreal run(qreal x, int row, const QList<OnboardingKeyShape>& shapes)
    {
        // Returns the unit position after the last key, where a caller can go on with the same
        // row.
        for (const OnboardingKeyShape& shape : shapes) {
            put(x, row, shape);
            x += shape.units;
        }
        return x;
    }
    static qreal rowTop(int row)
    {
        // Row 1 starts at 68 + 18 + 7 = 93 and each later row 75 further down, so row 5 starts at
        // 393 and ends at 461, the height in `kSize`.
        return row == 0 ? 0 : kRowHeight + kFunctionRowGap + (row - 1) * (kRowHeight + kGap) + kGap;
    }
    QList<PlacedKey> placed;
};

OnboardingKeyShape smallKey(qreal units, const char* text, std::optional<quint16> code, qreal size = 11)
{
    return key(units, centerFace(QString::fromUtf8(text), size), code);
}

QList<PlacedKey> buildKeys(const Legends& legends)
{
    Placer at;
    // Each entry is code, shifted, plain, in that order; swapping the two strings would turn the
    // two-line caps upside down wherever the US ones are used.
    const auto characters = [&](const QList<std::tuple<quint16, const char*, const char*>>& keys) {
        QList<OnboardingKeyShape> shapes;
        for (const auto& [code, shifted, plain] : keys)
            shapes.append(characterKey(code, QString::fromUtf8(shifted), QString::fromUtf8(plain), legends));
        return shapes;
    };
    const bool iso = needsIsoKey(legends);

    // The function row: Esc, three groups of four a half unit apart, and the
    // three system keys above the editing keys.
    OnboardingKeyContent escape;
    escape.kind = Kind::bottomLeading;
    escape.text = QStringLiteral("Esc");
    at.put(0, 0, key(1, escape, 53));
    const quint16 functionCodes[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i) {
        // The integer division is intended: `i / 4` is 0, 1 or 2, which adds the half unit once
        // per group. F1 sits at 2, F5 at 6.5, F9 at 11 and F12 at 14, so the row ends at 15 like
        // the main block.
        const qreal x = 2 + i + (i / 4) * 0.5;
        at.put(x, 0, key(1, centerFace(QStringLiteral("F%1").arg(i + 1), 13), functionCodes[i]));
    }
    // Print Screen, Scroll Lock and Pause have no code the shortcuts know.
    at.run(15.25, 0, {smallKey(1, "PrtSc", std::nullopt), smallKey(1, "ScrLk", std::nullopt),
                      smallKey(1, "Pause", std::nullopt)});

    // The main block, 15 units wide.
    QList<OnboardingKeyShape> numbers = characters({{50, "~", "`"},
                                                    {18, "!", "1"},
                                                    {19, "@", "2"},
                                                    {20, "#", "3"},
                                                    {21, "$", "4"},
                                                    {23, "%", "5"},
                                                    {22, "^", "6"},
                                                    {26, "&", "7"},
                                                    {28, "*", "8"},
                                                    {25, "(", "9"},
                                                    {29, ")", "0"},
                                                    {27, "_", "-"},
                                                    {24, "+", "="}});
    // Thirteen keys of one unit and this one of two fill the 15 units. The other rows of the block
    // must add up to the same width, or its right edge becomes uneven.
    numbers.append(key(2, symbolFace(Kind::cornerSymbol, "delete.left", true), 51));
    at.run(0, 1, numbers);

    QList<OnboardingKeyShape> top{key(1.5, symbolFace(Kind::cornerSymbol, "arrow.right.to.line", false), 48)};
    top += characters({{12, "Q", "q"},
                       {13, "W", "w"},
                       {14, "E", "e"},
                       {15, "R", "r"},
                       {17, "T", "t"},
                       {16, "Y", "y"},
                       {32, "U", "u"},
                       {34, "I", "i"},
                       {31, "O", "o"},
                       {35, "P", "p"},
                       {33, "{", "["},
                       {30, "}", "]"}});
    // Always 1.5 + 12 = 13.5, which leaves 1.5 units for what ends the row: the wide backslash
    // key, or the open quarter unit and the tall Return.
    const qreal topEnd = at.run(0, 2, top);
    QList<OnboardingKeyShape> home{key(1.75, kindFace(Kind::capsLock), 57)};
    home += characters({{0, "A", "a"},
                        {1, "S", "s"},
                        {2, "D", "d"},
                        {3, "F", "f"},
                        {5, "G", "g"},
                        {4, "H", "h"},
                        {38, "J", "j"},
                        {40, "K", "k"},
                        {37, "L", "l"},
                        {41, ":", ";"},
                        {39, "\"", "'"}});
    // Made through `characters` so that it shows the layout's cap in both forms of the keyboard;
    // only its place and width differ.
    const OnboardingKeyShape backslash = characters({{kBackslash, "|", "\\"}}).first();
    // In the home row 1.75 + 11 = 12.75 units are taken. The wide Return fills the other 2.25; the
    // tall one needs 1.25, because the key beside it takes one.
    const OnboardingKeyShape enter = key(iso ? 1.25 : 2.25, symbolFace(Kind::cornerSymbol, "return", true), kReturn);
    if (iso) {
        // The tall Return of these keyboards: the key beside it sits in the
        // home row, and the top row's last quarter unit stays open.
        home.append(backslash);
        at.run(0, 3, home);
        // The home row now ends at 13.75, so Return starts there, one row higher, and spans both
        // rows. Its frame has the top of row 2, which also decides its place in the sorted list.
        at.put(13.75, 2, enter, 2);
    } else {
        // `characterKey` makes keys of one unit, so a copy is widened to 1.5 to reach the block's
        // edge at 15.
        OnboardingKeyShape wide = backslash;
        wide.units = 1.5;
        at.put(topEnd, 2, wide);
        home.append(enter);
        at.run(0, 3, home);
    }

    QList<OnboardingKeyShape> bottomLetters;
    // Both forms take 2.25 units before Z: one wide Shift, or a Shift of 1.25 and the extra key of
    // 1. Z and the keys after it therefore stand at the same place in either.
    if (iso) {
        bottomLetters.append(key(1.25, kindFace(Kind::shiftKey, false), kLeftShift));
        bottomLetters += characters({{kIsoKey, ">", "<"}});
    } else {
        bottomLetters.append(key(2.25, kindFace(Kind::shiftKey, false), kLeftShift));
    }
    bottomLetters += characters({{6, "Z", "z"},
                                 {7, "X", "x"},
                                 {8, "C", "c"},
                                 {9, "V", "v"},
                                 {11, "B", "b"},
                                 {45, "N", "n"},
                                 {46, "M", "m"},
                                 {43, "<", ","},
                                 {47, ">", "."},
                                 {44, "?", "/"}});
    bottomLetters.append(key(2.75, kindFace(Kind::shiftKey, true), kRightShift));
    at.run(0, 4, bottomLetters);

    // The cap follows the layout's legend for this code, while `displayName` calls the key "Right
    // Alt" whatever its cap says.
    QString rightAlt = QStringLiteral("Alt");
    if (const auto found = legends.constFind(kRightAlt); found != legends.constEnd() && !found->plain.isEmpty())
        rightAlt = found->plain;
    // Seven keys of 1.25 and a space bar of 6.25 make 15 units. The Menu key has no code, so the
    // lookups by code never find it.
    at.run(0, 5,
           {key(1.25, modifierFace("Ctrl", false), kControl), key(1.25, modifierFace("Super", false), kLeftSuper),
            key(1.25, modifierFace("Alt", false), kLeftAlt), key(6.25, kindFace(Kind::blank), kSpace),
            key(1.25, modifierFace(rightAlt, true), kRightAlt), key(1.25, modifierFace("Super", true), kRightSuper),
            key(1.25, modifierFace("Menu", true), std::nullopt),
            key(1.25, modifierFace("Ctrl", true), kRightControl)});

    // The editing keys and the arrows.
    at.run(15.25, 1, {smallKey(1, "Insert", kInsert), smallKey(1, "Home", kHome), smallKey(1, "PgUp", kPageUp)});
    at.run(15.25, 2, {smallKey(1, "Delete", kDelete), smallKey(1, "End", kEnd), smallKey(1, "PgDn", kPageDown)});
    // Up stands at 16.25, right above Down, the middle one of the three arrows that start at
    // 15.25.
    at.put(16.25, 4, *arrowSpec(kUpArrow));
    at.run(15.25, 5, {*arrowSpec(kLeftArrow), *arrowSpec(kDownArrow), *arrowSpec(kRightArrow)});

    // The keypad; + and Enter span two rows.
    at.run(18.5, 1, {smallKey(1, "Num", 71), smallKey(1, "/", 75, 17), smallKey(1, "*", 67, 17),
                     smallKey(1, "-", 78, 17)});
    at.run(18.5, 2, {smallKey(1, "7", 89, 17), smallKey(1, "8", 91, 17), smallKey(1, "9", 92, 17)});
    // The keypad's last column starts at 21.5 and is filled by the two tall keys, + over rows 2
    // and 3 and Enter over rows 4 and 5. The runs beside them must end at 21.5; in the bottom row
    // the 0 of two units and the point do so.
    at.put(21.5, 2, smallKey(1, "+", 69, 17), 2);
    at.run(18.5, 3, {smallKey(1, "4", 86, 17), smallKey(1, "5", 87, 17), smallKey(1, "6", 88, 17)});
    at.run(18.5, 4, {smallKey(1, "1", 83, 17), smallKey(1, "2", 84, 17), smallKey(1, "3", 85, 17)});
    at.put(21.5, 4, smallKey(1, "Enter", 76), 2);
    at.run(18.5, 5, {smallKey(2, "0", 82, 17), smallKey(1, ".", 65, 17)});

    // Top to bottom, then left to right, as a reader goes over the keyboard.
    std::stable_sort(at.placed.begin(), at.placed.end(), [](const PlacedKey& a, const PlacedKey& b) {
        // Keys were placed block by block, so the arrows and keypad come last until sorted.
        // Comparing the tops exactly works because keys of one row get theirs from the same
        // `rowTop` call with the same number. A tall key counts for its upper row: the tall Return
        // comes before Caps Lock.
        return a.frame.top() != b.frame.top() ? a.frame.top() < b.frame.top() : a.frame.left() < b.frame.left();
    });
    return at.placed;
}

Legends& currentLegends()
{
    static Legends legends;
    return legends;
}

// Built at the first call from the legends held then, which are empty, and so give US caps, unless
// `setLegends` came first.
QList<PlacedKey>& currentKeys()
{
    static QList<PlacedKey> built = buildKeys(currentLegends());
    return built;
}

} // namespace

const QList<PlacedKey>& keys()
{
    return currentKeys();
}

// The list object behind `keys()` stays the same but its contents are replaced, so references to
// single keys and iterators taken earlier must not be used afterwards.
void setLegends(const Legends& legends)
{
    currentLegends() = legends;
    currentKeys() = buildKeys(legends);
}

const Legends& legends()
{
    return currentLegends();
}

// Codes for which the layout has no legend are left out of the result, which makes `characterKey`
// fall back to the US cap. The list includes the extra key left of Z, as `needsIsoKey` decides by
// its legend.
Legends legendsOf(KeyboardLayout& layout)
{
    Legends found;
    for (quint16 code : {quint16(0),  quint16(1),  quint16(2),  quint16(3),  quint16(4),  quint16(5),  quint16(6),
                         quint16(7),  quint16(8),  quint16(9),  quint16(10), quint16(11), quint16(12), quint16(13),
                         quint16(14), quint16(15), quint16(16), quint16(17), quint16(18), quint16(19), quint16(20),
                         quint16(21), quint16(22), quint16(23), quint16(24), quint16(25), quint16(26), quint16(27),
                         quint16(28), quint16(29), quint16(30), quint16(31), quint16(32), quint16(33), quint16(34),
                         quint16(35), quint16(37), quint16(38), quint16(39), quint16(40), quint16(41), quint16(42),
                         quint16(43), quint16(44), quint16(45), quint16(46), quint16(47), quint16(50), kRightAlt}) {
        if (auto legend = layout.keyLegend(code))
            found.insert(code, *legend);
    }
    return found;
}

std::optional<OnboardingKeyShape> keySpec(quint16 keyCode)
{
    // The first test asks whether the key has a code at all, not whether it is nonzero: 0 is a
    // real code, that of the A key.
    for (const PlacedKey& placed : keys())
        if (placed.key.keyCode && *placed.key.keyCode == keyCode)
            return placed.key;
    return std::nullopt;
}

QRectF keyFrame(quint16 keyCode)
{
    for (const PlacedKey& placed : keys())
        if (placed.key.keyCode && *placed.key.keyCode == keyCode)
            return placed.frame;
    // This ends after one more call, since `buildKeys` places the space bar in both forms of the
    // keyboard.
    return keyFrame(kSpace);
}

QRectF unionFrame(const QSet<quint16>& keyCodes)
{
    // Codes without a key are skipped through `keySpec`; `keyFrame` alone would give the space
    // bar's frame for them and stretch the result. For the Left and Right arrows the frame also
    // covers Down between them and is 3 * 74 - 7 = 215 wide.
    QRectF united;
    for (quint16 code : keyCodes)
        if (keySpec(code))
            united = united.isNull() ? keyFrame(code) : united.united(keyFrame(code));
    return united.isNull() ? QRectF(0, 0, 1, 1) : united;
}

const QSet<quint16>& shortcutKeyCodes()
{
    // The right Ctrl is drawn but not offered here; `kControl` is the left one.
    static const QSet<quint16> codes{kRightSuper, kLeftSuper, kLeftAlt, kRightAlt, kControl, kLeftShift, kRightShift};
    return codes;
}

QString displayName(quint16 keyCode)
{
    // These names come first because the faces can't supply them: modifiers and Shift would give
    // an empty name, arrows a triangle, and the editing keys short forms such as "PgUp". "fn" is
    // answered here even though no such key is drawn.
    switch (keyCode) {
    case kRightSuper: return QStringLiteral("Right Super");
    case kLeftSuper: return QStringLiteral("Left Super");
    case kLeftAlt: return QStringLiteral("Left Alt");
    case kRightAlt: return QStringLiteral("Right Alt");
    case kControl: return QStringLiteral("Ctrl");
    case kRightControl: return QStringLiteral("Right Ctrl");
    case kDelete: return QStringLiteral("Delete");
    case kInsert: return QStringLiteral("Insert");
    case kHome: return QStringLiteral("Home");
    case kEnd: return QStringLiteral("End");
    case kPageUp: return QStringLiteral("Page Up");
    case kPageDown: return QStringLiteral("Page Down");
    case kLeftShift: return QStringLiteral("Left Shift");
    case kRightShift: return QStringLiteral("Right Shift");
    case kFn: return QStringLiteral("fn");
    case kSpace: return QStringLiteral("Space");
    case kLeftArrow: return QStringLiteral("Left");
    case kRightArrow: return QStringLiteral("Right");
    case kDownArrow: return QStringLiteral("Down");
    case kUpArrow: return QStringLiteral("Up");
    default: break;
    }
    // What remains is named by its cap, so the name changes with the layout: code 12 is "Q" with
    // US caps, and another letter where the layout puts one there.
    const auto found = keySpec(keyCode);
    if (!found)
        return {};
    const OnboardingKeyContent& c = found->content;
    switch (c.kind) {
    case Kind::center:
    case Kind::homeLetter: return c.text;
    // The plain character names the key, so the one with "!" over "1" is "1".
    case Kind::dual: return c.second;
    case Kind::function: return QStringLiteral("F%1").arg(c.number);
    case Kind::bottomLeading: return QStringLiteral("Esc");
    case Kind::capsLock: return QStringLiteral("Caps Lock");
    case Kind::cornerSymbol:
        // Three drawn keys have this face, Backspace, Tab and Return; a further one would need its
        // own case here, or it would be called "Return".
        return keyCode == 51   ? QStringLiteral("Backspace")
               : keyCode == 48 ? QStringLiteral("Tab")
                               : QStringLiteral("Return");
    default: return {};
    }
}

} // namespace velm::PcKeyboardLayout
