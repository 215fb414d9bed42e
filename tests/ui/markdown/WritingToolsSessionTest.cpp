/*
 * Checks the bookkeeping of one writing tools run without an editor: begin() opens a run, edits,
 * undos and panel positions are reported to it, and end() closes it and says what to do with the
 * text. The same session can begin again after it has ended.
 */
#include "ui/markdown/WritingToolsSession.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;
using velmomarkdown::TextRange;
using Mode = WritingToolsSession::Mode;

namespace {

TEST(WritingToolsSession, TheFirstEditTellsARewriteFromAProofread)
{
    struct Case {
        TextRange selection;
        int edited;
        Mode expected;
    };
    // The cases sit on both sides of a limit: 60 percent of the selection, rounded down, but at
    // least 10. For 100 it is 60; for 10 it is 10, not 6; for 17, 10.2 becomes 10. An empty
    // selection counts as a rewrite even for an edit of 1.
    const std::vector<Case> cases{
        {{0, 0}, 1, Mode::rewrite},     {{0, 100}, 60, Mode::rewrite}, {{0, 100}, 59, Mode::proofread},
        {{0, 10}, 9, Mode::proofread},  {{0, 10}, 10, Mode::rewrite},  {{5, 16}, 9, Mode::proofread},
        {{5, 17}, 10, Mode::rewrite},
    };
    for (const Case& c : cases) {
        WritingToolsSession session;
        session.begin(u"a"_s, c.selection);
        EXPECT_EQ(session.detectMode(c.edited), c.expected) << c.selection.length << " " << c.edited;
        // The mode stays for the rest of the run.
        EXPECT_EQ(session.detectMode(1000), c.expected);
    }
}

TEST(WritingToolsSession, EndingHandsBackTheRightTextOrNothing)
{
    WritingToolsSession session;
    EXPECT_FALSE(session.end(u"a"_s, u"x"_s).has_value()) << "no run, nothing to end";

    session.begin(u"a"_s, {0, 4});
    auto plain = session.end(u"a"_s, u"rewritten"_s);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->touchesText);
    EXPECT_FALSE(plain->rebuild);
    EXPECT_EQ(plain->finalText, u"rewritten"_s);

    session.begin(u"a"_s, {0, 4});
    // The text noted at the undo wins over the one passed to end().
    session.noteUndo(u"as it was"_s);
    auto undone = session.end(u"a"_s, u"rewritten"_s);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(undone->rebuild);
    EXPECT_EQ(undone->finalText, u"as it was"_s);

    // Ending with another document's id leaves its text alone but still closes the run.
    session.begin(u"a"_s, {0, 4});
    auto elsewhere = session.end(u"b"_s, u"other note"_s);
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->touchesText);
    EXPECT_FALSE(session.isActive());
}

TEST(WritingToolsSession, ThePanelStaysWhereItFirstAppeared)
{
    WritingToolsSession session;
    session.begin(std::nullopt, {0, 0});
    session.capturePanel({100, 200});
    session.capturePanel({300, 300}); // later sightings do not move the pin
    // Offsets of 0.4 and 0.5 are too small to call for a move; 40 brings back the pinned origin.
    EXPECT_EQ(session.pinnedOrigin({100.4, 200.5}), std::nullopt);
    EXPECT_EQ(session.pinnedOrigin({100, 240}), std::optional<QPointF>(QPointF(100, 200)));
    session.end(std::nullopt, QString());
    EXPECT_EQ(session.pinnedOrigin({100, 240}), std::nullopt);
}

} // namespace
