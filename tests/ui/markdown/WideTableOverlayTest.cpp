/*
 * Checks the scrollable overlays that the editor lays over tables wider than its text column. The
 * fixture's show() styles and lays out a text by hand and then asks the editor for its overlays;
 * the tests read their geometry or send synthetic wheel and mouse events straight to the widgets.
 * A separate test at the end checks the scroll bar knob's shape on plain rectangles.
 */
#include "ui/markdown/WideTableOverlay.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "velmomarkdown/TokenBuilder.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

// Counts the wheel events that reach a watched widget. The filter returns false, so the widget
// still handles each event; the check that the page scrolls depends on this.
class WheelSpy : public QObject {
public:
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        wheels += event->type() == QEvent::Wheel;
        return false;
    }
};

QString wideTable()
{
    // Each body cell is one unbroken word of 80 letters, which cannot wrap at a space, so the
    // table stays wider than the 400 pixel editor.
    return u"| a | b |\n|---|---|\n| "_s + QString(80, u'w') + u" | "_s + QString(80, u'v') + u" |"_s;
}

class WideTableOverlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    }

    QWidget host;
    // Owned by `host` as its Qt parent and deleted with it. `host` has to be declared first, since
    // its address is used here.
    MarkdownTextEdit* edit = new MarkdownTextEdit(&host);
    MarkdownEditorConfiguration config;

    // The order matters: configuration and geometry are set before the viewport is measured, the
    // styler's plan is made from that measure, and the overlays are asked for once the styled text
    // is laid out.
    void show(const QString& text, std::optional<double> readingWidth = std::nullopt)
    {
        config.readingWidth = readingWidth;
        edit->setConfiguration(config);
        host.resize(700, 400);
        // With a reading width the editor starts 50 to the right of the host's edge and is
        // narrower than the host's 700, so an overlay spanning the host differs from one spanning
        // the text.
        edit->setGeometry(readingWidth ? 50 : 0, 0, 400, 300);
        edit->setFrameStyle(QFrame::NoFrame);
        host.show();
        edit->setPlainText(text);
        const BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(u"DejaVu Sans"_s, 13, config);
        edit->document()->setDefaultFont(body.font);
        MarkdownRunApplier applier(edit->document());
        MarkdownStyler::Request request;
        request.text = text;
        request.ranges = {{0, int(text.size())}};
        request.body = body;
        request.configuration = &config;
        // The column is the viewport less the document margin on both sides: a 400 wide viewport
        // with margins of 4 gives 392.
        const double width = edit->viewport()->width() - 2 * edit->document()->documentMargin();
        request.layout = MarkdownStyler::LayoutMetrics{width, 0, double(edit->viewport()->width()), 0};
        request.tokens = TokenBuilder::sharedMarkdownTokens(text);
        applier.apply(MarkdownStyler::plan(request), {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                      Appearance::light);
        (void)edit->document()->documentLayout()->documentSize();
        // The documentSize() call above is made for its side effect: it makes Qt finish the
        // layout, so that line rectangles are valid when the overlays are placed.
        edit->updateWideTableOverlays();
    }

    static void wheel(QWidget* target, QPoint pixels, Qt::ScrollPhase phase = Qt::ScrollUpdate)
    {
        // The angle delta is the pixel delta times 8/5, rounded: (-10, 3) gives (-16, 5). Both
        // deltas keep the same dominant axis.
        QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), pixels, pixels * 8 / 5, Qt::NoButton,
                          Qt::NoModifier, phase, false);
        // sendEvent() delivers before it returns, so callers can read the scroll bars at once.
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(WideTableOverlayTest, PlacedOverTheTableWithoutAReadingWidth)
{
    show(u"intro\n\n"_s + wideTable() + u"\n\nafter"_s);
    const auto overlays = edit->wideTableOverlays();
    ASSERT_EQ(overlays.size(), 1);
    WideTableOverlay* overlay = overlays[0];
    EXPECT_EQ(overlay->parentWidget(), edit->viewport());
    // "intro" takes positions 0 to 4 and the two line breaks 5 and 6, so the table begins at 7.
    const int anchor = 7;
    EXPECT_EQ(overlay->anchorTextLocation, anchor);
    const QRectF line = edit->rangeRect(anchor, 1);
    EXPECT_EQ(overlay->y(), int(std::round(line.top())));
    EXPECT_EQ(overlay->width(), int(std::ceil(edit->document()->textWidth() - 2 * edit->document()->documentMargin())));
    EXPECT_EQ(overlay->height(), int(std::ceil(overlay->image().deviceIndependentSize().height() + 14)));
    EXPECT_GT(overlay->horizontalScrollBar()->maximum(), 0) << "the table is wider than its overlay";
    EXPECT_EQ(overlay->verticalScrollBar()->maximum(), 0) << "never a vertical offset";

    show(u"no tables here"_s);
    EXPECT_TRUE(edit->wideTableOverlays().isEmpty());
}

