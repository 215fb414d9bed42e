/*
 * Builds the drawn keyboard as rows of key shapes and answers questions about it by key code: the
 * shape, the frame and the spoken name. The rows are built once with US caps on first use and
 * rebuilt whenever new legends are set, and the lookups walk those same rows, so what is drawn and
 * what is found agree. The arrow keys stand outside the rows, with their own shapes and fixed
 * frames. A caller reads the legends from a layout, sets them, and then makes its keyboards.
 */
#include "ui/onboarding/practice/MacKeyboardLayout.h"

#include <tuple>

namespace velm::MacKeyboardLayout {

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

OnboardingKeyContent symbolFace(Kind kind, const QString& symbol, bool trailing)
{
    // `text` carries the symbol's name here, such as "return", not characters to print.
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
    QString plain = usPlain;
    QString shifted = usShifted;
    // The layout's pair replaces the US pair as a whole. If it has a plain character but no
    // shifted one, the key gets a single cap rather than a mix with the US shifted character.
    if (const auto found = legends.constFind(code); found != legends.constEnd() && !found->plain.isEmpty()) {
        plain = found->plain;
        shifted = found->shifted;
    }
    // A letter key shows one capital instead of two characters: "ö" with "Ö" becomes "Ö". "ß" with
    // "?" is no such pair, since its upper case is "SS", so it falls through to the stacked cap.
    // Letters without case fail the last test and get a single cap just when shift adds nothing.
    const bool letter = plain.size() == 1 && plain.at(0).isLetter() &&
                        (shifted.isEmpty() || shifted == plain.toUpper()) && plain.toUpper() != plain;
    if (letter || shifted.isEmpty() || shifted == plain) {
        const QString text = letter ? plain.toUpper() : plain;
        // The home-row bumps belong to the positions of the US F and J keys, so they stay there
        // whatever letter the layout puts on them.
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
    // Without a legend for this key, as with the US caps used at first, the key is left out.
    const auto iso = legends.constFind(kIsoKey);
    if (iso == legends.constEnd() || iso->plain.isEmpty())
        return false;
    // Compared with the given legends alone, not with the US fallback caps. If the key types "<"
    // and the comma key has "<" as its shifted character, it is not needed; if the comma key
    // shifts to ";" and no other legend has "<", it is.
    for (auto other = legends.constBegin(); other != legends.constEnd(); ++other) {
        if (other.key() != kIsoKey && (other->plain == iso->plain || other->shifted == iso->plain))
            return false;
    }
    return true;
}

// Each row but the last must add up to 14.5 units to fill the drawing. A key and the gap after it
// take units * 74 points, so a row is 14.5 * 74 - 7 = 1066 wide, which is kSize's width. Six rows
// of 68 with five gaps of 7 give its height, 443. A change to one key's units has to be made up
// elsewhere in its row.
QList<Row> buildRows(const Legends& legends)
{
    QList<Row> rows;
    OnboardingKeyContent escape;
    escape.kind = Kind::bottomLeading;
    escape.text = QStringLiteral("Esc");
    Row functions{{key(1.5, escape, 53)}, kRowHeight};
    const quint16 functionCodes[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i)
        functions.keys.append(key(1, centerFace(QStringLiteral("F%1").arg(i + 1), 13), functionCodes[i]));
    functions.keys.append(key(1, centerFace(QStringLiteral("Del"), 13), kDelete));
    rows.append(functions);

    const auto characters = [&](Row& row, const QList<std::tuple<quint16, const char*, const char*>>& keys) {
        for (const auto& [code, shifted, plain] : keys)
            row.keys.append(characterKey(code, QString::fromUtf8(shifted), QString::fromUtf8(plain), legends));
    };
    Row numbers;
    characters(numbers, {{50, "~", "`"},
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
    numbers.keys.append(key(1.5, symbolFace(Kind::cornerSymbol, "delete.left", true), 51));
    rows.append(numbers);

    Row top;
    top.keys.append(key(1.5, symbolFace(Kind::cornerSymbol, "arrow.right.to.line", false), 48));
    characters(top, {{12, "Q", "q"},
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
                     {30, "}", "]"},
                     {42, "|", "\\"}});
    rows.append(top);

    Row home;
    home.keys.append(key(1.75, kindFace(Kind::capsLock), 57));
    characters(home, {{0, "A", "a"},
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
    home.keys.append(key(1.75, symbolFace(Kind::cornerSymbol, "return", true), 36));
    rows.append(home);

    Row bottomLetters;
    // The extra key takes its unit from the left Shift: 1.25 + 1 equals the 2.25 of the wide
    // Shift, so Z and the keys after it stay in place.
    if (needsIsoKey(legends)) {
        bottomLetters.keys.append(key(1.25, kindFace(Kind::shiftKey, false), kLeftShift));
        characters(bottomLetters, {{kIsoKey, ">", "<"}});
    } else {
        bottomLetters.keys.append(key(2.25, kindFace(Kind::shiftKey, false), kLeftShift));
    }
    characters(bottomLetters, {{6, "Z", "z"},
                               {7, "X", "x"},
                               {8, "C", "c"},
                               {9, "V", "v"},
                               {11, "B", "b"},
                               {45, "N", "n"},
                               {46, "M", "m"},
                               {43, "<", ","},
                               {47, ">", "."},
                               {44, "?", "/"}});
    bottomLetters.keys.append(key(2.25, kindFace(Kind::shiftKey, true), kRightShift));
    rows.append(bottomLetters);

    // A PC keyboard's bottom row, with a laptop's fn key beside the left Ctrl.
    QString rightAlt = QStringLiteral("Alt");
    // Only the printed word follows the layout; the key code and displayName() stay those of the
    // right Alt.
    if (const auto found = legends.constFind(kRightAlt); found != legends.constEnd() && !found->plain.isEmpty())
        rightAlt = found->plain;
    // This row is 11.5 units long, which leaves the space from x = 11.5 * 74 = 851 to the right
    // edge for the arrow keys that keyFrame places there.
    rows.append({{key(1, modifierFace("Ctrl", false), kControl), key(1, kindFace(Kind::fnKey), kFn),
                  key(1, modifierFace("Super", false), kLeftSuper), key(1, modifierFace("Alt", false), kLeftAlt),
                  key(4.5, kindFace(Kind::blank), kSpace), key(1, modifierFace(rightAlt, true), kRightAlt),
                  key(1, modifierFace("Super", true), kRightSuper), key(1, modifierFace("Ctrl", true), kRightControl)},
                 kRowHeight});
    return rows;
}

Legends& currentLegends()
{
    static Legends legends;
    return legends;
}

QList<Row>& currentRows()
{
    // If setLegends has not run yet, the legends are empty and this first build gives the US caps.
    static QList<Row> built = buildRows(currentLegends());
    return built;
}

// The shape has no height, so the half-height of the arrows comes from keyFrame alone.
std::optional<OnboardingKeyShape> arrowSpec(quint16 keyCode)
{
    switch (keyCode) {
    case kLeftArrow: return key(1, centerFace(QStringLiteral("\u25C0"), 9), keyCode);
    case kRightArrow: return key(1, centerFace(QStringLiteral("\u25B6"), 9), keyCode);
    case kDownArrow: return key(1, centerFace(QStringLiteral("\u25BC"), 9), keyCode);
    case kUpArrow: return key(1, centerFace(QStringLiteral("\u25B2"), 9), keyCode);
    default: return std::nullopt;
    }
}

} // namespace

const QList<Row>& rows()
{
    return currentRows();
}

// The list behind rows() is replaced in place: a reference to the list shows the new rows, but
// references to single rows or keys taken earlier must not be kept across this call.
void setLegends(const Legends& legends)
{
    currentLegends() = legends;
    currentRows() = buildRows(legends);
}

const Legends& legends()
{
    return currentLegends();
}

Legends legendsOf(KeyboardLayout& layout)
{
    Legends found;
    // These are the codes buildRows passes to characterKey, the extra key left of Z among them,
    // plus the right Alt. A character key added to the rows needs its code here too, or it keeps
    // its US cap under every layout.
    for (quint16 code : {quint16(0),  quint16(1),  quint16(2),  quint16(3),  quint16(4),  quint16(5),  quint16(6),
                         quint16(7),  quint16(8),  quint16(9),  quint16(10), quint16(11), quint16(12), quint16(13),
                         quint16(14), quint16(15), quint16(16), quint16(17), quint16(18), quint16(19), quint16(20),
                         quint16(21), quint16(22), quint16(23), quint16(24), quint16(25), quint16(26), quint16(27),
                         quint16(28), quint16(29), quint16(30), quint16(31), quint16(32), quint16(33), quint16(34),
                         quint16(35), quint16(37), quint16(38), quint16(39), quint16(40), quint16(41), quint16(42),
                         quint16(43), quint16(44), quint16(45), quint16(46), quint16(47), quint16(50), kRightAlt}) {
        // A key without a legend is left out of the map, which is what makes characterKey fall
        // back to the US cap.
        if (auto legend = layout.keyLegend(code))
            found.insert(code, *legend);
    }
    return found;
}

std::optional<OnboardingKeyShape> keySpec(quint16 keyCode)
{
    // Arrows come first because the search through the rows cannot find them. The extra key left
    // of Z has a shape just while the current rows include it.
    if (auto arrow = arrowSpec(keyCode))
        return arrow;
    for (const Row& row : rows())
        for (const OnboardingKeyShape& k : row.keys)
            if (k.keyCode && *k.keyCode == keyCode)
                return k;
    return std::nullopt;
}

QRectF keyFrame(quint16 keyCode)
{
    // Left, down and right sit on the bottom edge at y = 443 - 32 = 411, and up sits above down at
    // the top of the last row, y = 375. Their x values step by 74 from 851, so the right arrow
    // ends at 999 + 67 = 1066. They are fixed numbers and do not follow a change to the last row's
    // units.
    const qreal arrowTop = kSize.height() - kArrowHeight;
    switch (keyCode) {
    case kLeftArrow: return {851, arrowTop, keyWidth(1), kArrowHeight};
    case kRightArrow: return {999, arrowTop, keyWidth(1), kArrowHeight};
    case kDownArrow: return {925, arrowTop, keyWidth(1), kArrowHeight};
    case kUpArrow: return {925, kSize.height() - kRowHeight, keyWidth(1), kArrowHeight};
    default: break;
    }
    // Adds up the widths and gaps before the key. For code 0, the A key, three rows of 68 + 7 give
    // y = 225, and the 1.75-unit Caps Lock before it gives x = 122.5 + 7 = 129.5.
    qreal y = 0;
    for (const Row& row : rows()) {
        qreal x = 0;
        for (const OnboardingKeyShape& k : row.keys) {
            const qreal width = keyWidth(k.units);
            if (k.keyCode && *k.keyCode == keyCode)
                return {x, y, width, row.height};
            x += width + kGap;
        }
        y += row.height + kGap;
    }
    return {533, 375, keyWidth(1), kRowHeight};
}

QRectF unionFrame(const QSet<quint16>& keyCodes)
{
    QRectF united;
    // Codes without a key are skipped, because keyFrame would return its fallback frame for them
    // and stretch the union. The left and right arrows together give (851, 411, 215, 32).
    for (quint16 code : keyCodes)
        if (keySpec(code))
            united = united.isNull() ? keyFrame(code) : united.united(keyFrame(code));
    return united.isNull() ? QRectF(0, 0, 1, 1) : united;
}

const QSet<quint16>& shortcutKeyCodes()
{
    // The right Ctrl is drawn and has a name but is not in this set.
    static const QSet<quint16> codes{kRightSuper, kLeftSuper, kLeftAlt,    kRightAlt,
                                     kControl,    kLeftShift, kRightShift, kFn};
    return codes;
}

QString displayName(quint16 keyCode)
{
    // These keys are named by code because their face does not tell enough: both Alt keys may
    // print the same word, the space bar prints nothing, and the Del key would otherwise be named
    // by its short cap.
    switch (keyCode) {
    case kRightSuper: return QStringLiteral("Right Super");
    case kLeftSuper: return QStringLiteral("Left Super");
    case kLeftAlt: return QStringLiteral("Left Alt");
    case kRightAlt: return QStringLiteral("Right Alt");
    case kControl: return QStringLiteral("Ctrl");
    case kRightControl: return QStringLiteral("Right Ctrl");
    case kDelete: return QStringLiteral("Delete");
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
    // The other keys take their name from the current cap, so it changes with the legends: a
    // letter key gives its capital, and a stacked key its plain character, "1" rather than "!".
    const auto found = keySpec(keyCode);
    if (!found)
        return {};
    const OnboardingKeyContent& c = found->content;
    switch (c.kind) {
    case Kind::center:
    case Kind::homeLetter: return c.text;
    case Kind::dual: return c.second;
    case Kind::function: return QStringLiteral("F%1").arg(c.number);
    case Kind::bottomLeading: return QStringLiteral("Esc");
    case Kind::capsLock: return QStringLiteral("Caps Lock");
    case Kind::cornerSymbol:
        // The rows hold three corner-symbol keys, 51, 48 and 36, so the last branch stands for 36.
        // Another key of this kind would also be called "Return" unless it gets its own case.
        return keyCode == 51   ? QStringLiteral("Backspace")
               : keyCode == 48 ? QStringLiteral("Tab")
                               : QStringLiteral("Return");
    default: return {};
    }
}

} // namespace velm::MacKeyboardLayout
