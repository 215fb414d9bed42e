/*
 * Drives a shown MarkdownEditorWidget with synthetic mouse and key events and checks what clicks
 * and a held drag do to links, the caret, checkboxes and scrolling. The fixture builds the widget,
 * turns a text position into a click point through the text layout, and reads the outcome back
 * from the caret, the stored text, signals or the URLs its opener kept. Caret positions count the
 * text as the view shows it, which can be shorter than the stored text, so expected offsets must
 * be worked out on the shown form.
 */
#include "ui/markdown/LinkOpener.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUndoStack>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

// Keeps the URLs it is asked to open and launches nothing, so a test can count and compare them.
class RecordingOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// Resolves whatever target it is given to that same target, so links in these tests need no real
// notes. The constant fingerprint makes the resolver look unchanged from one call to the next.
class EveryNoteExists final : public WikiLinkResolver {
public:
    std::optional<WikiLinkResolution> resolve(const QString& target, TextRange) const override
    {
        return WikiLinkResolution{target, true};
    }
    std::optional<QString> title(const QString&) const override { return std::nullopt; }
    Fingerprint fingerprint() const override { return Fingerprint(1); }
};

class MarkdownPointerTest : public ::testing::Test {
protected:
    // Sizes and shows the widget before returning it, because click points are computed from
    // laid-out lines. The widget gets the address of the fixture's opener, which outlives it:
    // locals of a test body go before the fixture's members.
    std::unique_ptr<MarkdownEditorWidget> make(const QString& text)
    {
        MarkdownEditorInputs in;
        in.text = text;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.linkOpener = &opener;
        in.configuration.services.wikiLinks = std::make_shared<EveryNoteExists>();
        auto widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(600, 400);
        widget->show();
        return widget;
    }
    // The viewport point over the middle of the character at `position`.
    static QPoint characterCentre(MarkdownTextEdit& edit, int position)
    {
        const QTextBlock block = edit.document()->findBlock(position);
        const QTextLayout* layout = block.layout();
        // Line functions take offsets within the block, hence the subtraction of its position. The
        // layout's own position then moves the point into document coordinates, and no scroll
        // offset is added.
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        const double left = line.cursorToX(position - block.position());
        const double right = line.cursorToX(position - block.position() + 1);
        const QPointF origin = layout->position();
        return QPointF(origin.x() + (left + right) / 2, origin.y() + line.y() + line.height() / 2).toPoint();
    }
    static int caret(MarkdownEditorWidget& widget) { return widget.textEdit().textCursor().position(); }

    RecordingOpener opener;
};

TEST_F(MarkdownPointerTest, LinkClicksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        QString target;
        bool opens;
    };
    const std::vector<Case> cases{
        {u"https://example.com/a"_s, true},   {u"http://example.com"_s, true},
        {u"mailto:someone@example.com"_s, true}, {u"file:///etc/passwd"_s, false},
        {u"velmorandine://settings"_s, false}, {u"javascript:alert(1)"_s, false},
        {u"ftp://example.com/file"_s, false},
    };
    for (const Case& c : cases) {
        // One opener serves the whole loop, so a URL kept from the previous case would spoil the
        // count.
        opener.opened.clear();
        auto widget = make(u"Go to [the place](%1) now"_s.arg(c.target));
        const int inside = 8; // "he" of "the place", away from its edges
        QTest::mouseClick(widget->textEdit().viewport(), Qt::LeftButton, Qt::NoModifier,
                          characterCentre(widget->textEdit(), inside));
        if (c.opens) {
            ASSERT_EQ(opener.opened.size(), 1u) << c.target.toStdString();
            EXPECT_EQ(opener.opened.front(), QUrl(c.target));
        } else {
            EXPECT_TRUE(opener.opened.empty()) << c.target.toStdString();
        }
    }
}