TEST_F(WideTableOverlayTest, ReadingWidthSpansTheParentWithTheColumnAsInset)
{
    show(wideTable(), 400);
    const auto overlays = edit->wideTableOverlays();
    ASSERT_EQ(overlays.size(), 1);
    WideTableOverlay* overlay = overlays[0];
    EXPECT_EQ(overlay->parentWidget(), &host);
    EXPECT_EQ(overlay->x(), 0);
    EXPECT_EQ(overlay->width(), host.width());
    const QRectF line = edit->rangeRect(0, 1);
    // The overlay starts at the host's left edge, so its inset is the editor's x of 50 plus the
    // line's left within the editor.
    EXPECT_NEAR(overlay->leftContentInset(), 50 + line.left(), 1);
    const int y = overlay->y();
    edit->shiftWideTableOverlays(30);
    EXPECT_EQ(overlay->y(), y + 30);
    const double inset = overlay->leftContentInset();
    // -1000 goes far beyond an inset of about 50, so the result has to stop at 0.
    edit->resizeWideTableOverlays(-1000);
    EXPECT_EQ(overlay->leftContentInset(), 0) << "never negative";
    EXPECT_LT(overlay->leftContentInset(), inset);
}

TEST_F(WideTableOverlayTest, WheelsRouteByAxisAndOffsetsSurviveRebuilds)
{
    QString text = wideTable();
    // The extra lines make the page taller than the 300 pixel editor; without them the vertical
    // bar would have no range for the last wheel to move.
    for (int i = 0; i < 60; ++i) {
        text += u"\nline"_s;
    }
    show(text);
    ASSERT_EQ(edit->wideTableOverlays().size(), 1);
    WideTableOverlay* overlay = edit->wideTableOverlays()[0];
    WheelSpy spy;
    edit->viewport()->installEventFilter(&spy);
    const int before = overlay->horizontalScrollBar()->value();
    // The larger axis decides: 10 sideways against 3 down stays with the table, and the spy on the
    // editor's viewport sees nothing.
    wheel(overlay->viewport(), QPoint(-10, 3));
    EXPECT_NE(overlay->horizontalScrollBar()->value(), before) << "sideways gesture scrolls the table";
    EXPECT_EQ(spy.wheels, 0);
    wheel(overlay->viewport(), QPoint(3, -10));
    EXPECT_EQ(spy.wheels, 1) << "a vertical gesture reaches the editor";
    wheel(overlay->viewport(), QPoint(-6, -6));
    EXPECT_EQ(spy.wheels, 2) << "ties go to the editor";
    const int pageBefore = edit->verticalScrollBar()->value();
    wheel(overlay->viewport(), QPoint(0, -120), Qt::NoScrollPhase);
    EXPECT_EQ(spy.wheels, 3) << "a mouse wheel travels on to the editor";
    EXPECT_GT(edit->verticalScrollBar()->value(), pageBefore) << "and scrolls the page";

    // The offset has to outlive the overlay that held it, so the bar is looked up again in the
    // rebuilt list and not through the earlier pointer.
    overlay->horizontalScrollBar()->setValue(40);
    edit->removeWideTableOverlays();
    edit->updateWideTableOverlays();
    ASSERT_EQ(edit->wideTableOverlays().size(), 1);
    EXPECT_EQ(edit->wideTableOverlays()[0]->horizontalScrollBar()->value(), 40);
}

TEST_F(WideTableOverlayTest, ClickPutsTheCaretAtTheTable)
{
    show(u"intro\n\n"_s + wideTable());
    ASSERT_EQ(edit->wideTableOverlays().size(), 1);
    WideTableOverlay* overlay = edit->wideTableOverlays()[0];
    // The press goes to the child under the point, as a real click would, and not to the overlay
    // itself.
    QWidget* picture = overlay->widget()->childAt(5, 5);
    ASSERT_NE(picture, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), picture->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    EXPECT_EQ(edit->textCursor().position(), 7);
    EXPECT_FALSE(edit->textCursor().hasSelection());
}

TEST(SubtleScrollerTest, KnobIsAThinCapsule)
{
    EXPECT_TRUE(SubtleScroller::knobShape(QRectF(0, 0, 1, 10)).isEmpty());
    EXPECT_TRUE(SubtleScroller::knobShape(QRectF(0, 0, 40, 1)).isEmpty());
    // The knob is inset by 2 at both ends, 40 - 4 = 36, and is 5 thick, centred: (11 - 5) / 2 = 3.
    // A bar just 4 thick, as below, gives a knob of 4 at offset 0.
    EXPECT_EQ(SubtleScroller::knobShape(QRectF(0, 0, 40, 11)), QRectF(2, 3, 36, 5));
    EXPECT_EQ(SubtleScroller::knobShape(QRectF(0, 0, 40, 4)), QRectF(2, 0, 36, 4));
}

} // namespace
