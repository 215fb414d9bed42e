// A large note on the lazy layout against the same note on Qt's: what the
// user sees, where the caret and a click land, and what is saved must not
// tell the two apart.
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "ui/markdown/JoinedLines.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/LinkOpener.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownFindController.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// Some thousands of lines of what notes hold: headings, tasks, bullets,
/// quotes, links, emphasis, paragraphs that wrap and empty lines.
QString mixedNote()
{
    const QString longLine = u"a paragraph long enough to wrap over several lines of the view "_s.repeated(4);
    QString note;
    for (int i = 0; i < 600; ++i) {
        note += u"# Heading %1\n"_s.arg(i);
        note += u"- [ ] open task %1\n- [x] done task\n"_s.arg(i);
        note += u"- a bullet with **bold** and *italic* words\n"_s;
        note += u"> a quoted line\n"_s;
        note += u"See [the link](https://example.org/%1) here\n"_s.arg(i);
        note += longLine + u"\n\n"_s;
        note += u"a short line of notes\n"_s;
    }
    return note;
}

/// Thousands of short plain lines, as notes taken in a meeting hold them,
/// with some that wrap, some empty ones, and headings and bullets between.
QString linesNote()
{
    const QString wrapping = u"a line of notes long enough to wrap once in the view, "_s.repeated(3);
    QString note;
    for (int i = 0; i < 3000; ++i) {
        if (i % 400 == 0)
            note += u"# Heading %1\n\n"_s.arg(i);
        if (i % 211 == 100)
            note += u"- a bullet %1\n- and **another**\n\n"_s.arg(i);
        if (i % 97 == 50)
            note += u"\n"_s;
        // Narrow letters: far shorter than their count is estimated to be.
        if (i % 53 == 5)
            note += u"if it fills "_s + u"il"_s.repeated(70) + u"\n"_s;
        note += i % 53 == 9 ? wrapping + QString::number(i) : u"a short line of notes %1"_s.arg(i);
        note += u"\n"_s;
    }
    return note;
}

struct Editor {
    explicit Editor(const QString& note, bool lazy,
                    std::shared_ptr<const velmomarkdown::SyntaxHighlighter> highlighter = nullptr,
                    std::shared_ptr<const velmomarkdown::EmbeddedImageProvider> images = nullptr,
                    LinkOpener* opener = nullptr)
    {
        MarkdownEditorInputs in;
        in.linkOpener = opener;
        if (highlighter)
            in.configuration.services.syntaxHighlighter = std::move(highlighter);
        if (images)
            in.configuration.services.images = std::move(images);
        in.text = note;
        in.documentId = u"note"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.fontSize = 13;
        widget = std::make_unique<MarkdownEditorWidget>(in);
        // Before the prepared document arrives: it comes from a worker.
        widget->coordinator().lazyLayoutForLargeNotes = lazy;
        QObject::connect(widget.get(), &MarkdownEditorWidget::storedTextChanged, widget.get(),
                         [this](const QString& text) { stored = text; });
        widget->resize(700, 500);
        widget->show();
    }
    bool ready() const
    {
        const MarkdownEditorCoordinator& c = widget->coordinator();
        return !c.isPreparingDocument() && !c.isStylingInSlices() && !c.isLayingOut();
    }
    MarkdownTextEdit& edit() const { return widget->textEdit(); }
    /// What the user sees of the text, without the scroll bars.
    QImage view() const { return widget->viewport()->grab().toImage(); }
    /// Gives the editor the keyboard, as clicking into its window does.
    bool focus()
    {
        if (!test::activateWindow(*widget))
            return false;
        edit().setFocus();
        return test::waitUntil([&] { return edit().hasFocus(); });
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&edit(), Qt::Key(key), modifiers);
    }
    /// The caret where the user sees it, in the view's coordinates.
    QRectF caret() const
    {
        const QRectF rect = edit().caretRect();
        return rect.translated(edit().viewport()->mapTo(widget->viewport(), QPoint(0, 0)));
    }
    void click(QPoint inView)
    {
        QTest::mouseClick(edit().viewport(), Qt::LeftButton, {},
                          edit().viewport()->mapFrom(widget->viewport(), inView));
    }
    std::unique_ptr<MarkdownEditorWidget> widget;
    QString stored;
};