TEST_F(MarkdownPointerTest, WikiLinkClickReportsTheNodeAndEdgeClicksPlaceTheCaret)
{
    auto widget = make(u"See [[Plan|node-7]] and more"_s);
    QSignalSpy clicked(widget.get(), &MarkdownEditorWidget::linkClicked);
    // "l" of "Plan": the name starts at 6.
    QTest::mouseClick(widget->textEdit().viewport(), Qt::LeftButton, Qt::NoModifier,
                      characterCentre(widget->textEdit(), 7));
    // wait() reports a signal that arrives after it starts, so the second half accepts one already
    // sent during the click. The check is fatal because at(0) below needs an entry.
    ASSERT_TRUE(clicked.wait(5000) || !clicked.isEmpty());
    EXPECT_EQ(clicked.at(0).at(0).toString(), u"node-7"_s);
    EXPECT_TRUE(opener.opened.empty());

    // The right part of the last character: the caret goes after the link.
    widget = make(u"See [[Plan|node-7]] and more"_s);
    // The first spy watched the widget that was just replaced, so the new widget needs its own.
    QSignalSpy again(widget.get(), &MarkdownEditorWidget::linkClicked);
    MarkdownTextEdit& edit = widget->textEdit();
    const QPoint last = characterCentre(edit, 9) + QPoint(3, 0);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, last);
    // The link starts at 4 and is shown as the name in double brackets, 8 characters, so it ends
    // at 12. The bar and the id are not part of the shown text.
    EXPECT_EQ(caret(*widget), 12);
    // Gives a report that was queued the chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.isEmpty());
}

TEST_F(MarkdownPointerTest, GapClickPutsTheCaretOnTheNearerLine)
{
    auto widget = make(u"first paragraph\nsecond paragraph"_s);
    MarkdownTextEdit& edit = widget->textEdit();
    const QTextLayout* layout = edit.document()->firstBlock().layout();
    const QTextLine line = layout->lineAt(0);
    const double bottom = layout->position().y() + line.y() + line.height();
    const QTextLayout* nextLayout = edit.document()->firstBlock().next().layout();
    const double nextTop = nextLayout->position().y() + nextLayout->lineAt(0).y();
    // With a gap above 4 each click below lands in the half next to its own line: rounding up and
    // adding 1 stays less than 2 under the first line, truncating and subtracting 1 stays less
    // than 2 above the second.
    ASSERT_GT(nextTop - bottom, 4) << "the body style leaves a gap after each paragraph";
    const int x = characterCentre(edit, 3).x();
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, int(std::ceil(bottom)) + 1));
    EXPECT_EQ(edit.document()->findBlock(caret(*widget)).blockNumber(), 0);
    EXPECT_NEAR(caret(*widget), 3, 1);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, int(nextTop) - 1));
    EXPECT_EQ(edit.document()->findBlock(caret(*widget)).blockNumber(), 1);
    // The first paragraph has 15 characters and a separator, so the second starts at 16. Glyph
    // widths differ between the lines, hence the tolerance of one.
    EXPECT_NEAR(caret(*widget), 16 + 3, 1);
}

TEST_F(MarkdownPointerTest, CheckboxClickTogglesAsOneUndoStep)
{
    auto widget = make(u"- [ ] buy milk\n- [x] done"_s);
    MarkdownTextEdit& edit = widget->textEdit();
    QImage image(edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    edit.viewport()->render(&image); // the boxes are placed as they are drawn
    // Fatal because value(0) on a missing key would give an empty rectangle and a click in the
    // wrong place.
    ASSERT_TRUE(edit.checkboxInteraction().boxes.contains(0));
    const QPoint box = edit.checkboxInteraction().boxes.value(0).center().toPoint();
    QSignalSpy stored(widget.get(), &MarkdownEditorWidget::storedTextChanged);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(widget->inputs().text, u"- [x] buy milk\n- [x] done"_s);
    EXPECT_EQ(stored.size(), 1);
    QUndoStack& undo = widget->coordinator().undoStackForCurrentDocument();
    EXPECT_EQ(undo.count(), 1);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(widget->inputs().text, u"- [ ] buy milk\n- [x] done"_s);
}

TEST_F(MarkdownPointerTest, HeldDragNearTheBottomEdgeScrollsOneStepPerTick)
{
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        lines << u"line %1"_s.arg(i);
    }
    auto widget = make(lines.join(u'\n'));
    MarkdownTextEdit& edit = widget->textEdit();
    QPoint pointer = edit.viewport()->mapToGlobal(QPoint(20, 10));
    // The tick asks this function for the pointer, and the lambda reads the local by reference, so
    // assigning to it moves the pointer without a mouse event.
    edit.pointerPosition = [&pointer] { return pointer; };
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    const int start = widget->verticalScrollBar()->value();
    // Within the movement threshold nothing scrolls, even at the edge.
    edit.dragAutoScrollTick();
    EXPECT_EQ(widget->verticalScrollBar()->value(), start);
    pointer = widget->window()->mapToGlobal(QPoint(20, widget->window()->height() - 2));
    edit.dragAutoScrollTick();
    edit.dragAutoScrollTick();
    // The two ticks near the bottom edge scroll 12 each, 24 together; the earlier tick at the
    // press point added nothing.
    EXPECT_EQ(widget->verticalScrollBar()->value(), start + 24);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
}

} // namespace
