#include "ui/history/SearchHighlighter.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velm {
namespace {

QStringList markedPieces(const QString& text, const QString& query)
{
    QStringList pieces;
    for (const auto& range : SearchHighlighter::matchRanges(text, query))
        pieces << text.mid(range.start, range.length);
    return pieces;
}

TEST(SearchHighlighterTest, MatchesLooselyAsTheRowsShowIt)
{
    struct Case {
        const char* name;
        QString text;
        QString query;
        QStringList expected;
    };
    const QList<Case> cases{
        {"case does not matter", "Hello, HELLO. hello", "hello", {"Hello", "HELLO", "hello"}},
        {"part of a word, first occurrence", "banana concatenate", "an", {"an"}},
        {"inside a longer word", "concatenate", "cat", {"cat"}},
        {"punctuation in the query word", "don't stop", "don't", {}},
        {"punctuation inside the text word", "don't stop", "dont", {"don'"}},
        {"opening bracket before the word", "(hello) there", "hello", {"(hell"}},
        {"two words run together", "foobar", "foo bar", {"foo"}},
        {"a word the text split in two", "the data base", "database", {"data", "base"}},
        {"the split runs on past the word", "the data bases", "database", {}},
        {"a dash before a split match", "- data base", "database", {"-", "data", "base", "data", "base"}},
        {"a dash before the word", "- hello", "hello", {"-", "hello", "hello"}},
        {"several query words never split", "the data base", "database x", {}},
        {"several query words each mark", "red fish blue fish", "blue red", {"red", "blue"}},
        {"empty query", "anything", "", {}},
        {"spaces only", "anything at all", "   ", {}},
        {"no regular expression", "a.b a+b", ".*", {}},
        {"numbers count as word characters", "Room 42b", "42", {"42"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markedPieces(c.text, c.query), c.expected) << c.name;
}

TEST(SearchHighlighterTest, CountsUserPerceivedCharacters)
{
    // "é" written as e and a combining accent is one character: the mark
    // spans the whole of it.
    const QString text = QStringLiteral("Cafe\u0301 ouvert");
    EXPECT_EQ(markedPieces(text, QStringLiteral("cafe\u0301")), QStringList{QStringLiteral("Cafe\u0301")});
}

TEST(SearchHighlighterTest, CachesPerQueryAndTextOnlyForNonEmptyQueries)
{
    SearchHighlighter::clearCache();
    const QString text = QStringLiteral("The quick brown fox");
    EXPECT_TRUE(SearchHighlighter::highlightFormats(text, QString()).isEmpty());
    EXPECT_EQ(SearchHighlighter::cachedEntryCount(), 0);

    EXPECT_TRUE(SearchHighlighter::highlightFormats(text, QStringLiteral("  ")).isEmpty());
    EXPECT_EQ(SearchHighlighter::cachedEntryCount(), 1);

    const auto quick = SearchHighlighter::highlightFormats(text, QStringLiteral("quick"));
    ASSERT_EQ(quick.size(), 1);
    EXPECT_EQ(quick[0].start, 4);
    EXPECT_EQ(quick[0].length, 5);
    EXPECT_EQ(quick[0].format.background().color(), SearchHighlighter::highlightColor());
    EXPECT_EQ(SearchHighlighter::cachedEntryCount(), 2);

    EXPECT_EQ(SearchHighlighter::highlightFormats(text, QStringLiteral("quick")).size(), 1);
    SearchHighlighter::highlightFormats(text, QStringLiteral("fox"));
    EXPECT_EQ(SearchHighlighter::cachedEntryCount(), 3);

    for (int i = 0; i < SearchHighlighter::kCacheLimit + 50; ++i)
        SearchHighlighter::highlightFormats(QStringLiteral("text %1").arg(i), QStringLiteral("text"));
    EXPECT_LE(SearchHighlighter::cachedEntryCount(), SearchHighlighter::kCacheLimit);
}

TEST(SearchHighlighterTest, AMegabyteOfTextIsMatchedWithoutFailing)
{
    QString text;
    while (text.size() < 1'000'000)
        text += QStringLiteral("lorem ipsum dolor sit amet ");
    EXPECT_EQ(SearchHighlighter::matchRanges(text, QStringLiteral("dolor")).size(),
              text.count(QStringLiteral("dolor")));
}

} // namespace
} // namespace velm