/// Both editors' views, equal; where they differ, both pictures are kept
/// in the temporary folder to look at.
::testing::AssertionResult sameView(Editor& lazy, Editor& qt, const char* when)
{
    // Without focus no caret blinks into the pictures.
    lazy.edit().clearFocus();
    qt.edit().clearFocus();
    QImage a;
    QImage b;
    const bool same = test::waitUntil(
        [&] {
            a = lazy.view();
            b = qt.view();
            return a == b;
        },
        2000);
    if (same)
        return ::testing::AssertionSuccess();
    const QString stem = QDir::temp().filePath(u"large-note-"_s + QString::fromLatin1(when).replace(u' ', u'-'));
    a.save(stem + u"-lazy.png"_s);
    b.save(stem + u"-qt.png"_s);
    return ::testing::AssertionFailure() << "the views differ " << when << " (" << stem.toStdString() << "-*.png)";
}

class OpenedAddresses final : public LinkOpener {
public:
    void open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

} // namespace

// One paragraph of links, 100 KB: its first screen is laid out ahead, its
// blocks keep their glyphs between paints and a key repaints only its block.
TEST(MarkdownLargeNoteLayout, AParagraphOfLinksShowsOpensAndSavesAsOnQts)
{
    QString note;
    for (int i = 0; note.size() < 100'000; ++i)
        note += u"[x](https://example.org/%1) "_s.arg(i);
    OpenedAddresses opener;
    Editor lazy(note, true, nullptr, nullptr, &opener);
    Editor qt(note, false);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }, 120'000));
    ASSERT_NE(LazyDocumentLayout::of(lazy.edit().document()), nullptr) << "the note is not on the lazy layout";
    EXPECT_TRUE(sameView(lazy, qt, "links after opening"));

    // Links across the first screen open their own addresses when clicked
    // (the first shows its markers, with the caret beside it), and their
    // words stand where Qt's layout puts them.
    const QRect shown = lazy.widget->viewport()->rect();
    int clicked = 0;
    for (int i = 97; i < 4000; i += 97) {
        const int x = int(note.indexOf(u"[x](https://example.org/%1)"_s.arg(i))) + 1;
        const auto rectOf = [](Editor& e, int position) {
            QTextCursor at(e.edit().document());
            at.setPosition(position);
            return e.edit().cursorRect(at);
        };
        const QRect before = rectOf(lazy, x);
        const QRect after = rectOf(lazy, x + 1);
        SCOPED_TRACE(testing::Message() << "the link " << i);
        ASSERT_EQ(before, rectOf(qt, x));
        ASSERT_EQ(after, rectOf(qt, x + 1));
        const QPoint centre((before.center().x() + after.center().x()) / 2, before.center().y());
        // A line cut by the view's bottom is scrolled into it by the press.
        const QPoint inView = lazy.edit().viewport()->mapTo(lazy.widget->viewport(), before.bottomLeft());
        if (!shown.contains(inView))
            break;
        opener.opened.clear();
        QTest::mouseClick(lazy.edit().viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened.front(), QUrl(u"https://example.org/%1"_s.arg(i)));
        ++clicked;
    }
    EXPECT_GT(clicked, 5) << "too few links on the first screen";

    // Typed at the start, a word at a time, and a line longer: what the
    // view repaints shows what Qt's layout shows.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(&e->edit(), u"a"_s);
    }
    EXPECT_TRUE(sameView(lazy, qt, "links after a key"));
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        QTest::keyClicks(&e->edit(), u"nd words enough to fill a line of the view before the links "_s.repeated(2));
    }
    EXPECT_TRUE(sameView(lazy, qt, "links after a line typed"));

    const QString typed = u"a"_s + u"nd words enough to fill a line of the view before the links "_s.repeated(2);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == typed + note && qt.stored == lazy.stored; }))
        << "the saved note differs from the opened one beyond what was typed";

    // To the end of the paragraph and back: the view shows its last lines
    // as Qt's layout does.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_End, Qt::ControlModifier);
    }
    EXPECT_EQ(lazy.widget->verticalScrollBar()->value(), qt.widget->verticalScrollBar()->value());
    EXPECT_EQ(lazy.widget->verticalScrollBar()->maximum(), qt.widget->verticalScrollBar()->maximum());
    EXPECT_TRUE(sameView(lazy, qt, "links at the end"));
}

