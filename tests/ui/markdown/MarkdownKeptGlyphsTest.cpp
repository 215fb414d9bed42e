// The glyphs the editor keeps between paints: a paragraph of links shown as
// several pieces looks, after an edit, a resize or a font change, exactly as
// a fresh editor given the outcome shows it, and its links stay links; what
// is kept is let go again, whatever edits came between.

#include "ui/markdown/BlockGlyphKeeper.h"
#include "ui/markdown/LinkOpener.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include "support/EventLoop.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

class RecordingOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// Long enough to be shown as three pieces, short enough to fit on screen
// with its markers hidden.
const QString kLinks = u"[golink](https://example.org/a) "_s.repeated(300);

class MarkdownKeptGlyphsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }

    MarkdownEditorInputs inputs(const QString& text, double fontSize = 13)
    {
        MarkdownEditorInputs in;
        in.text = text;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.fontSize = fontSize;
        in.linkOpener = &opener;
        return in;
    }

    std::unique_ptr<MarkdownEditorWidget> make(const MarkdownEditorInputs& in, QSize size)
    {
        auto widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(size);
        widget->show();
        EXPECT_TRUE(settled(*widget));
        return widget;
    }

    static bool settled(MarkdownEditorWidget& widget)
    {
        const MarkdownEditorCoordinator& c = widget.coordinator();
        return test::waitUntil([&] { return !c.isPreparingDocument() && !c.isStylingInSlices() && !c.isLayingOut(); },
                               30'000);
    }

    // What the editor shows with the caret at the start and no focus (no
    // caret drawn, no markers shown around it).
    static QImage rendered(MarkdownEditorWidget& widget)
    {
        widget.textEdit().clearFocus();
        QTextCursor cursor(widget.textEdit().document());
        widget.textEdit().setTextCursor(cursor);
        EXPECT_TRUE(settled(widget));
        return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Types over `text.size()` characters at `position`: the paragraph keeps
    // its length, so a fresh editor breaks it into the same pieces.
    static void typeOver(MarkdownTextEdit& edit, int position, const QString& text)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&edit, &press);
        }
    }

    RecordingOpener opener;
};

TEST_F(MarkdownKeptGlyphsTest, PiecesPaintedBeforeAChangeLookAsAFreshEditorShowsTheOutcome)
{
    const QSize size(520, 320);
    struct Case {
        const char* name;
        // Changes the editor already painted; gives the inputs and size a
        // fresh editor shows the outcome with.
        std::function<std::pair<MarkdownEditorInputs, QSize>(MarkdownEditorWidget&)> change;
    };
    const std::vector<Case> cases{
        {"an edit in the second piece",
         [&](MarkdownEditorWidget& w) {
             // Inside a link's visible text, in the second piece.
             typeOver(w.textEdit(), 5000 - 5000 % 32 + 3, u"K"_s);
             return std::pair{inputs(w.coordinator().displayText()), size};
         }},
        {"a narrower window",
         [&](MarkdownEditorWidget& w) {
             w.resize(380, size.height());
             return std::pair{inputs(kLinks), QSize(380, size.height())};
         }},
        {"a larger font",
         [&](MarkdownEditorWidget& w) {
             w.applyInputs(inputs(kLinks, 16));
             return std::pair{inputs(kLinks, 16), size};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto painted = make(inputs(kLinks), size);
        ASSERT_GT(painted->textEdit().document()->blockCount(), 2) << "not shown in pieces";
        rendered(*painted);
        const auto [outcome, outcomeSize] = c.change(*painted);
        auto fresh = make(outcome, outcomeSize);
        ASSERT_EQ(painted->coordinator().displayText(), fresh->coordinator().displayText());
        const QImage before = rendered(*painted);
        EXPECT_EQ(before, rendered(*fresh));
        // Painted again from what was kept, still the same.
        EXPECT_EQ(rendered(*painted), before);
    }
}

TEST_F(MarkdownKeptGlyphsTest, LinksOfEveryPieceStayLinksAfterTheyWerePainted)
{
    auto widget = make(inputs(kLinks), QSize(520, 320));
    MarkdownTextEdit& edit = widget->textEdit();
    rendered(*widget);
    rendered(*widget);
    // The middle of the first link of each piece.
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const int go = int(block.text().indexOf(u"[golink]"_s));
        ASSERT_GE(go, 0);
        const int position = block.position() + go + 3;
        SCOPED_TRACE(position);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        ASSERT_TRUE(line.isValid());
        const double left = line.cursorToX(position - block.position());
        const double right = line.cursorToX(position - block.position() + 1);
        ASSERT_GT(right, left) << "the link's text is drawn without width";
        const QPoint centre =
            QPointF(layout->position().x() + (left + right) / 2, layout->position().y() + line.y() + line.height() / 2)
                .toPoint();
        opener.opened.clear();
        // The caret away from the link: the press puts it there.
        edit.moveCursor(QTextCursor::End);
        ASSERT_TRUE(settled(*widget));
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened.front(), QUrl(u"https://example.org/a"_s));
        // Styled as a link where it is drawn.
        QTextCursor at(edit.document());
        at.setPosition(position + 1);
        EXPECT_TRUE(at.charFormat().isAnchor());
    }
}

} // namespace

