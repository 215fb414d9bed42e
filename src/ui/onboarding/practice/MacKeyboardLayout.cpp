#include "ui/onboarding/practice/MacKeyboardLayout.h"

#include <QHash>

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

OnboardingKeyContent functionFace(const QString& symbol, int number)
{
    OnboardingKeyContent c;
    c.kind = Kind::function;
    c.text = symbol;
    c.number = number;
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

const QHash<QString, quint16>& letterCodes()
{
    static const QHash<QString, quint16> codes{
        {"A", 0},  {"S", 1},  {"D", 2},  {"F", 3},  {"H", 4},  {"G", 5},  {"Z", 6},  {"X", 7},  {"C", 8},
        {"V", 9},  {"B", 11}, {"Q", 12}, {"W", 13}, {"E", 14}, {"R", 15}, {"Y", 16}, {"T", 17}, {"O", 31},
        {"U", 32}, {"I", 34}, {"P", 35}, {"L", 37}, {"J", 38}, {"K", 40}, {"N", 45}, {"M", 46}};
    return codes;
}

const QHash<QString, quint16>& characterCodes()
{
    static const QHash<QString, quint16> codes{{"`", 50}, {"1", 18}, {"2", 19}, {"3", 20},  {"4", 21}, {"5", 23},
                                               {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25},  {"0", 29}, {"-", 27},
                                               {"=", 24}, {"[", 33}, {"]", 30}, {"\\", 42}, {";", 41}, {"'", 39},
                                               {",", 43}, {".", 47}, {"/", 44}};
    return codes;
}

std::optional<quint16> lookUp(const QHash<QString, quint16>& table, const QString& label)
{
    if (auto found = table.constFind(label); found != table.constEnd())
        return *found;
    return std::nullopt;
}

OnboardingKeyShape letter(const char* letter)
{
    return key(1, centerFace(QString::fromLatin1(letter), 19), lookUp(letterCodes(), QString::fromLatin1(letter)));
}

OnboardingKeyShape dual(const QString& shifted, const QString& plain)
{
    OnboardingKeyContent c;
    c.kind = Kind::dual;
    c.text = shifted;
    c.second = plain;
    return key(1, c, lookUp(characterCodes(), plain));
}

OnboardingKeyShape homeLetter(const QString& letter, quint16 code)
{
    OnboardingKeyContent c;
    c.kind = Kind::homeLetter;
    c.text = letter;
    return key(1, c, code);
}

QList<Row> buildRows()
{
    QList<Row> rows;
    OnboardingKeyContent escape;
    escape.kind = Kind::bottomLeading;
    escape.text = QStringLiteral("esc");
    rows.append({{key(1.5, escape, 53), key(1, functionFace("sun.min", 1), 122),
                  key(1, functionFace("sun.max", 2), 120), key(1, functionFace("rectangle.3.group", 3), 99),
                  key(1, functionFace("magnifyingglass", 4), 118), key(1, functionFace("mic", 5), 96),
                  key(1, functionFace("moon", 6), 97), key(1, functionFace("backward", 7), 98),
                  key(1, functionFace("playpause", 8), 100), key(1, functionFace("forward", 9), 101),
                  key(1, functionFace("speaker.slash", 10), 109), key(1, functionFace("speaker.wave.1", 11), 103),
                  key(1, functionFace("speaker.wave.3", 12), 111), key(1, kindFace(Kind::touchId), std::nullopt)},
                 kRowHeight});

    Row numbers;
    const QList<QPair<QString, QString>> numberPairs{{"~", "`"}, {"!", "1"}, {"@", "2"}, {"#", "3"}, {"$", "4"},
                                                     {"%", "5"}, {"^", "6"}, {"&", "7"}, {"*", "8"}, {"(", "9"},
                                                     {")", "0"}, {"_", "-"}, {"+", "="}};
    for (const auto& [shifted, plain] : numberPairs)
        numbers.keys.append(dual(shifted, plain));
    numbers.keys.append(key(1.5, symbolFace(Kind::cornerSymbol, "delete.left", true), 51));
    rows.append(numbers);

    Row top;
    top.keys.append(key(1.5, symbolFace(Kind::cornerSymbol, "arrow.right.to.line", false), 48));
    for (const char* l : {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"})
        top.keys.append(letter(l));
    top.keys.append(dual("{", "["));
    top.keys.append(dual("}", "]"));
    top.keys.append(dual("|", "\\"));
    rows.append(top);

    Row home;
    home.keys.append(key(1.75, kindFace(Kind::capsLock), 57));
    for (const char* l : {"A", "S", "D"})
        home.keys.append(letter(l));
    home.keys.append(homeLetter("F", 3));
    home.keys.append(letter("G"));
    home.keys.append(letter("H"));
    home.keys.append(homeLetter("J", 38));
    home.keys.append(letter("K"));
    home.keys.append(letter("L"));
    home.keys.append(dual(":", ";"));
    home.keys.append(dual("\"", "'"));
    home.keys.append(key(1.75, symbolFace(Kind::cornerSymbol, "return", true), 36));
    rows.append(home);

    Row bottomLetters;
    bottomLetters.keys.append(key(2.25, kindFace(Kind::shiftKey, false), kLeftShift));
    for (const char* l : {"Z", "X", "C", "V", "B", "N", "M"})
        bottomLetters.keys.append(letter(l));
    bottomLetters.keys.append(dual("<", ","));
    bottomLetters.keys.append(dual(">", "."));
    bottomLetters.keys.append(dual("?", "/"));
    bottomLetters.keys.append(key(2.25, kindFace(Kind::shiftKey, true), kRightShift));
    rows.append(bottomLetters);

    rows.append({{key(1, kindFace(Kind::fnKey), kFn), key(1, modifierFace("Ctrl", false), kControl),
                  key(1, modifierFace("Alt", false), kLeftAlt), key(1.25, modifierFace("Super", false), kLeftSuper),
                  key(5, kindFace(Kind::blank), kSpace), key(1.25, modifierFace("Super", true), kRightSuper),
                  key(1, modifierFace("Alt", true), kRightAlt)},
                 kRowHeight});
    return rows;
}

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
    static const QList<Row> built = buildRows();
    return built;
}

std::optional<OnboardingKeyShape> keySpec(quint16 keyCode)
{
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
    const qreal arrowTop = kSize.height() - kArrowHeight;
    switch (keyCode) {
    case kLeftArrow: return {851, arrowTop, keyWidth(1), kArrowHeight};
    case kRightArrow: return {999, arrowTop, keyWidth(1), kArrowHeight};
    case kDownArrow: return {925, arrowTop, keyWidth(1), kArrowHeight};
    case kUpArrow: return {925, kSize.height() - kRowHeight, keyWidth(1), kArrowHeight};
    default: break;
    }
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
    for (quint16 code : keyCodes)
        if (keySpec(code))
            united = united.isNull() ? keyFrame(code) : united.united(keyFrame(code));
    return united.isNull() ? QRectF(0, 0, 1, 1) : united;
}

const QSet<quint16>& shortcutKeyCodes()
{
    static const QSet<quint16> codes{kRightSuper, kLeftSuper, kLeftAlt,    kRightAlt,
                                     kControl,    kLeftShift, kRightShift, kFn};
    return codes;
}

QString displayName(quint16 keyCode)
{
    switch (keyCode) {
    case kRightSuper: return QStringLiteral("Right Super");
    case kLeftSuper: return QStringLiteral("Left Super");
    case kLeftAlt: return QStringLiteral("Left Alt");
    case kRightAlt: return QStringLiteral("Right Alt");
    case kControl: return QStringLiteral("Ctrl");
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
        return keyCode == 51   ? QStringLiteral("Backspace")
               : keyCode == 48 ? QStringLiteral("Tab")
                               : QStringLiteral("Return");
    default: return {};
    }
}

} // namespace velm::MacKeyboardLayout