TEST(MarkdownLargeNoteLayout, ALargeNoteOnTheLazyLayoutShowsAndEditsAsOnQts)
{
    const QString note = mixedNote();
    Editor lazy(note, true);
    Editor qt(note, false);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }, 120'000));
    ASSERT_NE(LazyDocumentLayout::of(lazy.edit().document()), nullptr) << "the large note is not on the lazy layout";
    ASSERT_EQ(LazyDocumentLayout::of(qt.edit().document()), nullptr);

    EXPECT_TRUE(sameView(lazy, qt, "after opening"));

    // Far down, by the keys a user takes there, and back.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_End, Qt::ControlModifier);
    }
    EXPECT_GT(lazy.widget->verticalScrollBar()->value(), 0) << "the end of the note was not revealed";
    EXPECT_TRUE(sameView(lazy, qt, "at the end"));
    // What showed is laid out, not what the view passed over.
    const LazyDocumentLayout* layout = LazyDocumentLayout::of(lazy.edit().document());
    EXPECT_LT(layout->measuredBlockCount(), lazy.edit().document()->blockCount() / 10);
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        for (int i = 0; i < 12; ++i)
            e->key(Qt::Key_Up);
        e->key(Qt::Key_End);
    }
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    EXPECT_EQ(lazy.caret(), qt.caret());
    for (Editor* e : {&lazy, &qt})
        QTest::keyClicks(&e->edit(), u" typed **far down**"_s);
    EXPECT_TRUE(sameView(lazy, qt, "after typing far down"));
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
    }
    EXPECT_EQ(lazy.widget->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(sameView(lazy, qt, "back at the start"));

    // Clicks over the view, in lines, in the gaps between paragraphs and
    // beside the text: the caret lands on the same place, drawn alike.
    for (int y = 6; y < 480; y += 23) {
        for (const int x : {120, 250, 680}) {
            SCOPED_TRACE(testing::Message() << "a click at " << x << "," << y);
            lazy.click({x, y});
            qt.click({x, y});
            ASSERT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
            ASSERT_EQ(lazy.caret(), qt.caret());
        }
    }
    // The first task's box, drawn where Qt's layout draws it, takes a click.
    const int task = int(note.indexOf(u"[ ] open task 0"_s));
    const std::optional<QRectF> box = lazy.edit().taskBoxRect(task);
    ASSERT_TRUE(box.has_value()) << "no task box is drawn on the lazy layout";
    ASSERT_EQ(box, qt.edit().taskBoxRect(task));
    for (Editor* e : {&lazy, &qt}) {
        QTest::mouseClick(e->edit().viewport(), Qt::LeftButton, {}, box->center().toPoint());
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(&e->edit(), u"Start: "_s);
    }
    EXPECT_TRUE(sameView(lazy, qt, "after typing at the start"));

    // Saved as typed, byte for byte, and nothing else changed.
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored.startsWith(u"Start: "_s) && lazy.stored == qt.stored; }));
    QString untyped = lazy.stored.mid(7);
    ASSERT_EQ(untyped.count(u" typed **far down**"_s), 1);
    untyped.remove(u" typed **far down**"_s);
    ASSERT_EQ(untyped.count(u"- [x] open task 0\n"_s), 1) << "the task box clicked was not checked";
    untyped.replace(u"- [x] open task 0\n"_s, u"- [ ] open task 0\n"_s);
    EXPECT_TRUE(untyped == note) << "the saved note differs from the opened one beyond what was done";

    // Found far down: the match is brought into view and marked alike, and
    // a screen reader reads letters as wide as they are drawn.
    for (Editor* e : {&lazy, &qt})
        ASSERT_EQ(e->widget->find().runQuery(u"Heading 543"_s, 0), 1);
    EXPECT_GT(lazy.widget->verticalScrollBar()->value(), 0) << "the match was not brought into view";
    EXPECT_TRUE(sameView(lazy, qt, "with a match far down"));
    // Offsets of the text read aloud: hidden markers and breaks are not in it.
    const auto accessible = [](Editor& e) {
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(&e.edit());
        return text ? text->textInterface() : nullptr;
    };
    ASSERT_NE(accessible(lazy), nullptr);
    const QString read = accessible(lazy)->text(0, accessible(lazy)->characterCount());
    ASSERT_EQ(read, accessible(qt)->text(0, accessible(qt)->characterCount()));
    const auto letter = [&](Editor& e, int offset) {
        return accessible(e)->characterRect(offset).translated(-e.widget->viewport()->mapToGlobal(QPoint(0, 0)));
    };
    // The text read is a window around the caret, still at the start: a
    // heading there, shown once and let go of since, and the one found.
    const int above = int(read.indexOf(u"Heading 10"_s));
    const int shown = int(read.indexOf(u"Heading 543"_s));
    ASSERT_GT(above, 0);
    for (int i = 0; i < 10; i += 3) {
        SCOPED_TRACE(testing::Message() << "the letter " << i << " of the headings");
        EXPECT_EQ(letter(lazy, above + i).size(), letter(qt, above + i).size());
        if (shown >= 0) {
            EXPECT_EQ(letter(lazy, shown + i), letter(qt, shown + i));
        }
    }
    // The first link, let go of as well, covers its words.
    const auto firstLink = [](Editor& e) {
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(&e.edit());
        for (int i = 0; editor && i < editor->childCount(); ++i) {
            if (QAccessibleInterface* child = editor->child(i); child && child->role() == QAccessible::Link)
                return child->rect().size();
        }
        return QSize();
    };
    EXPECT_FALSE(firstLink(lazy).isEmpty()) << "no link read where it is drawn";
    EXPECT_EQ(firstLink(lazy), firstLink(qt));
}

