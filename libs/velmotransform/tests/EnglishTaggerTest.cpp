/*
 * Checks EnglishTagger together with its sources, the WordNetLexicon and the ProperNounList, and
 * also the separate LanguageRecognizer. Tagger tests set a text first and then ask for the tag at
 * an offset, under a scheme that selects word classes, names or both. The lexicon and name list
 * tests write small files of their own into a temporary folder, so their expected values can be
 * read from the test itself. One test passes paths that do not exist and checks that the tagger
 * still answers.
 */
#include "EnglishTagger.h"
#include "LanguageRecognizer.h"
#include "ProperNounList.h"
#include "TextSupport.h"
#include "WordNetLexicon.h"

#include <gtest/gtest.h>

#include <vector>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace velmotransform {
namespace {

namespace fs = std::filesystem;

struct TagCase {
    std::string sentence;
    std::string word; ///< first occurrence is tagged
    Tag expected;
};

// Shows which word of the sentence was asked for, since several rows share a sentence or a word.
std::ostream& operator<<(std::ostream& out, const TagCase& c)
{
    return out << c.word << " in \"" << c.sentence << '"';
}

// Sets the text anew on each call, so one tagger can serve several sentences in a row. The offset
// counts UTF-16 units, as icu::UnicodeString does.
std::optional<Tag> tagOf(EnglishTagger& tagger, const std::string& sentence, const std::string& word, TagScheme scheme)
{
    const icu::UnicodeString text = fromUtf8(sentence);
    tagger.setString(text);
    // This is a plain substring search, so the word must not occur earlier inside another one, or
    // the tag of that other word is returned.
    const int32_t at = text.indexOf(fromUtf8(word));
    // EXPECT_GE records the failure but does not stop; a word that is not found goes on to tag
    // with -1, which gives nullopt.
    EXPECT_GE(at, 0) << word;
    return tagger.tag(at, scheme);
}

class LexicalClassTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(LexicalClassTest, classifiesWordsInContext)
{
    EnglishTagger tagger;
    EXPECT_EQ(tagOf(tagger, GetParam().sentence, GetParam().word, TagScheme::lexicalClass), GetParam().expected);
}

// The same word changes class with its neighbours: check is a verb before "the tires" and after
// "should", but a noun after "a" or "quick". Practice opens a sentence as a noun when a verb
// follows, as in "Practice makes perfect".
INSTANTIATE_TEST_SUITE_P(
    NounOrVerb, LexicalClassTest,
    ::testing::ValuesIn(std::vector<TagCase>{
        TagCase{"Check the tires", "Check", Tag::verb}, TagCase{"Check the tires", "tires", Tag::noun},
        TagCase{"She wrote a check", "check", Tag::noun}, TagCase{"They practice daily", "practice", Tag::verb},
        TagCase{"Practice makes perfect", "Practice", Tag::noun}, TagCase{"a driver's license", "license", Tag::noun},
        TagCase{"I want to practice more", "practice", Tag::verb}, TagCase{"You should check it", "check", Tag::verb},
        TagCase{"after the practice session", "practice", Tag::noun},
        TagCase{"We always check twice", "check", Tag::verb}, TagCase{"a quick check", "check", Tag::noun}}));

// "can" is a verb after "you" and a noun after "a"; "to" is a particle before a verb and a
// preposition before a place. The made-up word zorblax is expected to come out as a noun.
INSTANTIATE_TEST_SUITE_P(
    OtherClasses, LexicalClassTest,
    ::testing::ValuesIn(std::vector<TagCase>{
        TagCase{"the cat", "the", Tag::determiner}, TagCase{"in the house", "in", Tag::preposition},
        TagCase{"cats and dogs", "and", Tag::conjunction}, TagCase{"we left", "we", Tag::pronoun},
        TagCase{"room 42", "42", Tag::number}, TagCase{"he quickly left", "quickly", Tag::adverb},
        TagCase{"a beautiful day", "beautiful", Tag::adjective}, TagCase{"you can go", "can", Tag::verb},
        TagCase{"open a can", "can", Tag::noun}, TagCase{"I want to go", "to", Tag::particle},
        TagCase{"went to school", "to", Tag::preposition}, TagCase{"a zorblax appeared", "zorblax", Tag::noun}}));

TEST(EnglishTagger, tagsWhitespaceAndPunctuation)
{
    EnglishTagger tagger;
    EXPECT_EQ(tagOf(tagger, "Hi there. Bye", ".", TagScheme::lexicalClass), Tag::sentenceTerminator);
    EXPECT_EQ(tagOf(tagger, "Hi (there)", "(", TagScheme::nameType), Tag::openParenthesis);
    // A line break is a paragraph break and not whitespace, and like the bracket above it gets
    // this tag even when names are asked for.
    EXPECT_EQ(tagOf(tagger, "one\ntwo", "\n", TagScheme::nameType), Tag::paragraphBreak);
    EXPECT_EQ(tagOf(tagger, "a  b", " ", TagScheme::lexicalClass), Tag::whitespace);
    tagger.setString(fromUtf8("abc"));
    // Valid offsets for "abc" are 0 to 2. The position just past the end gives nullopt, and so
    // does a negative one.
    EXPECT_EQ(tagger.tag(3, TagScheme::lexicalClass), std::nullopt);
    EXPECT_EQ(tagger.tag(-1, TagScheme::lexicalClass), std::nullopt);
}

TEST(EnglishTagger, tokensCoverTheText)
{
    EnglishTagger tagger;
    const icu::UnicodeString text = fromUtf8("Yesterday I met Anna, at Apple.");
    tagger.setString(text);
    const auto tokens = tagger.tokens(TagScheme::nameTypeOrLexicalClass);
    ASSERT_FALSE(tokens.empty());
    // Each token must start where the one before it ended, and the last must end with the text.
    // This leaves no gaps and no overlaps, so spaces and punctuation have to be tokens as well.
    int32_t expectedStart = 0;
    for (const TaggedToken& token : tokens) {
        EXPECT_EQ(token.start, expectedStart);
        expectedStart = token.end;
    }
    EXPECT_EQ(expectedStart, text.length());
}

TEST(EnglishTagger, findsNames)
{
    EnglishTagger tagger;
    const std::string sentence = "Yesterday I met Anna at Apple in Paris";
    EXPECT_EQ(tagOf(tagger, sentence, "Anna", TagScheme::nameType), Tag::personalName);
    EXPECT_EQ(tagOf(tagger, sentence, "Apple", TagScheme::nameType), Tag::organizationName);
    EXPECT_EQ(tagOf(tagger, sentence, "Paris", TagScheme::nameType), Tag::placeName);
    EXPECT_EQ(tagOf(tagger, sentence, "Yesterday", TagScheme::nameType), Tag::otherWord);
    EXPECT_EQ(tagOf(tagger, sentence, "I", TagScheme::nameType), Tag::otherWord);
    // A listed name starts a sentence as well; acronyms are not names.
    EXPECT_EQ(tagOf(tagger, "Anna called. Send it ASAP", "Anna", TagScheme::nameType), Tag::personalName);
    EXPECT_EQ(tagOf(tagger, "Anna called. Send it ASAP", "ASAP", TagScheme::nameType), Tag::otherWord);
    EXPECT_EQ(tagOf(tagger, "Anna called. Send it ASAP", "Send", TagScheme::nameType), Tag::otherWord);
    // Under the combined scheme, a word that is no name gets its word class where nameType alone
    // would say otherWord.
    EXPECT_EQ(tagOf(tagger, "we met Anna", "met", TagScheme::nameTypeOrLexicalClass), Tag::verb);
}

// Creates a folder when constructed and deletes it with its contents when destroyed, so it is also
// removed when a failed ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        // The random number makes it unlikely that test processes running at the same time share a
        // folder.
        m_path = fs::temp_directory_path() / ("velmotransform-" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }
    // The stream is a temporary that closes at the end of the statement, so the content is written
    // out before a reader opens the file.
    void write(const std::string& name, const std::string& content) const { std::ofstream(m_path / name) << content; }

private:
    fs::path m_path;
};

