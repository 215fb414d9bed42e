/*
 * Pins down how search hits are marked in history text, from the raw match ranges through the
 * cached formats to the label that paints them. Most matching rules sit in one table that compares
 * the marked substrings, including results that look odd but are expected. The cache is shared by
 * the whole process, so the test that counts its entries clears it first. The label tests then
 * change text, query, width and line limit on one widget and compare it with a fresh one, to show
 * that nothing stale is kept.
 */
#include "ui/history/SearchHighlighter.h"
#include "ui/history/SearchHighlightedLabel.h"

#include <QImage>

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Turns ranges into the text they cover. Order and repeats are kept, so a range reported twice
// appears twice in the result.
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
    // Punctuation is dropped from the text's words but not from the query, so "don't" finds
    // nothing while "dont" does. The mark is then laid over the unstripped word with the query's
    // length: five characters from the start of "(hello)" give "(hell". A single query word may
    // also equal several text words joined together, but the whole run must match, so "data bases"
    // fails for "database". A lone dash strips to nothing and can open such a run, which is why "-
    // hello" yields "hello" twice.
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
        {"capitals and letters beyond ASCII", "\u00C4PFEL und Stra\u00DFe", "\u00E4pfel stra\u00DFe",
         {"\u00C4PFEL", "Stra\u00DFe"}},
        {"a capital that lowercases to two units", "\u0130stanbul", "stanbul", {"stanbul"}},
        {"punctuation among capitals", "HELLO, World", "hello", {"HELLO"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markedPieces(c.text, c.query), c.expected) << c.name;
}

TEST(SearchHighlighterTest, CountsUserPerceivedCharacters)
{
    // "é" written as e and a combining accent is one character: the mark
    // spans the whole of it.
    const QString text = QStringLiteral("Cafe\u0301 ouvert");
    // The word is five code units long but four characters, and the range has to cover all five or
    // the accent would be cut off.
    EXPECT_EQ(markedPieces(text, QStringLiteral("cafe\u0301")), QStringList{QStringLiteral("Cafe\u0301")});
}

TEST(SearchHighlighterTest, CachesPerQueryAndTextOnlyForNonEmptyQueries)
{
    SearchHighlighter::clearCache();
    const QString text = QStringLiteral("The quick brown fox");
    // An empty query returns before the cache is touched, whereas the blank one below is stored
    // like any other, with an empty result.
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

    // The repeated query must be a hit: the count goes from 2 to 3 with "fox", not to 4.
    EXPECT_EQ(SearchHighlighter::highlightFormats(text, QStringLiteral("quick")).size(), 1);
    SearchHighlighter::highlightFormats(text, QStringLiteral("fox"));
    EXPECT_EQ(SearchHighlighter::cachedEntryCount(), 3);

    // The texts differ in every round, so each needs an entry of its own and the limit is certain
    // to be passed.
    for (int i = 0; i < SearchHighlighter::kCacheLimit + 50; ++i)
        SearchHighlighter::highlightFormats(QStringLiteral("text %1").arg(i), QStringLiteral("text"));
    EXPECT_LE(SearchHighlighter::cachedEntryCount(), SearchHighlighter::kCacheLimit);
}

TEST(SearchHighlighterTest, AMegabyteOfTextIsMatchedWithoutFailing)
{
    QString text;
    // One round adds 27 characters, so the loop stops after 37038 rounds. "dolor" is a separate
    // word each time, which makes the plain count comparable with one mark per word.
    while (text.size() < 1'000'000)
        text += QStringLiteral("lorem ipsum dolor sit amet ");
    EXPECT_EQ(SearchHighlighter::matchRanges(text, QStringLiteral("dolor")).size(),
              text.count(QStringLiteral("dolor")));
}

TEST(SearchHighlightedLabelTest, ShowsTheTextAndMarksSetLastAtEachWidth)
{
    const QString text = QStringLiteral("red fish blue fish");
    SearchHighlightedLabel label;
    label.resize(300, 60);
    label.setText(text, QStringLiteral("red"));
    ASSERT_EQ(label.marks().size(), 1);
    EXPECT_EQ(label.marks().first().start, 0);
    // Another query with as many matches elsewhere moves the mark.
    label.setText(text, QStringLiteral("blue"));
    ASSERT_EQ(label.marks().size(), 1);
    // "red fish " is nine characters long. Both queries give one mark, so a label that compared
    // just the number of marks would miss the change.
    EXPECT_EQ(label.marks().first().start, 9);

    // The kept layout follows the text and the width asked.
    const int oneLine = label.heightForWidth(300);
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    label.setText(longText, QString());
    const int wrapped = label.heightForWidth(300);
    EXPECT_GT(wrapped, oneLine);
    EXPECT_GT(label.heightForWidth(120), wrapped);
    // Going back to 300 after 120 must give the first height again, so a kept layout may not be
    // reused for another width.
    EXPECT_EQ(label.heightForWidth(300), wrapped);
    label.setMaximumLines(2);
    EXPECT_LT(label.heightForWidth(300), wrapped);
    // Measured without a widget as the label measures itself.
    EXPECT_EQ(SearchHighlightedLabel::heightFor(longText, 2, false, 300), label.heightForWidth(300));
    // A line limit of 0 means no limit, the same as a label on which none was set.
    EXPECT_EQ(SearchHighlightedLabel::heightFor(longText, 0, false, 120), [&] {
        SearchHighlightedLabel free;
        free.setText(longText, QString());
        return free.heightForWidth(120);
    }());

    // Painted after the changes, it shows what a new label with the last
    // text and marks shows.
    label.setMaximumLines(0);
    label.setText(text, QStringLiteral("blue"));
    SearchHighlightedLabel fresh;
    fresh.resize(300, 60);
    fresh.setText(text, QStringLiteral("blue"));
    // Both labels are 300 by 60, as images of different size would never compare equal.
    EXPECT_EQ(label.grab().toImage(), fresh.grab().toImage());
    label.setPlaceholderStyle(true);
    EXPECT_NE(label.grab().toImage(), fresh.grab().toImage());
}

} // namespace
} // namespace velm