TEST(MarkdownLargeNoteLayout, RunsOfPlainLinesHeldTogetherShowAndEditAsOnQts)
{
    const QString note = linesNote();
    Editor lazy(note, true);
    Editor qt(note, false);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }, 120'000));
    ASSERT_NE(LazyDocumentLayout::of(lazy.edit().document()), nullptr) << "the large note is not on the lazy layout";
    ASSERT_EQ(LazyDocumentLayout::of(qt.edit().document()), nullptr);
    // What this is about: the lazy note holds far fewer blocks than lines.
    EXPECT_LT(lazy.edit().document()->blockCount(), qt.edit().document()->blockCount() / 10);
    EXPECT_TRUE(sameView(lazy, qt, "lines after opening"));
    // Lines not shown yet are estimated, each joined one as a line of its own.
    const int qtRange = qt.widget->verticalScrollBar()->maximum();
    EXPECT_NEAR(lazy.widget->verticalScrollBar()->maximum(), qtRange, qtRange / 20) << "the scroll bar's range is off";

    // Far down and back up by keys, typing there.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_End, Qt::ControlModifier);
    }
    EXPECT_TRUE(sameView(lazy, qt, "lines at the end"));
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        for (int i = 0; i < 30; ++i)
            e->key(Qt::Key_Up);
        e->key(Qt::Key_End);
    }
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    EXPECT_EQ(lazy.caret(), qt.caret());
    for (Editor* e : {&lazy, &qt}) {
        QTest::keyClicks(&e->edit(), u" typed"_s);
        e->key(Qt::Key_Return);
        QTest::keyClicks(&e->edit(), u"a new line"_s);
        e->key(Qt::Key_Down);
        e->key(Qt::Key_Home);
        e->key(Qt::Key_Backspace);
    }
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    EXPECT_TRUE(sameView(lazy, qt, "lines after typing far down"));

    // Clicks over the view at the start, in lines, between them and beside them.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
    }
    for (int y = 6; y < 480; y += 17) {
        for (const int x : {40, 250, 680}) {
            SCOPED_TRACE(testing::Message() << "a click at " << x << "," << y);
            lazy.click({x, y});
            qt.click({x, y});
            ASSERT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
            ASSERT_EQ(lazy.caret(), qt.caret());
        }
    }
    EXPECT_TRUE(sameView(lazy, qt, "lines after clicks"));
    // Lines shown (one of them narrow: shorter than estimated), then
    // scrolled to just above the view: a click on the first line below
    // them splits them too, and nothing moves.
    const int narrow = int(note.indexOf(u"if it fills"_s, note.size() / 2));
    const QTextBlock held = lazy.edit().document()->findBlock(narrow);
    ASSERT_TRUE(held.text().contains(JoinedLines::kJoin)) << "the narrow line is not held joined";
    const QTextBlock below = qt.edit().document()->findBlock(held.position() + held.length());
    const int top = int(qt.edit().document()->documentLayout()->blockBoundingRect(below).top());
    for (const int y : {top - 200, top - 46})
        for (Editor* e : {&lazy, &qt})
            e->widget->verticalScrollBar()->setValue(y);
    EXPECT_TRUE(sameView(lazy, qt, "lines scrolled on"));
    for (Editor* e : {&lazy, &qt})
        e->click({40, 54});
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    EXPECT_EQ(lazy.widget->verticalScrollBar()->value(), qt.widget->verticalScrollBar()->value());
    EXPECT_TRUE(sameView(lazy, qt, "lines clicked below lines split"));

    // A selection over many joined lines, drawn and copied alike.
    for (Editor* e : {&lazy, &qt}) {
        e->click({250, 30});
        QTest::mouseClick(e->edit().viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          e->edit().viewport()->mapFrom(e->widget->viewport(), QPoint(300, 400)));
    }
    EXPECT_EQ(lazy.edit().textCursor().selectionEnd(), qt.edit().textCursor().selectionEnd());
    EXPECT_TRUE(sameView(lazy, qt, "lines selected"));
    ASSERT_TRUE(lazy.focus());
    lazy.key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(qt.focus());
    qt.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied, QGuiApplication::clipboard()->text());
    EXPECT_GT(copied.count(u'\n'), 10);
    // Three clicks on a line not touched yet select that line's paragraph.
    for (Editor* e : {&lazy, &qt}) {
        e->widget->verticalScrollBar()->setValue(top + 3000);
        const QPoint at = e->edit().viewport()->mapFrom(e->widget->viewport(), QPoint(40, 100));
        QTest::mouseClick(e->edit().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(e->edit().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(e->edit().viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(lazy.edit().textCursor().selectionStart(), qt.edit().textCursor().selectionStart());
    EXPECT_EQ(lazy.edit().textCursor().selectionEnd(), qt.edit().textCursor().selectionEnd());
    EXPECT_TRUE(sameView(lazy, qt, "lines with a line selected"));

    // Found, read aloud and saved alike.
    for (Editor* e : {&lazy, &qt})
        ASSERT_EQ(e->widget->find().runQuery(u"notes 2222"_s, 0), 1);
    EXPECT_TRUE(sameView(lazy, qt, "lines with a match"));
    for (Editor* e : {&lazy, &qt})
        ASSERT_EQ(e->widget->find().runQuery(u"notes 1\na short"_s, 0), 1);
    const auto read = [](Editor& e) {
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(&e.edit());
        return text && text->textInterface() ? text->textInterface()->text(0, text->textInterface()->characterCount())
                                             : QString();
    };
    EXPECT_FALSE(read(lazy).isEmpty());
    EXPECT_EQ(read(lazy), read(qt));
    ASSERT_TRUE(test::waitUntil([&] { return !lazy.stored.isEmpty() && lazy.stored == qt.stored; }))
        << "the saved notes differ";
    EXPECT_TRUE(lazy.stored.contains(u" typed\na new line"_s));
    EXPECT_FALSE(lazy.stored.contains(JoinedLines::kJoin));

    // All of it replaced by a word, then undone: the note is the one opened.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&e->edit(), u"gone"_s);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == u"gone"_s && qt.stored == u"gone"_s; }));
    EXPECT_TRUE(sameView(lazy, qt, "lines replaced"));
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        for (int i = 0; i < 100 && e->widget->coordinator().undoStackForCurrentDocument().canUndo(); ++i)
            e->key(Qt::Key_Z, Qt::ControlModifier);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == note && qt.stored == note; }))
        << "undoing did not bring the opened note back";
    // Undoing far down from the start scrolls to lines estimated on the way
    // (as it does for any note on the lazy layout): compared at the start.
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
    }
    EXPECT_EQ(lazy.caret(), qt.caret());
    EXPECT_TRUE(sameView(lazy, qt, "lines undone"));
}

