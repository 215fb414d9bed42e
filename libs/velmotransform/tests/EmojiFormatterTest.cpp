/*
 * Checks the replacement of spoken emoji names by EmojiFormatter and the two tables of names,
 * emojiPhraseRows and emojiWordRows. Phrase names contain a space and are replaced by themselves,
 * while single-word names need "emoji" or "emoticon" after them, so that an apple in a normal
 * sentence stays a word. The table tests walk through the rows, compare values with the characters
 * ICU knows under the same name, and check the names for uniqueness, spaces and, in the phrase
 * table, order.
 */
#include "EmojiFormatter.h"
#include "EmojiTable.h"
#include "FormatterTestSupport.h"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <vector>

#include <cstdio>
#include <set>
#include <string>

namespace velmotransform {
namespace {

using testing::apply;
using testing::Golden;

class EmojiGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(EmojiGolden, replacesSpokenNames)
{
    EXPECT_EQ(apply<EmojiFormatter>(GetParam().input), GetParam().expected);
}

// The comparison is exact down to invisible code points: red heart must end in U+FE0F, and man elf
// is an elf, a zero width joiner (U+200D) and a male sign. Quotation marks inside a name count as
// well, so the button with curly quotes is replaced but the same words with straight quotes are
// not.
INSTANTIATE_TEST_SUITE_P(
    Phrases, EmojiGolden,
    ::testing::ValuesIn(std::vector<Golden>{
        Golden{"great thumbs up", "great 👍"}, Golden{"Thumbs Up and THUMBS UP", "👍 and 👍"},
        Golden{"face with tears of joy", "😂"}, Golden{"red heart", "❤\uFE0F"}, Golden{"smiling face", "☺"},
        Golden{"for all of us", "∀ of us"}, Golden{"hot dog", "🌭"},
        // Longer names first: "thumbs up" before "up arrow".
        Golden{"thumbs up arrow", "👍 arrow"}, Golden{"up arrow", "⬆"}, Golden{"man elf", "🧝\u200D♂"},
        Golden{"family: adult, adult, child, child", "🧑\u200D🧑\u200D🧒\u200D🧒"},
        Golden{"japanese “open for business” button", "🈺"},
        Golden{"japanese \"open for business\" button", "japanese \"open for business\" button"},
        Golden{"hollow circle containing filled circle", "◉"}, Golden{"concentric circles", "◎"},
        Golden{"typewriter apostrophe", "'"}, Golden{"low right quotation mark", "„"},
        Golden{"em dash and en dash", "— and –"}, Golden{"x mark", "❌"},
        // A name ending in a non-word character needs a word character after it.
        Golden{"ab button (blood type) here", "ab button (blood type) here"}, Golden{"sad faces", "sad faces"}}));

// The word "emoji" or "emoticon" disappears together with the name, even with several spaces
// between them. Both must match as whole words: "apple emojis" stays because of its s, and "1000
// emoji" stays although "100 emoji" is replaced. Names may hold digits, hyphens and accents.
INSTANTIATE_TEST_SUITE_P(Words, EmojiGolden,
                         ::testing::ValuesIn(std::vector<Golden>{
                             Golden{"an apple a day", "an apple a day"}, Golden{"apple emoji", "🍎"},
                             Golden{"Apple Emoticon", "🍎"}, Golden{"apple   emoji", "🍎"},
                             Golden{"apple emojis", "apple emojis"}, Golden{"100 emoji", "💯"},
                             Golden{"1000 emoji", "1000 emoji"}, Golden{"heart emoji", "❤\uFE0F"},
                             Golden{"backslash emoji", "\\"}, Golden{"star emoji", "⭐"}, Golden{"piñata emoji", "🪅"},
                             Golden{"zzz emoji yen emoji", "💤 ¥"}, Golden{"t-rex emoji!", "🦖!"}}));

// Works in code points because many emoji take two UTF-16 units; here each of them is one element,
// so a size of 1 means one character.
std::u32string codePoints(std::string_view utf8)
{
    const icu::UnicodeString text = fromUtf8(utf8);
    std::u32string out;
    // moveIndex32 steps over a surrogate pair as a whole. Adding 1 would stop at its second half,
    // and char32At would return the same character again.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        out.push_back(static_cast<char32_t>(text.char32At(i)));
    }
    return out;
}

// Every row whose name is a character name in ICU's tables carries that
// character, except names that everyday emoji use for another character.
TEST(EmojiTable, valuesMatchTheCharacterNames)
{
    const std::set<std::string_view> everydayNames = {"grinning face with smiling eyes",
                                                      "first quarter moon",
                                                      "last quarter moon",
                                                      "man in tuxedo",
                                                      "black circle",
                                                      "white circle",
                                                      "black flag",
                                                      "white flag",
                                                      "check mark",
                                                      "bullseye",
                                                      "castle",
                                                      "dagger",
                                                      "house",
                                                      "infinity",
                                                      "sun"};
    int named = 0;
    for (const auto& rows : {emojiPhraseRows(), emojiWordRows()}) {
        for (const EmojiRow& row : rows) {
            const std::string upper = toUtf8(upperCased(fromUtf8(row.name)));
            // The status has to start fresh for each row. ICU functions do nothing when it already
            // holds a failure, so one unknown name would make the following lookups fail as well.
            UErrorCode status = U_ZERO_ERROR;
            const UChar32 named32 = u_charFromName(U_UNICODE_CHAR_NAME, upper.c_str(), &status);
            // Not every emoji name is a character name: Unicode says THUMBS UP SIGN, not THUMBS
            // UP. Such rows are skipped without being counted.
            if (U_FAILURE(status)) {
                continue;
            }
            std::u32string value = codePoints(row.value);
            // U+FE0F only asks for the emoji style and is not part of the named character, so a
            // pair ending in it is reduced to its first code point. Longer sequences are compared
            // as they are.
            if (value.size() == 2 && value[1] == 0xFE0F) {
                value.pop_back();
            }
            // The exceptions are checked in reverse: their value must differ from ICU's character.
            // If a row is changed to agree with ICU, this fails until the name is taken off the
            // list.
            if (everydayNames.count(row.name) > 0) {
                EXPECT_NE(value, std::u32string(1, static_cast<char32_t>(named32))) << row.name;
                continue;
            }
            EXPECT_EQ(value, std::u32string(1, static_cast<char32_t>(named32))) << row.name;
            ++named;
        }
    }
    std::printf("emoji rows named by their character: %d\n", named);
    // If the lookups failed altogether, each row would be skipped and the loop would pass without
    // comparing anything; the minimum count prevents that.
    EXPECT_GT(named, 1000);
}

TEST(EmojiTable, namesAreLowerCaseUniqueAndOrdered)
{
    // One set serves both tables, so a word may repeat neither another word nor a phrase.
    std::set<std::string_view> seen;
    const auto phrases = emojiPhraseRows();
    // The sizes are exact, so adding or removing a row means changing the number here.
    EXPECT_EQ(phrases.size(), 1375u);
    EXPECT_EQ(emojiWordRows().size(), 673u);
    for (size_t i = 0; i < phrases.size(); ++i) {
        const icu::UnicodeString name = fromUtf8(phrases[i].name);
        EXPECT_EQ(name, lowerCased(name)) << phrases[i].name;
        EXPECT_TRUE(seen.insert(phrases[i].name).second) << phrases[i].name;
        // Phrases must contain a space and the words further down must not; this is the line
        // between the two tables.
        EXPECT_NE(name.indexOf(u' '), -1) << phrases[i].name;
        if (i > 0) {
            // Names may only stay equal or get shorter from row to row, so that a longer phrase
            // stands before a shorter one that could match part of it. Length is counted in
            // graphemes, not bytes, so an accented letter counts once.
            const int32_t previous = graphemeCount(fromUtf8(phrases[i - 1].name));
            EXPECT_GE(previous, graphemeCount(name)) << phrases[i].name;
        }
    }
    for (const EmojiRow& row : emojiWordRows()) {
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        EXPECT_EQ(fromUtf8(row.name).indexOf(u' '), -1) << row.name;
        EXPECT_FALSE(row.value.empty()) << row.name;
    }
}

} // namespace
} // namespace velmotransform