TEST(WordNetLexicon, readsIndexExceptionsAndCounts)
{
    TempFolder folder;
    // The files follow the WordNet layout, where lines beginning with spaces hold the licence and
    // are not entries.
    folder.write("index.noun", "  1 licence text\nbox n 1 0 1 0 01\ncheck n 1 0 1 0 02\nmouse n 1 0 1 0 03\n");
    folder.write("index.verb", "  1 licence text\ncheck v 1 0 1 0 04\nrun v 1 0 1 0 05\n");
    folder.write("index.adj", "quick a 1 0 1 0 06\n");
    folder.write("index.adv", "quickly r 1 0 1 0 07\n");
    folder.write("noun.exc", "mice mouse\n");
    folder.write("verb.exc", "ran run\n");
    // The digit after the percent sign is the word class, 1 for nouns and 2 for verbs, and the
    // last column is the count. "check" therefore gets 3 as a noun and 9 as a verb, and the 50 of
    // check_in must not be added to it.
    folder.write("cntlist.rev", "check%1:04:00:: 1 3\ncheck%2:31:00:: 1 9\ncheck_in%1:04:00:: 1 50\n");
    const WordNetLexicon lexicon(folder.path());
    ASSERT_TRUE(lexicon.isAvailable());

    const auto check = lexicon.lookup("check");
    EXPECT_TRUE(check.has(WordNetLexicon::kNoun));
    EXPECT_TRUE(check.has(WordNetLexicon::kVerb));
    EXPECT_EQ(check.counts[WordNetLexicon::kNoun], 3);
    EXPECT_EQ(check.counts[WordNetLexicon::kVerb], 9);
    // "checked" is not in the index and is found by taking off its ending. That ending belongs to
    // verbs, so the noun bit stays clear although check itself is also a noun.
    EXPECT_TRUE(lexicon.lookup("checked").has(WordNetLexicon::kVerb));
    EXPECT_FALSE(lexicon.lookup("checked").has(WordNetLexicon::kNoun));
    EXPECT_TRUE(lexicon.lookup("boxes").has(WordNetLexicon::kNoun));
    // Irregular forms cannot be found by cutting an ending; mice and ran come from the two .exc
    // files.
    EXPECT_TRUE(lexicon.lookup("mice").has(WordNetLexicon::kNoun));
    EXPECT_TRUE(lexicon.lookup("ran").has(WordNetLexicon::kVerb));
    // Comparing the whole mask also proves that no other class is set.
    EXPECT_EQ(lexicon.lookup("quick").mask, 1u << WordNetLexicon::kAdjective);
    EXPECT_EQ(lexicon.lookup("zebra").mask, 0u);
    EXPECT_EQ(lexicon.lookup("").mask, 0u);
}