// A large note the lazy layout cannot show as Qt's does (code drawn on
// bands, here) goes on Qt's layout, one block per line.
TEST(MarkdownLargeNoteLayout, ALargeNoteOnQtsLayoutHoldsNoJoinedLines)
{
    const QString note = u"some `code` first\n\n"_s + linesNote();
    Editor lazy(note, true);
    Editor qt(note, false);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }, 120'000));
    ASSERT_EQ(LazyDocumentLayout::of(lazy.edit().document()), nullptr);
    EXPECT_EQ(lazy.edit().document()->blockCount(), note.count(u'\n') + 1);
    EXPECT_EQ(qt.edit().document()->blockCount(), note.count(u'\n') + 1);
    EXPECT_EQ(lazy.widget->verticalScrollBar()->maximum(), qt.widget->verticalScrollBar()->maximum());
    EXPECT_TRUE(sameView(lazy, qt, "code on qt's layout"));
}

namespace {

/// What arrives in a large note that the lazy layout does not draw.
struct ArrivingContent {
    const char* name;
    QStringList lines; // typed, a Return between them
    bool pasted = false;
    QString (*note)() = mixedNote;
};

/// Code on a band of its own colour, in a pinned face.
class BandedCode final : public velmomarkdown::SyntaxHighlighter {
public:
    QFont font(double pointSize) const override
    {
        QFont font(u"DejaVu Sans Mono"_s);
        font.setPointSizeF(pointSize);
        return font;
    }
    QColor backgroundColor() const override { return QColor(224, 232, 240); }
    std::optional<std::vector<velmomarkdown::HighlightRun>> highlight(const QString&,
                                                                      const std::optional<QString>&) const override
    {
        return std::nullopt;
    }
    std::optional<QString> appearanceChangeNotification() const override { return std::nullopt; }
};

/// One picture for every embed, wider than the view.
class WidePicture final : public velmomarkdown::EmbeddedImageProvider {
public:
    std::optional<QImage> image(const velmomarkdown::EmbeddedImageRequest&) const override
    {
        QImage picture(900, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(40, 120, 200));
        return picture;
    }
    velmomarkdown::Fingerprint fingerprint() const override { return velmomarkdown::Fingerprint(1); }
};

// Code lines and table rows do not wrap: Qt's layout widens the note for them.
const QString kWiderThanTheView = u"words that run on past the right edge of the view "_s.repeated(4);

void PrintTo(const ArrivingContent& content, std::ostream* out)
{
    *out << content.name;
}

class MarkdownLargeNoteArrivingContent : public ::testing::TestWithParam<ArrivingContent> {};

} // namespace

