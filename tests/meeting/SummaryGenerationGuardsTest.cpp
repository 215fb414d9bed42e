#include "meeting/notes/SummaryGenerationGuards.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// Feeds `pieces` one by one, as a runner's updates arrive; returns the
/// number of pieces taken before the watcher cut.
int feed(LocalSummaryWatcher& watcher, const QStringList& pieces, QString& soFar)
{
    int taken = 0;
    for (const QString& piece : pieces) {
        soFar += piece;
        ++taken;
        if (watcher.cutIfNeeded(soFar))
            return taken;
    }
    return taken;
}

} // namespace

TEST(SummaryGenerationGuardsTest, ThirdCopyOfALongLineCutsAtTheSecond)
{
    LocalSummaryWatcher watcher;
    QString soFar;
    const QString line = QStringLiteral("- The budget was approved\n");
    const QStringList pieces{"## Risks\n", line, "## Risks\n", "  - The budget was approved\t\n",
                             "## Risks\n", line, "tail"};
    EXPECT_EQ(feed(watcher, pieces, soFar), 6);
    ASSERT_TRUE(watcher.keptText);
    EXPECT_EQ(*watcher.cutReason, "repetition");
    EXPECT_EQ(*watcher.keptText, "## Risks\n- The budget was approved\n## Risks\n");
    // After a cut nothing changes any more.
    EXPECT_FALSE(watcher.cutIfNeeded(soFar + line + line));
    EXPECT_EQ(*watcher.keptText, "## Risks\n- The budget was approved\n## Risks\n");
}

TEST(SummaryGenerationGuardsTest, ShortLinesAndUnfinishedLinesRepeatFreely)
{
    LocalSummaryWatcher watcher;
    QString soFar;
    QStringList pieces;
    // Under 400 characters, where only whole lines are compared.
    for (int i = 0; i < 20; ++i)
        pieces << "## Risks\n- ok\n";
    EXPECT_EQ(feed(watcher, pieces, soFar), 20);
    EXPECT_FALSE(watcher.keptText);

    SummaryRepetitionGuard guard;
    const QString unfinished = QStringLiteral("A long sentence without end. ");
    EXPECT_FALSE(guard.cutOffset(unfinished + unfinished));
    EXPECT_EQ(guard.scannedCharacters, 0);
}

TEST(SummaryGenerationGuardsTest, TailRepeatedTwiceEarlierCutsAtTheSecondCopy)
{
    // A 250-character block written three times, no line breaks:
    // only the tail comparison can see it.
    QString block;
    for (int i = 0; block.size() < 250; ++i)
        block += QStringLiteral("word%1 ").arg(i);
    block.truncate(250);

    SummaryRepetitionGuard once;
    EXPECT_FALSE(once.cutOffset(block + block));

    SummaryRepetitionGuard guard;
    const QString text = block + block + block;
    const auto cut = guard.cutOffset(text);
    // The tail is the last 200 characters; its two earlier copies start at 50
    // and 300, and the text is cut at the second of them.
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, 300);
    // Not again before 100 new characters.
    EXPECT_FALSE(guard.cutOffset(text + QString(99, u'x')));
}

TEST(SummaryGenerationGuardsTest, OutputCapCutsPast12000Characters)
{
    LocalSummaryWatcher watcher;
    QString text;
    for (int i = 0; text.size() < 12000; ++i)
        text += QStringLiteral("Line number %1 of a long and varied output\n").arg(i);
    text.truncate(12000);
    EXPECT_FALSE(watcher.cutIfNeeded(text));
    text += u'x';
    EXPECT_TRUE(watcher.cutIfNeeded(text));
    EXPECT_EQ(*watcher.cutReason, "outputCap");
    EXPECT_EQ(watcher.keptText->size(), 12001);
}

TEST(SummaryGenerationGuardsTest, StreamerHandsOnOnlyLongerCompletedText)
{
    QStringList shown;
    CompletedLineStreamer streamer([&shown](const QString& text) { shown << text; });
    streamer.push("# Ti");
    streamer.push("# Title\nBo");
    streamer.push("# Title\nBody\n");
    streamer.push("# Title\nBody\nMore");
    // A restarted attempt shows nothing until it is longer than before.
    streamer.push("# Other\n");
    streamer.push("# Title\nBody\nMore lines\n");
    EXPECT_EQ(shown, (QStringList{"# Title", "# Title\nBody", "# Title\nBody\nMore lines"}));

    CompletedLineStreamer silent;
    silent.push("a\nb\n");
    EXPECT_TRUE(silent.lastEmitted().isEmpty());
}
