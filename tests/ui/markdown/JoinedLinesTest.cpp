// Runs of plain lines held as one block: which lines are held so, and that
// splitting them back and styling them read and write every line as its own.
#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include "velmomarkdown/MarkdownStyler.h"
#include "velmomarkdown/TokenBuilder.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

// Tokenises the text first, because the choice of lines to join rests on its markdown tokens as
// well as on the characters.
QString joinedLinesOf(const QString& text)
{
    return JoinedLines::joined(text, *TokenBuilder::sharedMarkdownTokens(text));
}

/// `text` with its joins shown as "|".
QString withJoinsShown(QString text)
{
    return text.replace(JoinedLines::kJoin, u'|');
}

struct JoinCase {
    const char* what;
    QString text;
    QString joined; // joins as "|"
};

} // namespace

TEST(JoinedLines, OnlyRunsOfPlainLinesAreJoined)
{
    // Two lines more than a block may hold. The first block takes kLinesPerBlock lines, which need
    // one join fewer than that and end in a real newline; the two lines left over form a second
    // joined block.
    const QString many = u"line\n"_s.repeated(JoinedLines::kLinesPerBlock + 2);
    QString manyJoined = (u"line|"_s.repeated(JoinedLines::kLinesPerBlock - 1) + u"line\n"_s) + u"line|line\n"_s;
    // A line that does not qualify also keeps its neighbours apart: with one plain line on either
    // side, neither side has a second line to join with.
    const std::vector<JoinCase> cases{
        {"plain lines", u"one\ntwo\nthree"_s, u"one|two|three"_s},
        {"after a heading, only past an empty line", u"# Head\nplain\nplain\n\nnext\nlines"_s,
         u"# Head\nplain\nplain\n\nnext|lines"_s},
        {"a list's lazy lines", u"- item\nlazy\nmore"_s, u"- item\nlazy\nmore"_s},
        {"a line with markdown ends the run", u"plain\nsome **bold** words\nplain"_s,
         u"plain\nsome **bold** words\nplain"_s},
        {"a setext heading", u"Title\n===\n\nplain\nplain"_s, u"Title\n===\n\nplain|plain"_s},
        {"a tab", u"plain\nwith\ttab\nplain"_s, u"plain\nwith\ttab\nplain"_s},
        {"right to left", u"plain\nplain \u05e9\u05dc\u05d5\u05dd\nplain"_s,
         u"plain\nplain \u05e9\u05dc\u05d5\u05dd\nplain"_s},
        {"a digit first", u"plain\n1 more\nplain"_s, u"plain\n1 more\nplain"_s},
        {"a long line", u"plain\n"_s + u"long "_s.repeated(60) + u"\nplain"_s,
         u"plain\n"_s + u"long "_s.repeated(60) + u"\nplain"_s},
        {"empty lines", u"one\n\n\ntwo\nthree\n"_s, u"one\n\n\ntwo|three\n"_s},
        {"at most so many lines a block", many, manyJoined},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString joined = joinedLinesOf(c.text);
        EXPECT_EQ(withJoinsShown(joined), c.joined);
        // A join replaces exactly one newline, so offsets in the text and positions in the
        // document stay the same. The tests below rely on this when they use text offsets as
        // document positions.
        ASSERT_EQ(joined.size(), c.text.size());
    }
}