TEST_P(MarkdownLargeNoteArrivingContent, ShowsAsOnQtsLayoutOnceTypedOrPasted)
{
    const ArrivingContent& content = GetParam();
    const QString note = content.note();
    const auto bands = std::make_shared<BandedCode>();
    const auto pictures = std::make_shared<WidePicture>();
    Editor lazy(note, true, bands, pictures);
    Editor qt(note, false, bands, pictures);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }, 120'000));
    ASSERT_NE(LazyDocumentLayout::of(lazy.edit().document()), nullptr) << "the large note is not on the lazy layout";

    // Above the first heading, the view at the start.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
        for (qsizetype i = 0; i < content.lines.size(); ++i)
            e->key(Qt::Key_Return);
        e->key(Qt::Key_Home, Qt::ControlModifier);
        if (content.pasted) {
            QGuiApplication::clipboard()->setText(content.lines.join(u'\n'));
            e->key(Qt::Key_V, Qt::ControlModifier);
            e->key(Qt::Key_Down);
            e->key(Qt::Key_Down);
            continue;
        }
        for (qsizetype i = 0; i < content.lines.size(); ++i) {
            if (i > 0)
                e->key(Qt::Key_Return);
            QTest::keyClicks(&e->edit(), content.lines.at(i));
        }
    }
    // The caret off what arrived, which then shows as it is made.
    for (Editor* e : {&lazy, &qt}) {
        e->key(Qt::Key_Down);
        e->key(Qt::Key_Down);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }, 120'000));
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    EXPECT_EQ(lazy.caret(), qt.caret());
    EXPECT_TRUE(sameView(lazy, qt, content.name));

    // Saved alike, byte for byte, with what arrived in it.
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored.size() > note.size() && lazy.stored == qt.stored; }))
        << "the two editors saved different notes";
    EXPECT_TRUE(lazy.stored.contains(content.lines.last()));

    // Undone, the note is the one opened, and shows alike again.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        for (int i = 0; i < 100 && e->widget->coordinator().undoStackForCurrentDocument().canUndo(); ++i)
            e->key(Qt::Key_Z, Qt::ControlModifier);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == note && qt.stored == note; }))
        << "undoing did not bring the opened note back";
    EXPECT_EQ(lazy.caret(), qt.caret());
    EXPECT_TRUE(sameView(lazy, qt, (QByteArray(content.name) + " undone").constData()));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, MarkdownLargeNoteArrivingContent,
    ::testing::Values(
        ArrivingContent{"code fence", {u"```"_s, u"int typed = 1; // "_s + kWiderThanTheView, u"```"_s}},
        ArrivingContent{"table", {u"| a | b |"_s, u"|---|---|"_s, u"| 1 | "_s + kWiderThanTheView + u" |"_s}},
        ArrivingContent{"highlight", {u"a ==marked== word"_s}}, ArrivingContent{"picture", {u"![[picture]]"_s}},
        ArrivingContent{"pasted picture", {u"![[picture]]"_s}, true},
        ArrivingContent{"pasted highlight", {u"one ==marked== word"_s, u"and ==another=="_s}, true},
        ArrivingContent{"pasted code fence", {u"```"_s, u"int pasted = 2; // "_s + kWiderThanTheView, u"```"_s}, true}),
    [](const ::testing::TestParamInfo<ArrivingContent>& info) {
        return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString();
    });

