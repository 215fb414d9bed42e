// The rich text view of messages (no web engine), off screen.
#include "ui/content/RichTextView.h"
#include "ui/content/CodeHighlighter.h"
#include "ui/content/HTMLConverter.h"
#include "ui/content/RichTextHtml.h"

#include "support/EventLoop.h"
#include "support/GlyphContrast.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

/// Receives the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival and compared as a whole list, so an extra, missing, repeated or
    // reordered opening fails a test just as a wrong address does.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by its name, "open". It therefore has to stay a slot of a
    // Q_OBJECT class under that name, and the string passed in SetUp must follow any renaming.
    void open(const QUrl& url) { urls << url; }
};

// Each test gets a fresh, shown view and a recorder in place of the desktop. Tests feed Markdown
// through show(), act on the inner browser, and read back plain text, clipboard, height or
// recorded URLs.
class RichTextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HtmlViewOptions options;
        options.bodyPaddingHorizontal = 16;
        options.bodyPaddingVertical = 16;
        // The options matter to later expectations: the height test relies on the trimmed margins
        // and the 16 pixel padding for its one-line range, and on the fade for finding a graphics
        // effect on the viewport.
        options.trimOuterBlockMargins = true;
        options.topScrollFade = true;
        view = std::make_unique<RichTextView>(options);
        view->resize(420, 300);
        view->show();
        // "file" and "velmorandine" are links the view must refuse. They are registered all the
        // same, so that a wrongly opened one lands in the recorder and fails the comparison
        // instead of reaching the real desktop.
        for (const char* scheme : {"http", "https", "mailto", "file", "velmorandine"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    void TearDown() override
    {
        // URL handlers are global to the process, while the recorder dies with the fixture. The
        // list has to match the one in SetUp, or a scheme would stay registered after the test.
        for (const char* scheme : {"http", "https", "mailto", "file", "velmorandine"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Converts the Markdown, hands it to the view and returns once the height has been reported,
    // so callers can measure and click at once. A failed ASSERT leaves this helper but not the
    // calling test.
    void show(const QString& markdown)
    {
        HtmlViewState state;
        state.body = HTMLConverter{true}.convert(markdown);
        // The spy has to exist before setState(), since the signal may come during that call.
        // wait() counts only signals that arrive while it runs, so the size check accepts one that
        // came earlier, after the full five seconds.
        QSignalSpy heights(view.get(), &RichTextView::contentHeightChanged);
        view->setState(state);
        ASSERT_TRUE(heights.wait(5000) || heights.size() > 0);
    }

    /// Clicks the middle of the first run of text whose link is `href`.
    void clickLink(const QString& href)
    {
        QTextBrowser* browser = view->browser();
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // The comparison is with the link as it stands in the document, after conversion,
                // so a test has to pass the rewritten address where the converter changes one.
                if (it.fragment().charFormat().anchorHref() != href)
                    continue;
                QTextCursor cursor(browser->document());
                // A position between characters, well inside the link: for "web", length 3, it is
                // start + 1, between "w" and "e". The edge of a fragment could hit the
                // neighbouring text instead.
                cursor.setPosition(it.fragment().position() + it.fragment().length() / 2);
                const QPoint at = browser->cursorRect(cursor).center();
                // cursorRect() answers in viewport coordinates, so the click goes to the viewport
                // and not to the browser around it.
                QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        }
        // Without this a link that vanished from the document would count as one that was clicked
        // and correctly ignored.
        ADD_FAILURE() << "no link to " << href.toStdString();
    }

    UrlRecorder recorder;
    std::unique_ptr<RichTextView> view;
};

TEST_F(RichTextViewTest, OnlyWebAndMailLinksOpenAndAClickNeverNavigates)
{
    show(QStringLiteral("[web](https://example.com/a) [plain](http://example.com/b) [mail](mailto:a@example.com) "
                        "[file](file:///etc/passwd) [app](velmorandine://settings) [script](javascript:alert(1))"));
    const QString before = view->plainText();
    // The last entry is the script link: the document must hold it as "#", since clickLink() fails
    // when no fragment has exactly that address. All six links are clicked, and the three refused
    // ones must leave no trace in the recorder.
    for (const char* href : {"https://example.com/a", "http://example.com/b", "mailto:a@example.com",
                             "file:///etc/passwd", "velmorandine://settings", "#"})
        clickLink(QString::fromLatin1(href));
    EXPECT_EQ(recorder.urls,
              (QList<QUrl>{QUrl(QStringLiteral("https://example.com/a")), QUrl(QStringLiteral("http://example.com/b")),
                           QUrl(QStringLiteral("mailto:a@example.com"))}));
    EXPECT_EQ(view->plainText(), before) << "a click replaced the content";
    // QTextBrowser sets its source when it follows a link by itself, so an empty source shows that
    // its built-in navigation did not run.
    EXPECT_EQ(view->browser()->source(), QUrl());
}

TEST_F(RichTextViewTest, ACodeBlocksCopyLinkPutsExactlyItsCodeOnTheClipboard)
{
    // The code holds angle brackets, ampersands and both kinds of quotes, which HTML escapes. An
    // escaping step left out or done twice on the way to the clipboard would change the copied
    // text.
    const QString code = QStringLiteral("if (a < b && c > \"d\") {\n    return 'x'; // <done>\n}");
    show(QStringLiteral("Two blocks:\n\n```cpp\n") + code + QStringLiteral("\n```\n\n```\nsecond\n```"));
    // A fenced block's content ends with a line break, hence the added newline. The position in
    // this list is the number in the block's link: "velm-copy:0" copies the first entry,
    // "velm-copy:1" the second.
    ASSERT_EQ(view->codeBlocks(), (QStringList{code + u'\n', QStringLiteral("second\n")}));
    // A known text on the clipboard makes a click that copies nothing visible; otherwise content
    // left from before could pass for the result.
    QApplication::clipboard()->setText(QStringLiteral("sentinel"));
    clickLink(QStringLiteral("velm-copy:0"));
    EXPECT_EQ(QApplication::clipboard()->text(), code + u'\n');
    clickLink(QStringLiteral("velm-copy:1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("second\n"));
    // The copy links are controls, not the message's text.
    EXPECT_FALSE(view->plainText().contains(QStringLiteral("Copy")));
    EXPECT_TRUE(view->plainText().contains(QStringLiteral("return 'x'; // <done>")));
    // The copy links go through the same click handling as web links but must be dealt with inside
    // the view, so nothing may reach the desktop.
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(RichTextViewTest, ASelectionIsCopiedWithoutTheCodeBlocksCopyLabels)
{
    // The message itself begins with the word "Copy". Dropping that word wherever it occurs,
    // instead of dropping the labels, would fail the first case.
    show(QStringLiteral("Copy the command:\n\n```sh\nrm -rf build\n```\n\nthen\n\n```\nls -la\n```"));
    QTextBrowser* browser = view->browser();
    struct Case {
        const char* name;
        QString from, to; ///< the selection runs from the first of `from` to the end of `to`
        QString expected;
    };
    const Case cases[] = {
        {"everything", {}, {}, QStringLiteral("Copy the command:\nrm -rf build\nthen\nls -la")},
        {"across the second label", QStringLiteral("then"), QStringLiteral("ls -la"), QStringLiteral("then\nls -la")},
        {"inside the code", QStringLiteral("-rf"), QStringLiteral("-rf"), QStringLiteral("-rf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty `from` stands for the whole document. The two other cases search for their ends
        // in the text.
        if (c.from.isEmpty()) {
            browser->selectAll();
        } else {
            // The document's own text is used here, labels included, because its offsets match
            // cursor positions. Offsets taken from view->plainText(), which leaves the labels out,
            // would be too small after the first block.
            const QString text = browser->document()->toPlainText();
            QTextCursor cursor(browser->document());
            cursor.setPosition(int(text.indexOf(c.from)));
            // KeepAnchor leaves the anchor at the start and moves just the position, which makes
            // the selection. Adding the size of `to` puts the end behind its last character.
            cursor.setPosition(int(text.indexOf(c.to) + c.to.size()), QTextCursor::KeepAnchor);
            browser->setTextCursor(cursor);
        }
        QApplication::clipboard()->setText(QStringLiteral("sentinel"));
        browser->copy();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied);
        // Blank lines between paragraphs are the layout's, not the text's.
        QString plain = copied->text();
        // Runs of line breaks shrink to one, so "then\n\nls -la" compares as "then\nls -la" and
        // the test does not depend on how many empty lines separate the blocks.
        plain.replace(QRegularExpression(QStringLiteral("\n+")), QStringLiteral("\n"));
        EXPECT_EQ(plain.trimmed().toStdString(), c.expected.toStdString());
        // The clipboard carries HTML beside the plain text, and a rich editor would paste that.
        // Reading it into a separate document checks what such a paste would show.
        QTextDocument pasted;
        pasted.setHtml(copied->html());
        // The line break tells a label, which ends its line, from the opening words "Copy the
        // command:", which must survive.
        EXPECT_FALSE(pasted.toPlainText().contains(QStringLiteral("Copy\n"))) << pasted.toPlainText().toStdString();
        // section() with -1 takes the last line: "ls -la" for the first two cases and "-rf" for
        // the third, which has a single line. It proves the HTML is not simply empty.
        EXPECT_TRUE(pasted.toPlainText().contains(c.expected.section(u'\n', -1))) << pasted.toPlainText().toStdString();
    }
}

// A screen reader's character extents are where the characters are drawn:
// in a paragraph, inside a code block (its "Copy" link and its code) and in a
// table's cells, which Qt's own interface places at the document's corner.
TEST_F(RichTextViewTest, EveryCharacterReportsWhereItIsDrawnOnScreen)
{
    show(QStringLiteral("Opening words\n\n```\nlet code = 1;\n```\n\n| Name | Value |\n|---|---|\n| alpha | beta |\n"));
    QTextBrowser* browser = view->browser();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(browser);
    ASSERT_NE(node, nullptr);
    QAccessibleTextInterface* text = node->textInterface();
    ASSERT_NE(text, nullptr);
    // This text includes the "Copy" label, unlike plainText(). Its offsets are used below as
    // document positions, so the interface and the document must count characters alike.
    const QString all = text->text(0, text->characterCount());
    int checked = 0;
    for (const QString& word : {QStringLiteral("Opening"), QStringLiteral("Copy"), QStringLiteral("code"),
                                QStringLiteral("alpha"), QStringLiteral("beta")}) {
        const qsizetype at = all.indexOf(word);
        ASSERT_GE(at, 0) << word.toStdString() << " not in " << all.toStdString();
        SCOPED_TRACE(word.toStdString());
        QTextCursor cursor(browser->document());
        cursor.setPosition(int(at));
        const QRect caret = browser->cursorRect(cursor);
        // The caret before a character marks its left edge in viewport coordinates, whereas
        // accessibility rectangles are in screen coordinates; the mapping makes the two
        // comparable.
        const QPoint drawn = browser->viewport()->mapToGlobal(caret.topLeft());
        const QRect reported = text->characterRect(int(at));
        EXPECT_LE(std::abs(reported.left() - drawn.x()), 2) << reported.left() << " against " << drawn.x();
        // Vertical centres are compared and not top edges, so the two rectangles may differ in
        // height as long as they lie on the same line.
        EXPECT_LE(std::abs(reported.center().y() - (drawn.y() + caret.height() / 2)), 3)
            << reported.center().y() << " against " << drawn.y() + caret.height() / 2;
        EXPECT_GT(reported.width(), 0);
        // And the point asks back for the same character.
        EXPECT_EQ(text->offsetAtPoint(reported.center()), int(at));
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

// A link in a message reads at 4.5:1 as drawn (its strongest glyph pixel
// against the surface), light and dark.
TEST(RichTextViewLinks, ALinkReadsAtFourAndAHalfToOneInBothAppearances)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget host;
        QPalette palette = host.palette();
        // The view is given no appearance directly. It has to take light or dark from the window
        // colour it inherits from its host, so the palette is set before the view is created.
        palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        host.setPalette(palette);
        // The contrast is measured against the pixels behind the text, so the host has to paint
        // its window colour into the picture.
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        auto* view = new RichTextView(HtmlViewOptions{});
        column->addWidget(view);
        host.resize(420, 160);
        host.show();
        HtmlViewState state;
        state.body = HTMLConverter{true}.convert(QStringLiteral("See [the release notes](https://example.com/notes)"));
        view->setState(state);
        ASSERT_TRUE(test::waitUntil([&] { return view->plainText().contains(QStringLiteral("release")); }));
        QApplication::processEvents();
        QTextBrowser* browser = view->browser();
        const qsizetype at = browser->toPlainText().indexOf(QStringLiteral("release"));
        ASSERT_GE(at, 0);
        QTextCursor cursor(browser->document());
        cursor.setPosition(int(at));
        const QRect start = browser->cursorRect(cursor);
        // "release" has seven letters, so this is the caret position just behind the word.
        cursor.setPosition(int(at) + 7);
        const QRect end = browser->cursorRect(cursor);
        // The rectangle is mapped into the host's coordinates because the picture is of the host.
        // It runs from the caret before the word to the one behind it and leaves out the bottom
        // three pixel rows of the line.
        const QRect word(browser->viewport()->mapTo(&host, start.topLeft()),
                         QSize(end.left() - start.left(), start.height() - 3));
        const QImage picture = host.grab().toImage();
        EXPECT_GE(test::glyphContrast(picture, word), 4.5);
    }
}

// The views' windows never take the keyboard: Ctrl+C and Ctrl+A pressed in
// another window act on the one view the user last pressed in, and never
// while a text field has the focus (the notes keep their own keys).
TEST_F(RichTextViewTest, CtrlCAndCtrlAActOnlyOnTheViewLastPressedInAndNeverOverAFocusedField)
{
    show(QStringLiteral("First paragraph\n\nSecond paragraph"));
    // The second view is never clicked. It is there to show that being visible is not enough to
    // answer the keys.
    RichTextView second(HtmlViewOptions{});
    HtmlViewState state;
    state.body = HTMLConverter{true}.convert(QStringLiteral("Another agent's message"));
    second.setState(state);
    second.resize(300, 120);
    second.show();

    QWidget other;
    auto* layout = new QVBoxLayout(&other);
    // The button holds the focus without being a text field, which is the situation in which the
    // keys should reach a view.
    auto* button = new QPushButton(QStringLiteral("Allow"));
    auto* notes = new QTextEdit;
    layout->addWidget(button);
    layout->addWidget(notes);
    other.show();
    other.activateWindow();
    button->setFocus();
    QApplication::processEvents();

    QApplication::clipboard()->setText(QStringLiteral("sentinel"));
    // Pressed in neither view yet: nothing answers.
    QTest::keyClick(button, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(view->browser()->textCursor().hasSelection());
    EXPECT_FALSE(second.browser()->textCursor().hasSelection());

    // A plain click near the corner makes this the view last pressed in without selecting
    // anything, so the following Ctrl+C must leave the clipboard alone.
    QTest::mouseClick(view->browser()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel")) << "nothing selected, nothing copied";
    QTest::keyClick(button, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view->browser()->textCursor().hasSelection());
    EXPECT_FALSE(second.browser()->textCursor().hasSelection()) << "Ctrl+A selected a view not pressed in";
    // The view has a selection by now, so treating Ctrl+Shift+C as Ctrl+C would replace the
    // sentinel.
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel")) << "Ctrl+Shift+C is left alone";
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Second paragraph")))
        << QApplication::clipboard()->text().toStdString();

    // The notes have the focus: their Ctrl+C with nothing selected copies
    // nothing, and their Ctrl+A selects only their own text.
    notes->setFocus();
    QApplication::processEvents();
    QApplication::clipboard()->setText(QStringLiteral("sentinel"));
    // The notes are empty while the view still has everything selected from the earlier Ctrl+A. A
    // key that got past the focused field would therefore change the clipboard.
    QTest::keyClick(notes, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel")) << "the view's selection was copied";
    view->browser()->textCursor().clearSelection();
    QTextCursor cleared = view->browser()->textCursor();
    cleared.clearSelection();
    view->browser()->setTextCursor(cleared);
    // The view's selection was dropped just before, so one found afterwards could come only from
    // this key press.
    QTest::keyClick(notes, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(view->browser()->textCursor().hasSelection()) << "Ctrl+A in the notes selected the view";

    // A hidden view is left alone.
    view->browser()->selectAll();
    // Everything else favours a copy: this view was the last pressed in, it has a selection, and
    // the button has the focus again. Hiding it must be enough to keep the sentinel in place.
    view->hide();
    button->setFocus();
    QApplication::processEvents();
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

TEST_F(RichTextViewTest, TheHeightFollowsTheContentAndTheWidthAndAStreamedBodyIsReplacedOnlyWhenItChanged)
{
    show(QStringLiteral("One line"));
    // With 16 pixels of padding above and below, 32 would be added to a line of ordinary size and
    // push it past the upper limit of 40.
    const double oneLine = view->contentHeight();
    EXPECT_GT(oneLine, 10);
    EXPECT_LT(oneLine, 40) << "the padding is not part of the height";
    // Counts how often the document was rebuilt. Only differences are compared, so the number of
    // rebuilds before this point does not matter.
    const int replaced = view->replacements();

    // The same body again (a streamed update that changed nothing else).
    HtmlViewState same = view->state();
    view->setState(same);
    EXPECT_EQ(view->replacements(), replaced);

    QString words;
    for (int i = 0; i < 300; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    show(words);
    EXPECT_EQ(view->replacements(), replaced + 1);
    const double wide = view->contentHeight();
    // Three hundred words wrap to many lines at a width of 420, so a factor of three holds
    // whatever font the platform supplies.
    EXPECT_GT(wide, oneLine * 3);
    QSignalSpy heights(view.get(), &RichTextView::contentHeightChanged);
    view->resize(220, 300);
    ASSERT_TRUE(heights.wait(5000) || heights.size() > 0);
    // Going from 420 to 220 wide takes roughly twice the lines; 1.5 leaves room for differences in
    // wrapping.
    EXPECT_GT(view->contentHeight(), wide * 1.5) << "narrower text is taller";

    // Scrolled, the top edge fades; back at the top it is sharp again.
    QGraphicsEffect* fade = view->browser()->viewport()->graphicsEffect();
    ASSERT_NE(fade, nullptr);
    // The effect stays installed on the viewport and is switched on and off with the scroll
    // position, so the same pointer serves for all three checks.
    EXPECT_FALSE(fade->isEnabled());
    QScrollBar* scroll = view->browser()->verticalScrollBar();
    // Without something to scroll, setValue() would stay at 0 and the fade would never be asked
    // for.
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    EXPECT_TRUE(fade->isEnabled());
    scroll->setValue(0);
    EXPECT_FALSE(fade->isEnabled());
}

TEST_F(RichTextViewTest, CodeIsColouredByTheProgramsHighlighterAndTheLookFollowsTheAppearance)
{
    show(QStringLiteral("```python\ndef f():\n    return 42  # answer\n```"));
    // find() returns a cursor with the match selected and its position at the end. charFormat()
    // describes the character before that position, so the colour is that of the match's last
    // letter.
    auto colourOf = [&](const QString& word) {
        const QTextCursor found = view->browser()->document()->find(word);
        EXPECT_FALSE(found.isNull()) << word.toStdString();
        return found.charFormat().foreground().color();
    };
    // The name and parentheses are neither keyword, number nor comment, so their colour is the
    // baseline for the others.
    const QColor plain = colourOf(QStringLiteral("f()"));
    EXPECT_NE(colourOf(QStringLiteral("return")), plain);
    EXPECT_NE(colourOf(QStringLiteral("answer")), plain);
    EXPECT_NE(colourOf(QStringLiteral("42")), colourOf(QStringLiteral("return")));

    // Only the palette changes and no new state is set, so the view has to react to the change of
    // appearance itself.
    QPalette dark = view->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    view->setPalette(dark);
    QApplication::processEvents();
    EXPECT_EQ(view->browser()->palette().color(QPalette::Text), QColor(Qt::white));
}

// Qt's HTML reader takes time far beyond the text's size with nesting: a
// message nested past the bound shows as flat paragraphs, every word kept.
TEST_F(RichTextViewTest, AMessageNestedPastTheBoundShowsFlatWithItsWords)
{
    // One depth lies well inside the bound and follows it if it changes; 5000 is meant to lie far
    // outside.
    for (const int depth : {RichTextHtml::kDeepestNesting / 2, 5000}) {
        SCOPED_TRACE(depth);
        // The blank line ends the quotation, so "next" is an ordinary paragraph at either depth.
        // The bold word checks that inline markup is resolved even when the quotes are flattened.
        show(QStringLiteral("> ").repeated(depth) + QStringLiteral("deep **words**\n\nnext"));
        EXPECT_EQ(view->plainText().simplified(), QStringLiteral("deep words next"));
        // Quoted: indented; flat: not.
        EXPECT_EQ(view->browser()->document()->firstBlock().blockFormat().leftMargin() > 0,
                  depth <= RichTextHtml::kDeepestNesting);
    }
}

// Qt lays a table's cells out at a fraction of a millisecond each: tables
// of more cells than the bound show as flat rows of their text.
TEST_F(RichTextViewTest, TablesOfMoreCellsThanTheBoundShowFlatWithEveryCell)
{
    // Builds a header and `rows` rows of four cells. The first cell carries the row's number, so a
    // lost or misplaced row can be told from the others.
    auto table = [](int rows) {
        QString text = QStringLiteral("| a | b | c | d |\n|---|---|---|---|\n");
        for (int row = 0; row < rows; ++row)
            text += QStringLiteral("| r%1 | x | y | z |\n").arg(row);
        return text;
    };
    // The header counts as a row too, so the second size is just past the bound. With a bound of
    // 400, say, it gives 101 rows and (101 + 1) * 4 = 408 cells.
    for (const int rows : {10, RichTextHtml::kMostTableCells / 4 + 1}) {
        SCOPED_TRACE(rows);
        show(table(rows));
        const bool isTable = (rows + 1) * 4 <= RichTextHtml::kMostTableCells;
        // Qt keeps a table as a child frame of the document's root frame, so a flattened one
        // leaves the root without children.
        EXPECT_EQ(view->browser()->document()->rootFrame()->childFrames().isEmpty(), !isTable);
        const QString text = view->plainText();
        EXPECT_TRUE(text.contains(QStringLiteral("r%1").arg(rows - 1)));
        EXPECT_LT(text.indexOf(QStringLiteral("r0")), text.indexOf(QStringLiteral("r%1").arg(rows - 1)));
    }
}

TEST(CodeHighlighterTest, MarksCommentsStringsNumbersKeywordsAndDiffLines)
{
    using Kind = CodeHighlighter::Kind;
    // `runs` is the complete expected result in order. Text of no special kind yields no run, as
    // with "x = " in the first case. In the diff, the "---" and "+++" header lines must not be
    // taken for removed and added lines.
    struct Case {
        const char* language;
        const char* code;
        std::vector<std::pair<QString, Kind>> runs;
    } cases[] = {
        {"cpp",
         "int x = 42; // note\n/* a\nb */ \"s\\\"q\"",
         {{"int", Kind::keyword},
          {"42", Kind::number},
          {"// note", Kind::comment},
          {"/* a\nb */", Kind::comment},
          {"\"s\\\"q\"", Kind::string}}},
        {"Python",
         "def f(): return 'a' # c",
         {{"def", Kind::keyword}, {"return", Kind::keyword}, {"'a'", Kind::string}, {"# c", Kind::comment}}},
        {"sql", "SELECT 1 -- all", {{"SELECT", Kind::keyword}, {"1", Kind::number}, {"-- all", Kind::comment}}},
        {"", "x = \"open\nnext", {{"\"open", Kind::string}}},
        {"diff",
         "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new\n same",
         {{"@@ -1 +1 @@", Kind::diffHunk}, {"-old", Kind::diffRemoved}, {"+new", Kind::diffAdded}}},
    };
    // The cases also fix some edges: "Python" is recognised with its capital, an escaped quote
    // does not end a string, a block comment spans lines, and an unclosed string stops at the line
    // break.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString code = QString::fromUtf8(c.code);
        std::vector<std::pair<QString, Kind>> found;
        // Runs hold offsets into the code, not text. Slicing them out lets a failure show the
        // words and checks start and length together.
        for (const CodeHighlighter::Run& run : CodeHighlighter::runs(code, QString::fromUtf8(c.language)))
            found.emplace_back(code.sliced(run.start, run.length), run.kind);
        EXPECT_EQ(found, c.runs);
    }
    // Markup in code stays text.
    EXPECT_EQ(CodeHighlighter::toHtml(QStringLiteral("<b>&"), QString(), false), QStringLiteral("&lt;b&gt;&amp;"));
}

} // namespace
} // namespace velm

#include "RichTextViewTest.moc"
