/*
 * Checks helpers for colours, blank text, word counts, geometry hashing and shortened display text
 * against fixed inputs. Where a test walks a table, a failure prints the input of its row, so a
 * new case is one more row. The tests share no state, only a function that turns UTF-16 literals
 * into strings without losing a character.
 */
#include "util/ContentBudget.h"
#include "util/GeometryHash.h"
#include "util/HexColor.h"
#include "util/TextPredicates.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace velm;

namespace {

/// Kept as written: QString::fromUtf16 would drop a leading byte-order mark.
QString text(const char16_t* utf16)
{
    return QStringView(utf16).toString();
}

TEST(HexColor, ReadsThreeSixAndEightDigitsAndFallsBackToOpaqueBlack)
{
    struct Case {
        const char* hex;
        int red, green, blue, alpha;
    };
    // Eight digits put alpha last: "00000080" is black with alpha 0x80 = 128, where Qt's own
    // #AARRGGBB order would give blue 128 and alpha 0. Five digits are no accepted length, so
    // "#12345" falls back to opaque black.
    const Case cases[] = {
        {"#FFF", 255, 255, 255, 255},       {"#007AFF", 0, 122, 255, 255},
        {"67c6fd", 103, 198, 253, 255},     {"00000080", 0, 0, 0, 128},
        {"#12345", 0, 0, 0, 255},           {"zz", 0, 0, 0, 255},
        {"  #a1b2c3;", 161, 178, 195, 255}, {"", 0, 0, 0, 255},
        {"#GG0000", 0, 0, 0, 255}, // nothing readable counts as 0
    };
    for (const Case& c : cases) {
        const QColor color = colorFromHex(QString::fromLatin1(c.hex));
        EXPECT_EQ(color, QColor::fromRgb(c.red, c.green, c.blue, c.alpha)) << c.hex;
    }
}

TEST(TextPredicates, BlankLikeCharacters)
{
    // U+200B and U+FEFF are format characters rather than Unicode white space, yet they must count
    // as blank. The empty string has no character to judge and is not blank.
    const std::pair<const char16_t*, bool> cases[] = {
        {u" ", true},      {u"\t", true},       {u"\r\n", true},   {u"\u2028", true},
        {u"\u00A0", true}, {u"\u200B", true},   {u"\uFEFF", true}, {u"a", false},
        {u".", false},     {u"e\u0301", false}, {u"", false},      {u"\U0001F642", false},
    };
    // Blank characters would be invisible in a failure message, so their UTF-8 bytes are printed
    // as hex.
    for (const auto& [character, blank] : cases)
        EXPECT_EQ(isBlankLike(text(character)), blank) << text(character).toUtf8().toHex().toStdString();
}

TEST(TextPredicates, EffectivelyEmptyText)
{
    // Only text that has characters, all of them blank-like, is effectively empty; "" itself is
    // not.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"", false},          {u"\u00A0", true},       {u"a", false},
        {u" \n\t", true},      {u"\u200B\uFEFF", true}, {u" \u00A0x\u200B ", false},
        {u"\u2029\r\n", true},
    };
    for (const auto& [value, empty] : cases)
        EXPECT_EQ(isEffectivelyEmpty(text(value)), empty) << QString(text(value)).toStdString();
}

TEST(TextPredicates, WordCountAndLeadingWhitespace)
{
    const std::pair<const char16_t*, int> counts[] = {
        {u"", 0},
        {u"  ", 0},
        {u"Hello, world!", 2},
        {u"It's 3.5 km -- fine", 4},
        {u"...?!", 0},
        {u"na\u00EFve caf\u00E9", 2},
        {u"one\ntwo\tthree", 3},
    };
    for (const auto& [value, count] : counts)
        EXPECT_EQ(wordCount(text(value)), count) << QString(text(value)).toStdString();

    EXPECT_EQ(trimmingLeadingWhitespace(u" \n\t hello  "), QStringLiteral("hello  "));
    EXPECT_EQ(trimmingLeadingWhitespace(u"\u3000x"), QStringLiteral("x"));
    EXPECT_EQ(trimmingLeadingWhitespace(u"x "), QStringLiteral("x "));
    EXPECT_EQ(trimmingLeadingWhitespace(u"  "), QString());
}

TEST(GeometryHash, EqualGeometryHashesAlikeAndNegativeZeroIsZero)
{
    const GeometryHash hash;
    // -0.0 == 0.0, so both must hash alike, or an unordered container could hold two equal keys.
    EXPECT_EQ(hash(QPointF(-0.0, 1.0)), hash(QPointF(0.0, 1.0)));
    EXPECT_EQ(hash(QRectF(0.0, -0.0, 10.0, 20.0)), hash(QRectF(-0.0, 0.0, 10.0, 20.0)));
    EXPECT_NE(hash(QPointF(1.0, 2.0)), hash(QPointF(2.0, 1.0)));
    EXPECT_NE(hash(QRectF(0, 0, 10, 20)), hash(QRectF(0, 0, 20, 10)));

    // The first two rectangles are equal and collapse into one entry, which leaves two.
    std::unordered_set<QRectF, GeometryHash> rects{QRectF(0, 0, 1, 1), QRectF(-0.0, 0, 1, 1), QRectF(0, 0, 2, 1)};
    EXPECT_EQ(rects.size(), 2u);
}

} // namespace

namespace {

TEST(ContentBudget, CutsWhatIsShownAtACharacterAndSaysSo)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units
    struct Case {
        QString text;
        qsizetype maxUnits;
        QString shown;
    };
    // The ellipsis counts towards the limit: "longer" at 5 keeps four units plus "…". In the third
    // row the fourth unit would be half of the emoji's surrogate pair, so the cut moves back to
    // "abc…".
    const Case cases[] = {
        {QStringLiteral("short"), 5, QStringLiteral("short")},
        {QStringLiteral("longer"), 5, QStringLiteral("long…")},
        {QStringLiteral("abc") + face + QStringLiteral("z"), 5, QStringLiteral("abc…")},
        {QStringLiteral("abcd") + face, 5, QStringLiteral("abcd…")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentBudget::boundedLine(c.text, c.maxUnits), c.shown) << c.text.toStdString();
    EXPECT_EQ(ContentBudget::boundedLine(QString(10'000'000, u'w')).size(), ContentBudget::kLineUnits);

    const QStringList five{"a", "b", "c", "d", "e"};
    EXPECT_EQ(ContentBudget::boundedLines(five, 5, "and %1 more"), five);
    // The closing line comes on top of the limit: two lines kept, then one for the 5 - 2 = 3 left
    // out.
    EXPECT_EQ(ContentBudget::boundedLines(five, 2, "and %1 more"), (QStringList{"a", "b", "and 3 more"}));
}

} // namespace