namespace {

std::vector<QTextBlock> blocksOf(const QTextDocument& document)
{
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        blocks.push_back(block);
    }
    return blocks;
}

int blocksKeepingGlyphs(const QTextDocument& document)
{
    int count = 0;
    for (const QTextBlock& block : blocksOf(document)) {
        count += block.layout() && block.layout()->cacheEnabled() ? 1 : 0;
    }
    return count;
}

QRectF everywhere()
{
    return QRectF(-1e6, -1e6, 2e6, 2e6);
}

} // namespace

TEST(BlockGlyphKeeper, LetsGoOfEveryBlockItKeptThroughSplitsJoinsAndFormats)
{
    QTextDocument document;
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines << u"line %1 with some words"_s.arg(i);
    }
    document.setPlainText(lines.join(u'\n'));
    document.setTextWidth(400);
    ASSERT_GT(document.size().height(), 0);
    BlockGlyphKeeper keeper;
    keeper.painted(document, blocksOf(document), everywhere());
    ASSERT_EQ(blocksKeepingGlyphs(document), 40);

    QTextCursor cursor(&document);
    // A block split in two, the blocks after it moved along.
    cursor.setPosition(document.findBlockByNumber(5).position() + 3);
    cursor.insertText(u"new\nbreak"_s);
    // Two blocks joined.
    cursor.setPosition(document.findBlockByNumber(20).position() - 1);
    cursor.deleteChar();
    // Formats written across three blocks.
    cursor.setPosition(document.findBlockByNumber(30).position());
    cursor.setPosition(document.findBlockByNumber(32).position() + 4, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    // The first block's text gone, its separator kept.
    cursor.setPosition(0);
    cursor.setPosition(document.begin().length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    ASSERT_GT(document.size().height(), 0);

    // What was kept before the edits and what is painted after them.
    keeper.painted(document, blocksOf(document), everywhere());
    keeper.releaseAll();
    EXPECT_EQ(blocksKeepingGlyphs(document), 0);
    EXPECT_EQ(keeper.keptUnits(), 0);
}

TEST(BlockGlyphKeeper, KeepsOnlyTheBlocksPaintedLast)
{
    QTextDocument document;
    QStringList lines;
    const int count = int(BlockGlyphKeeper::kMostKeptBlocks) + 100;
    for (int i = 0; i < count; ++i) {
        lines << u"line %1"_s.arg(i);
    }
    document.setPlainText(lines.join(u'\n'));
    document.setTextWidth(400);
    ASSERT_GT(document.size().height(), 0);
    BlockGlyphKeeper keeper;
    // Scrolled through one block at a time.
    for (const QTextBlock& block : blocksOf(document)) {
        keeper.painted(document, {block}, document.documentLayout()->blockBoundingRect(block));
    }
    EXPECT_EQ(blocksKeepingGlyphs(document), int(BlockGlyphKeeper::kMostKeptBlocks));
    EXPECT_TRUE(document.lastBlock().layout()->cacheEnabled());
    EXPECT_FALSE(document.firstBlock().layout()->cacheEnabled());
    // Another document shown: this one's blocks are let go.
    QTextDocument other;
    other.setPlainText(u"other"_s);
    other.setTextWidth(400);
    ASSERT_GT(other.size().height(), 0);
    keeper.painted(other, blocksOf(other), everywhere());
    EXPECT_EQ(blocksKeepingGlyphs(document), 0);
    EXPECT_EQ(blocksKeepingGlyphs(other), 1);
}