// Over runs of plain lines held together: what arrives above them gives
// them formats of their own (code to the note's end, say).
INSTANTIATE_TEST_SUITE_P(
    PlainLines, MarkdownLargeNoteArrivingContent,
    ::testing::Values(
        ArrivingContent{"code fence", {u"```"_s, u"int typed = 1; // "_s + kWiderThanTheView}, false, linesNote},
        ArrivingContent{"quote", {u"> quoted"_s}, false, linesNote},
        ArrivingContent{"pasted highlight", {u"one ==marked== word"_s, u"and ==another=="_s}, true, linesNote},
        ArrivingContent{
            "pasted code fence", {u"```"_s, u"int pasted = 2; // "_s + kWiderThanTheView}, true, linesNote}),
    [](const ::testing::TestParamInfo<ArrivingContent>& info) {
        return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString();
    });

// Megabytes pasted into a short note go onto the lazy layout, which lays
// out only what shows: its start looks, and it undoes, redoes and saves,
// as on Qt's.
TEST(MarkdownLargeNoteLayout, ALargePasteIntoAShortNoteShowsAndSavesAsOnQts)
{
    const QString note = u"# Notes\nWe met.\n"_s;
    const QString pasted =
        u"Pasted minutes\n\n"_s + u"words of the minutes "_s.repeated(30'000) + u"\n\n- [ ] the last task"_s;
    const QString expected = note + pasted;
    Editor lazy(note, true);
    Editor qt(note, false);
    ASSERT_TRUE(test::waitUntil([&] { return lazy.ready() && qt.ready(); }));
    ASSERT_EQ(LazyDocumentLayout::of(lazy.edit().document()), nullptr) << "a short note is on the lazy layout";

    QGuiApplication::clipboard()->setText(pasted);
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_End, Qt::ControlModifier);
        e->key(Qt::Key_V, Qt::ControlModifier);
    }
    ASSERT_TRUE(test::waitUntil(
        [&] { return lazy.ready() && qt.ready() && lazy.stored == expected && qt.stored == expected; }, 60'000))
        << "the paste was not saved byte for byte";
    const LazyDocumentLayout* layout = LazyDocumentLayout::of(lazy.edit().document());
    ASSERT_NE(layout, nullptr) << "the paste was laid out whole on Qt's layout";
    EXPECT_EQ(LazyDocumentLayout::of(qt.edit().document()), nullptr);
    EXPECT_LT(layout->measuredBlockCount(), lazy.edit().document()->blockCount() / 4);
    EXPECT_GT(lazy.widget->verticalScrollBar()->value(), 0) << "the paste's end was not revealed";
    EXPECT_EQ(lazy.edit().textCursor().position(), qt.edit().textCursor().position());
    EXPECT_EQ(lazy.caret(), qt.caret());
    EXPECT_TRUE(QRectF(lazy.widget->viewport()->rect()).contains(lazy.caret())) << "the caret is out of sight";
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Home, Qt::ControlModifier);
    }
    EXPECT_TRUE(sameView(lazy, qt, "at the start of a large paste"));

    // Undone, redone and typed after: saved alike, byte for byte.
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Z, Qt::ControlModifier);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == note && qt.stored == note; }))
        << "undoing the paste did not bring the note back";
    EXPECT_TRUE(sameView(lazy, qt, "with the large paste undone"));
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == expected && qt.stored == expected; }))
        << "redoing the paste did not bring it back whole";
    for (Editor* e : {&lazy, &qt}) {
        ASSERT_TRUE(e->focus());
        e->key(Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(&e->edit(), u" done"_s);
    }
    ASSERT_TRUE(test::waitUntil([&] { return lazy.stored == expected + u" done"_s && qt.stored == lazy.stored; }))
        << "the keys after the redone paste were not saved";
}