TEST(JoinedLines, SplittingKeepsTheTextAndWhereCursorsAre)
{
    const QString text = u"one\ntwo\nthree\n\nfour\nfive"_s;
    QTextDocument document;
    SoftParagraphBreaks::setText(document, joinedLinesOf(text));
    ASSERT_TRUE(JoinedLines::holdsJoined(document));
    // The blocks are "one|two|three", the empty line and "four|five".
    ASSERT_EQ(document.blockCount(), 3);
    EXPECT_EQ(SoftParagraphBreaks::text(document), text);
    // Positions 2 up to 9 cover two joins, and both must be read back as newlines: "e\ntwo\nt".
    EXPECT_EQ(SoftParagraphBreaks::plainText(document, 2, 9), text.mid(2, 7));

    // Before and after the first join, and around the last.
    std::vector<QTextCursor> cursors;
    for (const int at : {3, 4, 19, 20, 23}) {
        cursors.emplace_back(&document);
        cursors.back().setPosition(at);
    }
    // Position 5 is inside "two", yet the whole block that holds it is split, turning 3 blocks
    // into 5. "four|five" lies outside the range and stays joined until the next call.
    JoinedLines::split(document, 0, 5);
    EXPECT_EQ(document.blockCount(), 5) << "only the blocks asked for are split";
    JoinedLines::split(document, 20, 20);
    EXPECT_EQ(document.blockCount(), 6);
    EXPECT_EQ(SoftParagraphBreaks::text(document), text);
    EXPECT_EQ(document.toRawText().count(JoinedLines::kJoin), 0);
    // Splitting swaps one character for another, so every cursor keeps its number, including those
    // directly before and after a join.
    const std::vector<int> expected{3, 4, 19, 20, 23};
    for (size_t i = 0; i < cursors.size(); ++i)
        EXPECT_EQ(cursors[i].position(), expected[i]) << "cursor " << i;
    EXPECT_EQ(document.findBlock(4).position(), 4);
    EXPECT_EQ(document.findBlock(20).position(), 20);
}

// Applies one plan to the same text held in two ways, joined and with a block for each line. The
// second document is the reference: every line of the joined one must end up with the same block
// format.
TEST(JoinedLines, EachLineTakesTheParagraphFormatItWouldAsABlock)
{
    // Two joined blocks of lines.
    QString text;
    std::vector<int> starts;
    for (int i = 0; i < JoinedLines::kLinesPerBlock + 12; ++i) {
        starts.push_back(int(text.size()));
        text += u"line %1\n"_s.arg(i, 2, 10, QChar(u'0'));
    }
    text.chop(1);
    const auto lines = [&](int first, int last) {
        return TextRange{starts[size_t(first)], starts[size_t(last)] + 7 - starts[size_t(first)]};
    };
    MarkdownEditorConfiguration config;
    const BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(u"DejaVu Sans"_s, 13, config);
    ParagraphGeometry geometry = body.paragraph;
    // Spacing and indent are set apart from the body style, so that lines inside the run can be
    // told from those outside it.
    geometry.spacingBefore = 20;
    geometry.headIndent = 12;
    struct Spaced {
        const char* what;
        TextRange range;
        int blocks; // the joined document's, styled
    };
    const int count = int(starts.size());
    for (const Spaced& c :
         {Spaced{"one line among them", lines(5, 5), count - 11}, Spaced{"the first line", lines(0, 0), count - 11},
          Spaced{"lines of both blocks", lines(40, 50), count}, Spaced{"all of them", lines(0, count - 1), 2}}) {
        SCOPED_TRACE(c.what);
        RestylePlan plan;
        // The whole text is restyled, while the run covers only the chosen lines; the others take
        // the body's paragraph format.
        plan.dirtyRanges = {{0, int(text.size())}};
        AttributeRun spaced;
        spaced.range = c.range;
        spaced.attributes.paragraph = geometry;
        plan.runs = {spaced};
        QTextDocument joined;
        SoftParagraphBreaks::setText(joined, joinedLinesOf(text));
        ASSERT_EQ(joined.blockCount(), 2);
        QTextDocument each;
        SoftParagraphBreaks::setText(each, text);
        for (QTextDocument* document : {&joined, &each})
            MarkdownRunApplier(document).apply(plan, {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                                               Appearance::light);
        for (const int start : starts) {
            SCOPED_TRACE(start);
            ASSERT_EQ(joined.findBlock(start).blockFormat(), each.findBlock(start).blockFormat());
        }
        EXPECT_EQ(joined.blockCount(), c.blocks);
        EXPECT_EQ(SoftParagraphBreaks::text(joined), text);
    }
}
