/*
 * Checks how HistoryPreviewText shortens a transcript to two lines and caches the result. The
 * expected cut is not hard-coded: the first test measures the kept text again with the same font
 * and width. The cache is shared by the whole process, so tests that depend on its content clear
 * it first.
 */
#include "ui/history/HistoryPreviewText.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Wrapping depends on glyph widths, so the tests name one font file and a pixel size, which does
// not vary with screen DPI. The file is registered once per process. If loading fails the family
// list is empty, and value() falls back to the family name.
QFont pinnedFont()
{
    static const int id =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0, QStringLiteral("DejaVu Sans")));
    font.setPixelSize(13);
    return font;
}

TEST(HistoryPreviewTextTest, CutsAfterTwoLinesAtAWord)
{
    HistoryPreviewText::clearCache();
    const QFont font = pinnedFont();
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
                                        "omicron pi rho sigma tau upsilon phi chi psi omega");
    const qreal width = 200;
    const QString preview = HistoryPreviewText::cut(text, width, font);
    ASSERT_TRUE(preview.endsWith(QStringLiteral("...")));
    const QString kept = preview.chopped(3);
    EXPECT_TRUE(text.startsWith(kept));
    // Cut at a word: the kept text ends a word of the text.
    EXPECT_EQ(text.at(kept.size()), QLatin1Char(' '));
    // What is kept fits two lines of the column; one word more would not.
    const QFontMetricsF metrics(font);
    // The box is far taller than two lines, so the measured height comes from wrapping alone. The
    // extra 1 allows for rounding.
    const QRectF keptBox = metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, kept);
    EXPECT_LE(keptBox.height(), 2 * metrics.lineSpacing() + 1);
    // kept.size() is the index of the blank after the kept text, hence the + 1 to find the end of
    // the next word.
    const qsizetype nextSpace = text.indexOf(QLatin1Char(' '), kept.size() + 1);
    const QString oneMore = text.left(nextSpace < 0 ? text.size() : nextSpace);
    // Adds a further word for the overflow check. indexOf() gives -1 when no blank follows, and
    // qMax then keeps oneMore unchanged.
    const QString twoMore = text.left(qMax(text.indexOf(QLatin1Char(' '), oneMore.size() + 1), oneMore.size()));
    const QRectF moreBox = metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, twoMore);
    EXPECT_GT(moreBox.height(), 2 * metrics.lineSpacing() + 1);
}

TEST(HistoryPreviewTextTest, ShortEmptyAndHugeTexts)
{
    const QFont font = pinnedFont();
    EXPECT_EQ(HistoryPreviewText::cut(QString(), 200, font), QString());
    EXPECT_EQ(HistoryPreviewText::cut(QStringLiteral("Short note."), 200, font), QStringLiteral("Short note."));
    const QString twoLines = QStringLiteral("first line\nsecond line");
    EXPECT_EQ(HistoryPreviewText::cut(twoLines, 400, font), twoLines);
    // Line breaks count as lines even when the width has room to spare, and the dots follow the
    // second line directly.
    EXPECT_EQ(HistoryPreviewText::cut(QStringLiteral("one\ntwo\nthree"), 400, font), QStringLiteral("one\ntwo..."));

    // A megabyte transcript on one very wide line: cut from a bounded prefix.
    QString huge;
    while (huge.size() < 1'000'000)
        huge += QStringLiteral("word ");
    // At 10 pixels per character the whole text would fit on one line in this 13-pixel font, so it
    // is the prefix limit that forces the cut. The 3 below is for the dots.
    const QString preview = HistoryPreviewText::cut(huge, 1e7, font);
    EXPECT_LE(preview.size(), HistoryPreviewText::kPrefixLimit + 3);
    EXPECT_TRUE(preview.endsWith(QStringLiteral("word...")));
}

TEST(HistoryPreviewTextTest, CachesPerRoundedWidthAndText)
{
    HistoryPreviewText::clearCache();
    const QFont font = pinnedFont();
    const QString text = QStringLiteral("some words to cut");
    // 100.4 and 99.6 both round to 100 and share one entry, while 101 makes a second.
    HistoryPreviewText::cut(text, 100.4, font);
    HistoryPreviewText::cut(text, 99.6, font);
    EXPECT_EQ(HistoryPreviewText::cachedEntryCount(), 1);
    HistoryPreviewText::cut(text, 101, font);
    EXPECT_EQ(HistoryPreviewText::cachedEntryCount(), 2);
    // Ten more distinct texts than the limit, so the cache has to drop entries to stay within it.
    for (int i = 0; i < HistoryPreviewText::kCacheLimit + 10; ++i)
        HistoryPreviewText::cut(QStringLiteral("text %1").arg(i), 100, font);
    EXPECT_LE(HistoryPreviewText::cachedEntryCount(), HistoryPreviewText::kCacheLimit);
}

} // namespace
} // namespace velm
