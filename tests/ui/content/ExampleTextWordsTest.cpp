#include "ui/content/ExampleTextWords.h"
#include "ui/content/WordFlow.h"

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::toneexample;

namespace {

QStringList texts(const QList<Word>& words)
{
    QStringList list;
    for (const Word& word : words)
        list.append(word.text());
    return list;
}

} // namespace

TEST(ExampleTextWords, WorkedExampleKeepsEveryWordAndCountsSevenTwelfths)
{
    const QList<Word> old = makeWords(QStringLiteral("hmm im late"));
    const WordDiff diff = diffWords(old, QStringLiteral("Hmm, I'm late."));
    ASSERT_EQ(texts(diff.words), QStringList({"Hmm,", "I'm", "late."}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(diff.words[i].id, old[i].id) << i;
        EXPECT_FALSE(diff.words[i].isNew) << i;
    }
    auto newFlags = [](const Word& word) {
        QList<bool> flags;
        for (const CharItem& item : word.chars)
            flags.append(item.isNew);
        return flags;
    };
    // "Hmm,": both m's keep their ids; the H and the comma are new.
    EXPECT_EQ(newFlags(diff.words[0]), QList<bool>({true, false, false, true}));
    EXPECT_EQ(diff.words[0].chars[1].id, old[0].chars[1].id);
    EXPECT_EQ(diff.words[0].chars[2].id, old[0].chars[2].id);
    EXPECT_EQ(newFlags(diff.words[1]), QList<bool>({true, true, false}));
    EXPECT_EQ(diff.words[1].chars[2].id, old[1].chars[1].id);
    EXPECT_EQ(newFlags(diff.words[2]), QList<bool>({false, false, false, false, true}));
    EXPECT_DOUBLE_EQ(diff.changeRatio, 7.0 / 12.0);
    // Fractions run over the whole new text: 12 characters.
    EXPECT_DOUBLE_EQ(diff.words[0].chars[0].fraction, 0);
    EXPECT_DOUBLE_EQ(diff.words[2].chars.back().fraction, 1);
    EXPECT_DOUBLE_EQ(diff.words[1].chars[0].fraction, 4.0 / 11.0);
}

TEST(ExampleTextWords, MovesOnlyForKeysRemovedOnceAndInsertedOnce)
{
    // "go" leaves the front for the end: one removal and one insertion of
    // its key, so it keeps its identity and its characters'.
    const QList<Word> once = makeWords(QStringLiteral("go a b c"));
    const WordDiff moved = diffWords(once, QStringLiteral("a b c go"));
    ASSERT_EQ(texts(moved.words), QStringList({"a", "b", "c", "go"}));
    EXPECT_EQ(moved.words[3].id, once[0].id);
    EXPECT_FALSE(moved.words[3].isNew);
    EXPECT_EQ(moved.words[3].chars[1].id, once[0].chars[1].id);

    // Removed twice and inserted twice: no move; the gaps differ, so both
    // are new.
    const QList<Word> twice = makeWords(QStringLiteral("go go a b c"));
    const WordDiff shuffled = diffWords(twice, QStringLiteral("a b c go go"));
    ASSERT_EQ(texts(shuffled.words), QStringList({"a", "b", "c", "go", "go"}));
    for (int i = 3; i < 5; ++i) {
        EXPECT_TRUE(shuffled.words[i].isNew);
        EXPECT_NE(shuffled.words[i].id, twice[0].id);
        EXPECT_NE(shuffled.words[i].id, twice[1].id);
    }

    // A new word with no removed word in its gap is new, all its characters too.
    const WordDiff added = diffWords(makeWords(QStringLiteral("hello there")), QStringLiteral("hello over there"));
    EXPECT_TRUE(added.words[1].isNew);
    for (const CharItem& item : added.words[1].chars)
        EXPECT_TRUE(item.isNew);
}

TEST(ExampleTextWords, PunctuationOnlyChangeKeepsTheLetters)
{
    const QList<Word> old = makeWords(QStringLiteral("fine thanks"));
    const WordDiff diff = diffWords(old, QStringLiteral("fine, thanks"));
    EXPECT_EQ(diff.words[0].id, old[0].id);
    int fresh = 0;
    for (const Word& word : diff.words) {
        for (const CharItem& item : word.chars)
            fresh += item.isNew;
    }
    EXPECT_EQ(fresh, 1);
    EXPECT_TRUE(diff.words[0].chars.back().isNew);
    EXPECT_EQ(diff.words[0].chars.back().text, QStringLiteral(","));
}

TEST(ExampleTextWords, BreakFlagsAndEmptyTexts)
{
    const struct {
        const char* text;
        QList<Token> tokens;
    } cases[] = {
        {"\nfirst", {{"first", true}}},
        {"a\n\nb", {{"a", false}, {"b", true}}},
        {"a\r\nb", {{"a", false}, {"b", false}}}, // CR LF is one cluster, not a line feed
        {"  spaced   out  ", {{"spaced", false}, {"out", false}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenizeExample(QString::fromUtf8(c.text)), c.tokens) << c.text;

    const WordDiff empty = diffWords({}, QString());
    EXPECT_TRUE(empty.words.isEmpty());
    EXPECT_DOUBLE_EQ(empty.changeRatio, 1);

    const QList<Word> one = makeWords(QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(one[0].chars[0].fraction, 0);
    const QList<Word> two = makeWords(QStringLiteral("ab"));
    EXPECT_DOUBLE_EQ(two[0].chars[1].fraction, 1);
}

TEST(ExampleTextWords, ClustersAreNeverSplit)
{
    // A family emoji, an e with a combining accent, and CJK text: each
    // cluster is one character, and the diff matches whole clusters.
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = QStringLiteral("e\u0301");
    const QList<Word> old = makeWords(family + accented + QStringLiteral(" 你好"));
    ASSERT_EQ(old[0].chars.size(), 2);
    EXPECT_EQ(old[0].chars[0].text, family);
    EXPECT_EQ(old[0].chars[1].text, accented);
    EXPECT_EQ(old[1].chars.size(), 2);
    const WordDiff diff = diffWords(old, family + accented + QStringLiteral("! 你好吗"));
    EXPECT_EQ(diff.words[0].chars[0].id, old[0].chars[0].id);
    EXPECT_EQ(diff.words[0].chars[1].id, old[0].chars[1].id);
    EXPECT_TRUE(diff.words[0].chars[2].isNew);
    EXPECT_EQ(diff.words[1].chars.size(), 3);
    EXPECT_TRUE(diff.words[1].chars[2].isNew);
    EXPECT_EQ(matchKey(QStringLiteral("\u00BFQu\u00E9?")), QStringLiteral("Qu\u00E9"));
}

TEST(ExampleTextWords, EditScriptIsShortest)
{
    const EditScript script = shortestEditScript({"a", "b", "c", "a", "b", "b", "a"}, {"c", "b", "a", "b", "a", "c"});
    EXPECT_EQ(script.removals.size() + script.insertions.size(), 5);
    const EditScript none = shortestEditScript({"x", "y"}, {"x", "y"});
    EXPECT_TRUE(none.removals.isEmpty() && none.insertions.isEmpty());
    const EditScript all = shortestEditScript({}, {"x"});
    EXPECT_EQ(all.insertions, QList<int>({0}));
}

TEST(WordFlowLayout, BreaksWrapsAndMeasures)
{
    using WordFlow::Item;
    const QList<Item> items{{QSizeF(30, 10), false}, {QSizeF(30, 12), false}, {QSizeF(30, 10), true}};
    // No width: breaks only before the flagged word; as wide as the widest line.
    const WordFlow::Layout free = WordFlow::layout(items, 4, std::nullopt);
    EXPECT_EQ(free.frames[1], QRectF(34, 0, 30, 12));
    EXPECT_EQ(free.frames[2], QRectF(0, 12, 30, 10));
    EXPECT_EQ(free.size, QSizeF(64, 22));

    // A flagged first word starts at the beginning anyway; an over-wide
    // word stands alone and the next word starts a new line.
    const QList<Item> wide{{QSizeF(10, 10), true}, {QSizeF(200, 10), false}, {QSizeF(10, 10), false}};
    const WordFlow::Layout narrow = WordFlow::layout(wide, 4, 100);
    EXPECT_EQ(narrow.frames[0], QRectF(0, 0, 10, 10));
    EXPECT_EQ(narrow.frames[1], QRectF(0, 10, 200, 10));
    EXPECT_EQ(narrow.frames[2], QRectF(0, 20, 10, 10));
    EXPECT_EQ(narrow.size, QSizeF(100, 30));

    EXPECT_EQ(WordFlow::layout({}, 4, std::nullopt).size, QSizeF(0, 0));
    EXPECT_EQ(WordFlow::layout({}, 4, 120).size, QSizeF(0, 0));
}
