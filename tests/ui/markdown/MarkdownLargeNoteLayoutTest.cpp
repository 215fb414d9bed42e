// A large note on the lazy layout against the same note on Qt's: what the
// user sees, where the caret and a click land, and what is saved must not
// tell the two apart.
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "ui/markdown/LazyDocumentLayout.h"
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

struct Editor {
    explicit Editor(const QString& note, bool lazy,
                    std::shared_ptr<const velmomarkdown::SyntaxHighlighter> highlighter = nullptr,
                    std::shared_ptr<const velmomarkdown::EmbeddedImageProvider> images = nullptr)
    {
        MarkdownEditorInputs in;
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

} // namespace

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

namespace {

/// What arrives in a large note that the lazy layout does not draw.
struct ArrivingContent {
    const char* name;
    QStringList lines; // typed, a Return between them
    bool pasted = false;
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
    const QString note = mixedNote();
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