TEST(WordNetLexicon, missingFilesLeaveTheTaggerGuessing)
{
    TempFolder folder;
    // Constructing from a missing path must not throw; the lexicon says that it is not available
    // and finds nothing.
    const WordNetLexicon lexicon(folder.path() / "absent");
    EXPECT_FALSE(lexicon.isAvailable());
    EXPECT_EQ(lexicon.lookup("check").mask, 0u);
    const ProperNounList names(folder.path() / "absent-words");
    EXPECT_FALSE(names.isName("Anna"));

    EnglishTagger tagger(lexicon, names);
    EXPECT_EQ(tagOf(tagger, "the rapidly", "rapidly", TagScheme::lexicalClass), Tag::adverb);
    EXPECT_EQ(tagOf(tagger, "the check", "the", TagScheme::lexicalClass), Tag::determiner);
    // With an empty name list, the capital letter in the middle of the sentence is enough to make
    // Bob a personal name.
    EXPECT_EQ(tagOf(tagger, "we met Bob there", "Bob", TagScheme::nameType), Tag::personalName);
}

TEST(ProperNounList, keepsOnlyCapitalisedOnlyWords)
{
    TempFolder folder;
    // Apple is refused because the list also holds apple, so its capital does not mark a name, and
    // NASA because it is all capitals. Émile shows that an accented capital counts.
    folder.write("words", "Anna\nAnna's\nApple\napple\nNASA\nParis\nÉmile\nzoo\n");
    const ProperNounList names(folder.path() / "words");
    EXPECT_TRUE(names.isName("Anna"));
    EXPECT_TRUE(names.isName("Paris"));
    EXPECT_TRUE(names.isName("Émile"));
    EXPECT_FALSE(names.isName("Apple"));
    EXPECT_FALSE(names.isName("NASA"));
    // The lookup respects case, so the lower-case form of a listed name is not a name.
    EXPECT_FALSE(names.isName("anna"));
    EXPECT_FALSE(names.isName("zoo"));
}

TEST(LanguageRecognizer, findsTheDominantLanguage)
{
    EXPECT_EQ(
        LanguageRecognizer::dominantLanguage(fromUtf8("Das ist ein ganz normaler deutscher Satz über das Wetter.")),
        "de");
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(fromUtf8("This is a perfectly ordinary English sentence about it.")),
              "en");
    // For Chinese the answer includes the script, so traditional characters give zh-Hant and not
    // plain zh.
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(fromUtf8("我們今天下午在會議室討論這個項目的進展情況")), "zh-Hant");
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(fromUtf8("")), std::nullopt);
    // Digits and punctuation belong to no language, so text without letters gives nullopt, just
    // like empty text.
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(fromUtf8("  42 ... !")), std::nullopt);
}

} // namespace
} // namespace velmotransform
