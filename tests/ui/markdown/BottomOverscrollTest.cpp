/*
 * Checks the blank room added below a note so that its end can be scrolled up towards the middle
 * of the window. The first test feeds the calculation bare numbers. The second builds a real
 * editor with 200 lines, scrolls it to its end and measures where the last line lands, then gives
 * the same widget other inputs to see the room disappear.
 */
#include "ui/markdown/BottomOverscroll.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTextBlock>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

TEST(BottomOverscroll, GrowsWhileTheContentFillsTheWindow)
{
    const OverscrollPolicy defaults;
    const double line = 17;
    struct Case {
        const char* name;
        double content;
        double visible;
        double header;
        double expected;
    };
    // The full target is half the visible height, held between 40 and 450, less one line: 800
    // gives 400 - 17 = 383, 2000 is capped to 450 - 17 = 433, and 60 is raised to 40 - 17 = 23.
    // The ramp starts at 0.15 * 800 = 120 points of content. Part way, (383 + 600) * 80 / 680 is
    // 115.6, floored to 115. A header of 100 over 100 of content counts as 200 and gives the same.
    const Case cases[] = {
        // (200 - 0.15 * 800) / (0.85 * 800) of the target less a line plus the empty rest.
        {"part way", 200, 800, 0, std::floor((std::floor(400 - line) + 600) * (80.0 / 680.0))},
        {"short note", 100, 800, 0, 0},
        {"at the start of the ramp", 120, 800, 0, 0},
        {"long note", 5000, 800, 0, std::floor(400 - line)},
        {"the header counts", 100, 800, 100, std::floor((std::floor(400 - line) + 600) * (80.0 / 680.0))},
        {"the most", 5000, 2000, 0, std::floor(450 - line)},
        {"the least", 5000, 60, 0, std::floor(40 - line)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BottomOverscroll::points(defaults, c.content, c.visible, line, c.header), c.expected) << c.name;
    }
    OverscrollPolicy crossed;
    crossed.minPoints = 300;
    crossed.maxPoints = 100;
    EXPECT_EQ(BottomOverscroll::points(crossed, 5000, 800, line, 0), std::floor(300 - line)) << "the least wins";
}

TEST(BottomOverscroll, TheEndOfALongNoteScrollsUpToTheMiddle)
{
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        lines << u"line %1"_s.arg(i);
    }
    MarkdownEditorInputs in;
    in.text = lines.join(u'\n');
    in.documentId = u"a"_s;
    in.fontName = u"DejaVu Sans"_s;
    MarkdownEditorWidget widget(in);
    widget.resize(400, 400);
    widget.show();
    const double visible = widget.viewport()->height();
    ASSERT_GT(widget.bottomOverscroll(), visible / 2 - 40);

    // Scrolled to the end, the last line sits about half way down, not at the bottom edge.
    widget.setOffset(1e6);
    widget.clampScrollPosition();
    MarkdownTextEdit& edit = widget.textEdit();
    const QTextBlock last = edit.document()->lastBlock();
    const QRectF lastLine = edit.rangeRect(last.position(), last.length() - 1);
    // The line's rectangle is in the text edit's own viewport. Mapping it to the outer viewport
    // brings in the scroll position, so the result can be compared with the visible height.
    const double bottom = edit.viewport()->mapTo(widget.viewport(), lastLine.bottomLeft().toPoint()).y();
    EXPECT_GT(bottom, visible / 2 - 2);
    EXPECT_LT(bottom, visible / 2 + 3 * lastLine.height());

    // A short note has nothing to scroll, and a note that fits its content no room.
    in.text = u"short"_s;
    in.documentId = u"b"_s;
    widget.applyInputs(in);
    EXPECT_EQ(widget.bottomOverscroll(), 0);
    widget.setOffset(100);
    widget.clampScrollPosition();
    EXPECT_EQ(widget.offset(), 0);
    in.text = lines.join(u'\n');
    in.configuration.heightBehavior = MarkdownEditorConfiguration::HeightBehavior::fitsContent;
    widget.applyInputs(in);
    EXPECT_EQ(widget.bottomOverscroll(), 0);
}

} // namespace
