/*
 * Checks the fade by moving a clock by hand: each test owns a `now` variable, advances it and
 * calls `tick()`, so no real time has to pass. What is drawn is read from the block layouts'
 * formats, where the fade puts its colours, while text, revision and undo state are read from the
 * document, which must stay as it was.
 */
#include "ui/meeting/notes/AppendedTextFade.h"

#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// The foreground alpha the layout formats give `position`, or -1 without one.
double drawnAlpha(QTextEdit& edit, int position)
{
    const QTextBlock block = edit.document()->findBlock(position);
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        // Format ranges count from the start of their block, while `position` counts through the
        // whole document.
        const int at = position - block.position();
        if (at >= r.start && at < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            return r.format.foreground().color().alphaF();
    }
    return -1;
}

} // namespace

TEST(AppendedTextFade, AppendedTextEasesInAndLeavesTheDocumentAlone)
{
    QTextEdit edit;
    edit.setPlainText(u"Known line\nnew words\nmore"_s);
    edit.document()->clearUndoRedoStacks();
    const QString text = edit.toPlainText();
    const int revision = edit.document()->revision();
    double now = 10;
    // The clock is captured by reference, so `now` has to be declared before the fade and outlive
    // it.
    AppendedTextFade fade(edit, [&now] { return now; });

    fade.fadeIn(11, 14); // "new words\nmore", across two paragraphs
    EXPECT_TRUE(fade.isRunning());
    EXPECT_DOUBLE_EQ(drawnAlpha(edit, 11), 0);
    EXPECT_DOUBLE_EQ(drawnAlpha(edit, 22), 0);
    EXPECT_DOUBLE_EQ(drawnAlpha(edit, 3), -1); // known text is not faded

    const struct {
        double at;
        double alpha;
    } steps[] = {{0.0875, 1 - 0.75 * 0.75 * 0.75}, {0.175, 0.875}, {0.30, 1 - std::pow(1 - 0.3 / 0.35, 3)}};
    for (const auto& s : steps) {
        now = 10 + s.at;
        fade.tick();
        EXPECT_NEAR(drawnAlpha(edit, 15), s.alpha, 0.01) << s.at;
        EXPECT_NEAR(drawnAlpha(edit, 23), s.alpha, 0.01) << s.at;
    }
    now = 10.35;
    fade.tick();
    EXPECT_DOUBLE_EQ(drawnAlpha(edit, 15), -1);
    EXPECT_DOUBLE_EQ(drawnAlpha(edit, 23), -1);
    EXPECT_FALSE(fade.isRunning());
    EXPECT_EQ(fade.fadingCount(), 0);

    EXPECT_EQ(edit.toPlainText(), text);
    EXPECT_EQ(edit.document()->revision(), revision);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
}

TEST(AppendedTextFade, RangesFadeOnTheirOwnClocksAndBadRangesAreSkipped)
{
    QTextEdit edit;
    edit.setPlainText(u"abcdefghij"_s);
    double now = 0;
    AppendedTextFade fade(edit, [&now] { return now; });
    fade.fadeIn(0, 0);  // nothing
    fade.fadeIn(4, -2); // nothing
    EXPECT_FALSE(fade.isRunning());

    fade.fadeIn(2, 2);
    now = 0.2;
    fade.fadeIn(6, 2);
    fade.fadeIn(8, 50); // beyond the text: skipped, still timed
    EXPECT_EQ(fade.fadingCount(), 3);
    now = 0.36;
    fade.tick();
    EXPECT_DOUBLE_EQ(drawnAlpha(edit, 2), -1); // done
    // This range began at 0.2, so at 0.36 it is 0.16 s old, while the first one is past its 0.35
    // s.
    EXPECT_NEAR(drawnAlpha(edit, 6), AppendedTextFade::alphaAt(0.16 / 0.35), 0.01);
    EXPECT_EQ(fade.fadingCount(), 2);
    now = 0.6;
    fade.tick();
    EXPECT_EQ(fade.fadingCount(), 0);
    EXPECT_FALSE(fade.isRunning());
}
