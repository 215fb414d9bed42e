// The notes editor as a screen reader reads it: the rendered text, not the
// Markdown source, with caret and selection offsets that map back to the
// same places, links as link children, and a huge note read without the
// GUI thread stalling.
#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"

#include "ui/markdown/LinkOpener.h"
#include "ui/markdown/MarkdownEditorAccessible.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QTest>
#include <QTextCursor>

using namespace Qt::StringLiterals;
using namespace velm;

namespace {

class RecordingOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

class MarkdownEditorAccessibleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }

    std::unique_ptr<MarkdownEditorWidget> make(const QString& text)
    {
        MarkdownEditorInputs in;
        in.text = text;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        in.fontSize = 13;
        auto widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(600, 400);
        widget->show();
        QApplication::processEvents();
        return widget;
    }

    static QAccessibleInterface* accessible(MarkdownEditorWidget& widget)
    {
        return QAccessible::queryAccessibleInterface(&widget.textEdit());
    }
    static QAccessibleTextInterface* textOf(MarkdownEditorWidget& widget)
    {
        QAccessibleInterface* node = accessible(widget);
        return node ? node->textInterface() : nullptr;
    }
    static QString readText(MarkdownEditorWidget& widget)
    {
        QAccessibleTextInterface* text = textOf(widget);
        return text ? text->text(0, text->characterCount()) : QString();
    }
    static void placeCaret(MarkdownEditorWidget& widget, int location)
    {
        QTextCursor cursor(widget.textEdit().document());
        cursor.setPosition(location);
        widget.textEdit().setTextCursor(cursor);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(MarkdownEditorAccessibleTest, ReadsTheRenderedTextWithoutTheHiddenSyntax)
{
    const struct Case {
        const char* name;
        QString source;
        QString read;
    } cases[] = {
        {"emphasis", u"Intro\nSome **bold** and *it* text"_s, u"Intro\nSome bold and it text"_s},
        {"code and heading", u"Intro\n# Heading\n`code` here"_s, u"Intro\nHeading\ncode here"_s},
        {"bullets", u"Intro\n- one\n- two"_s, u"Intro\n• one\n• two"_s},
        {"task boxes", u"Intro\n- [ ] task\n- [x] done"_s, u"Intro\n☐ task\n☑ done"_s},
        {"link", u"Intro\nSee [the site](https://example.com) now"_s, u"Intro\nSee the site now"_s},
        {"table, cells in reading order", u"Intro\n\n| a | b |\n|---|---|\n| 1 | **2** |\n\nAfter"_s,
         u"Intro\n\na\tb\n1\t2\n\nAfter"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = make(c.source);
        placeCaret(*widget, 0);
        QAccessibleInterface* node = accessible(*widget);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::EditableText);
        EXPECT_TRUE(node->state().multiLine);
        EXPECT_EQ(readText(*widget).toStdString(), c.read.toStdString());
        EXPECT_EQ(textOf(*widget)->characterCount(), c.read.size());
        EXPECT_TRUE(test::auditAccessibleTree(widget.get()).isEmpty())
            << test::auditAccessibleTree(widget.get()).join('\n').toStdString();
    }
}

TEST_F(MarkdownEditorAccessibleTest, CaretAndSelectionOffsetsLandWhereTheReaderSaysTheyAre)
{
    const QString source = u"Intro\nSome **bold** and *it* text, then more"_s;
    auto widget = make(source);
    placeCaret(*widget, 0);
    QAccessibleTextInterface* text = textOf(*widget);
    ASSERT_NE(text, nullptr);
    // A selection made by offsets of the rendered text selects those words.
    const int andAt = int(readText(*widget).indexOf(u"and"_s));
    ASSERT_GE(andAt, 0);
    text->setSelection(0, andAt, andAt + 3);
    QApplication::processEvents();
    EXPECT_EQ(widget->textEdit().textCursor().selectedText(), u"and"_s);
    int start = -1, end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), u"and"_s);

    // The caret put before a word is read before it, whatever the styling
    // shows once the caret is in its markers.
    for (const QString& word : {u"bold"_s, u"it"_s, u"more"_s, u"Intro"_s}) {
        SCOPED_TRACE(word.toStdString());
        const int at = int(readText(*widget).indexOf(word));
        ASSERT_GE(at, 0);
        text->setCursorPosition(at);
        QApplication::processEvents();
        EXPECT_EQ(
            widget->textEdit().document()->toPlainText().mid(widget->textEdit().textCursor().position(), word.size()),
            word);
        const int caret = text->cursorPosition();
        EXPECT_EQ(text->text(caret, caret + int(word.size())), word) << readText(*widget).toStdString();
    }
    // Every offset maps to a document position and back to itself or, in a
    // stand-in, to one of its ends; never backwards.
    placeCaret(*widget, 0);
    const auto* editor = static_cast<MarkdownEditorAccessible*>(accessible(*widget));
    const MarkdownRenderedText& rendered = editor->rendered();
    int previous = 0;
    for (int offset = 0; offset <= int(rendered.text().size()); ++offset) {
        const int position = rendered.documentPosition(offset);
        EXPECT_GE(position, previous);
        previous = position;
        EXPECT_EQ(rendered.textOffset(position), offset);
    }
}

TEST_F(MarkdownEditorAccessibleTest, LinksAreChildrenNamedByTheirTextThatOpenTheirAddress)
{
    auto widget = make(u"Intro\nSee [the site](https://example.com/a) and [docs](https://example.org) now"_s);
    RecordingOpener opener;
    widget->textEdit().setLinkOpener(&opener);
    placeCaret(*widget, 0);
    QAccessibleInterface* node = accessible(*widget);
    QList<QAccessibleInterface*> links;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i); child && child->role() == QAccessible::Link)
            links << child;
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0]->text(QAccessible::Name), u"the site"_s);
    EXPECT_EQ(links[0]->text(QAccessible::Description), u"https://example.com/a"_s);
    EXPECT_EQ(links[1]->text(QAccessible::Name), u"docs"_s);
    EXPECT_EQ(node->indexOfChild(links[1]), node->childCount() - 1);
    auto* hyperlink =
        static_cast<QAccessibleHyperlinkInterface*>(links[1]->interface_cast(QAccessible::HyperlinkInterface));
    ASSERT_NE(hyperlink, nullptr);
    EXPECT_EQ(textOf(*widget)->text(hyperlink->startIndex(), hyperlink->endIndex()), u"docs"_s);
    EXPECT_EQ(hyperlink->anchorTarget(), u"https://example.org"_s);
    ASSERT_NE(links[0]->actionInterface(), nullptr);
    links[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl(u"https://example.com/a"_s));

    // After an edit, a screen reader asking a link its name still holds a
    // live link: the question does not rebuild the children under it.
    const QAccessible::Id id = QAccessible::uniqueId(links[1]);
    QTextCursor cursor(widget->textEdit().document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u" later"_s);
    EXPECT_EQ(links[1]->text(QAccessible::Name), u"docs"_s);
    EXPECT_EQ(QAccessible::accessibleInterface(id), links[1]) << "asking its name deleted the link";
}

TEST_F(MarkdownEditorAccessibleTest, AnEditIsReadAtOnceAndANewNoteReplacesTheOld)
{
    auto widget = make(u"Intro\nFirst line"_s);
    placeCaret(*widget, 0);
    EXPECT_EQ(readText(*widget), u"Intro\nFirst line"_s);
    QTextCursor cursor(widget->textEdit().document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u" and **more**"_s);
    placeCaret(*widget, 0);
    EXPECT_EQ(readText(*widget), u"Intro\nFirst line and more"_s);
    widget->textEdit().setPlainText(u"Another note"_s);
    EXPECT_EQ(readText(*widget), u"Another note"_s);
}

// A note of 5 MB, as many lines and as one paragraph: reading it, and moving
// the caret to its end, builds only a window of it around the caret.
TEST_F(MarkdownEditorAccessibleTest, AHugeNoteIsReadInAWindowWithoutStallingTheGuiThread)
{
    QString lines;
    const QString line = u"A line of the note with **some** words in it.\n"_s;
    while (lines.size() < 5 * 1024 * 1024)
        lines += line;
    const QString oneParagraph = QString(lines).replace(u'\n', u' ');
    for (const QString& text : {lines, oneParagraph}) {
        MarkdownTextEdit edit;
        edit.setPlainText(text);
        QApplication::processEvents();
        test::GuiThreadWatchdog watchdog;
        QAccessibleTextInterface* reader = QAccessible::queryAccessibleInterface(&edit)->textInterface();
        ASSERT_NE(reader, nullptr);
        EXPECT_LE(reader->characterCount(), MarkdownRenderedText::kDefaultCap + line.size());
        EXPECT_TRUE(reader->text(0, 40).startsWith(u"A line of the note"_s));
        QTextCursor end(edit.document());
        end.setPosition(int(text.lastIndexOf(u"words"_s)));
        edit.setTextCursor(end);
        const int caret = reader->cursorPosition();
        EXPECT_EQ(reader->text(caret, caret + 5), u"words"_s);
        EXPECT_LE(reader->characterCount(), MarkdownRenderedText::kDefaultCap + 2 * line.size());
        // Watched across a turn of the event loop, as a screen reader's
        // questions arrive.
        QApplication::processEvents();
        EXPECT_FALSE(watchdog.stalled()) << watchdog.worstStall().count() << " ms";
    }
}

namespace {

/// The check boxes among the editor's children, in order.
QList<QAccessibleInterface*> checkBoxesOf(QAccessibleInterface* editor)
{
    QList<QAccessibleInterface*> boxes;
    for (int i = 0; i < editor->childCount(); ++i)
        if (QAccessibleInterface* child = editor->child(i); child && child->role() == QAccessible::CheckBox)
            boxes << child;
    return boxes;
}

} // namespace

TEST_F(MarkdownEditorAccessibleTest, TaskBoxesAreCheckBoxesThatTickAsAClickOnTheBoxDoes)
{
    const QString source = u"Intro\n- [x] Buy **milk**\n- [ ] Call [Ada](https://example.com)\nAfter"_s;
    auto widget = make(source);
    QStringList stored;
    QObject::connect(widget.get(), &MarkdownEditorWidget::storedTextChanged, widget.get(),
                     [&](const QString& text) { stored << text; });
    placeCaret(*widget, 0);
    MarkdownTextEdit& edit = widget->textEdit();
    ASSERT_TRUE(test::waitUntil([&] { return edit.checkboxInteraction().boxes.size() == 2; }));
    QAccessibleInterface* node = accessible(*widget);
    ASSERT_NE(node, nullptr);

    const QList<QAccessibleInterface*> boxes = checkBoxesOf(node);
    ASSERT_EQ(boxes.size(), 2);
    const struct Expected {
        QString name;
        bool checked;
        int lineStart;
    } expected[] = {{u"Buy milk"_s, true, int(source.indexOf(u"- [x]"_s))},
                    {u"Call Ada"_s, false, int(source.indexOf(u"- [ ]"_s))}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* box = boxes[i];
        EXPECT_TRUE(box->isValid());
        EXPECT_EQ(box->parent(), node);
        EXPECT_EQ(node->indexOfChild(box), node->childCount() - 2 + i);
        EXPECT_EQ(box->text(QAccessible::Name), expected[i].name);
        EXPECT_TRUE(box->state().checkable);
        EXPECT_EQ(bool(box->state().checked), expected[i].checked);
        EXPECT_FALSE(box->state().offscreen);
        // Where the box is drawn, on the screen.
        const QRectF drawn = edit.checkboxInteraction().boxes.value(expected[i].lineStart);
        ASSERT_FALSE(drawn.isEmpty());
        const QPoint centre = edit.viewport()->mapToGlobal(drawn.center().toPoint());
        EXPECT_TRUE(box->rect().contains(centre)) << box->rect().x() << "," << box->rect().y();
        EXPECT_LE(box->rect().width(), drawn.width() + 2);
        ASSERT_NE(box->actionInterface(), nullptr);
        EXPECT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    }
    // The link on the second task's line is still a link child of its own.
    int links = 0;
    for (int i = 0; i < node->childCount(); ++i)
        links += node->child(i)->role() == QAccessible::Link ? 1 : 0;
    EXPECT_EQ(links, 1);
    EXPECT_TRUE(test::auditAccessibleTree(widget.get()).isEmpty())
        << test::auditAccessibleTree(widget.get()).join('\n').toStdString();

    // Ticked by its action: one undo step, saved, and the same child reads
    // the new state.
    QAccessibleInterface* second = boxes[1];
    const QAccessible::Id secondId = QAccessible::uniqueId(second);
    second->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    const QString ticked = u"Intro\n- [x] Buy **milk**\n- [x] Call [Ada](https://example.com)\nAfter"_s;
    EXPECT_EQ(widget->inputs().text, ticked);
    ASSERT_TRUE(test::waitUntil([&] { return !stored.isEmpty() && stored.back() == ticked; }));
    EXPECT_EQ(widget->coordinator().undoStackForCurrentDocument().count(), 1);
    ASSERT_EQ(checkBoxesOf(node).size(), 2);
    EXPECT_EQ(checkBoxesOf(node)[1], second);
    EXPECT_TRUE(second->state().checked);
    EXPECT_EQ(second->text(QAccessible::Name), u"Call Ada"_s);

    widget->coordinator().undo();
    EXPECT_EQ(widget->inputs().text, source);
    ASSERT_TRUE(test::waitUntil([&] { return stored.back() == source; }));
    EXPECT_FALSE(second->state().checked);
    ASSERT_EQ(checkBoxesOf(node).size(), 2);
    EXPECT_FALSE(checkBoxesOf(node)[1]->state().checked);

    // Press toggles as well, as on Qt's own check boxes.
    boxes[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(widget->inputs().text.startsWith(u"Intro\n- [ ] Buy"_s));
    EXPECT_FALSE(boxes[0]->state().checked);

    // A line written above the tasks: the same children follow their boxes.
    const QString top = u"Top\n"_s;
    QTextCursor(edit.document()).insertText(top);
    placeCaret(*widget, 0);
    ASSERT_EQ(checkBoxesOf(node), boxes);
    EXPECT_EQ(boxes[1]->text(QAccessible::Name), u"Call Ada"_s);
    const int secondLine = expected[1].lineStart + int(top.size());
    ASSERT_TRUE(test::waitUntil([&] { return edit.checkboxInteraction().boxes.contains(secondLine); }));
    EXPECT_TRUE(boxes[1]->rect().contains(
        edit.viewport()->mapToGlobal(edit.checkboxInteraction().boxes.value(secondLine).center().toPoint())));
    boxes[1]->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(widget->inputs().text.contains(u"- [ ] Buy **milk**\n- [x] Call"_s))
        << widget->inputs().text.toStdString();

    // The second task's line deleted: its child goes with it, never left
    // dangling in the registry.
    QTextCursor line(edit.document());
    line.setPosition(secondLine);
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    line.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    line.removeSelectedText();
    placeCaret(*widget, 0);
    ASSERT_EQ(checkBoxesOf(node).size(), 1);
    EXPECT_EQ(checkBoxesOf(node)[0], boxes[0]);
    EXPECT_EQ(QAccessible::accessibleInterface(secondId), nullptr);
}

// A read-only note shows its boxes but offers nothing to tick them with.
TEST_F(MarkdownEditorAccessibleTest, AReadOnlyNotesTaskBoxesCannotBeTicked)
{
    auto widget = make(u"Intro\n- [ ] Call Ada"_s);
    widget->textEdit().setReadOnly(true);
    placeCaret(*widget, 0);
    const QList<QAccessibleInterface*> boxes = checkBoxesOf(accessible(*widget));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->state().disabled);
    EXPECT_TRUE(boxes[0]->actionInterface()->actionNames().isEmpty());
    boxes[0]->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(widget->inputs().text, u"Intro\n- [ ] Call Ada"_s);
}

// Deleting from one box into the next leaves one task where there were two:
// one child, the other deleted rather than kept alive beside it.
TEST_F(MarkdownEditorAccessibleTest, TwoTasksMergedByADeletionLeaveOneChild)
{
    const QString source = u"Intro\n- [ ] one\n- [ ] two"_s;
    auto widget = make(source);
    placeCaret(*widget, 0);
    QAccessibleInterface* node = accessible(*widget);
    const QList<QAccessibleInterface*> before = checkBoxesOf(node);
    ASSERT_EQ(before.size(), 2);
    const QAccessible::Id ids[] = {QAccessible::uniqueId(before[0]), QAccessible::uniqueId(before[1])};
    QTextCursor cut(widget->textEdit().document());
    cut.setPosition(int(source.indexOf(u"[ ] one"_s)));
    cut.setPosition(int(source.indexOf(u"[ ] two"_s)), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    placeCaret(*widget, 0);
    const QList<QAccessibleInterface*> after = checkBoxesOf(node);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0]->text(QAccessible::Name), u"two"_s);
    const int registered =
        (QAccessible::accessibleInterface(ids[0]) ? 1 : 0) + (QAccessible::accessibleInterface(ids[1]) ? 1 : 0);
    EXPECT_EQ(registered, 1);
}

TEST_F(MarkdownEditorAccessibleTest, TextWrittenThroughTheEditableTextGoesThroughTheEditorsEditPath)
{
    auto widget = make(u"Intro\n- one\n- **two**"_s);
    QStringList stored;
    QObject::connect(widget.get(), &MarkdownEditorWidget::storedTextChanged,
                     [&](const QString& text) { stored << text; });
    placeCaret(*widget, 0);
    QAccessibleInterface* node = accessible(*widget);
    QAccessibleEditableTextInterface* editable = node->editableTextInterface();
    ASSERT_NE(editable, nullptr) << "the editor offers no editable text";

    const struct Step {
        const char* name;
        std::function<void()> act;
        QString source; ///< the note's Markdown afterwards
        QString read;   ///< what the reader reads afterwards
    } steps[] = {
        {"insert after a bullet", [&] { editable->insertText(int(readText(*widget).indexOf(u"one"_s)), u"the "_s); },
         u"Intro\n- the one\n- **two**"_s, u"Intro\n• the one\n• two"_s},
        {"delete a shown word",
         [&] {
             const int at = int(readText(*widget).indexOf(u"the "_s));
             editable->deleteText(at, at + 4);
         },
         u"Intro\n- one\n- **two**"_s, u"Intro\n• one\n• two"_s},
        {"replace everything, hidden syntax included",
         [&] { editable->replaceText(0, textOf(*widget)->characterCount(), u"New notes"_s); }, u"New notes"_s,
         u"New notes"_s},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(widget->textEdit().toPlainText(), step.source);
        placeCaret(*widget, 0);
        EXPECT_EQ(readText(*widget), step.read);
        ASSERT_TRUE(test::waitUntil([&] { return !stored.isEmpty() && stored.back() == step.source; }, 5000))
            << "the saved text did not follow: " << (stored.isEmpty() ? "" : stored.back().toStdString());
    }
    // Each edit is an undo step of the editor's own, as typing is.
    widget->textEdit().setFocus();
    QTest::keyClick(&widget->textEdit(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(widget->textEdit().toPlainText(), u"Intro\n- one\n- **two**"_s);

    widget->textEdit().setReadOnly(true);
    EXPECT_EQ(accessible(*widget)->editableTextInterface(), nullptr) << "read-only notes offer editing";
}

TEST_F(MarkdownEditorAccessibleTest, ATableIsATableOfCellsAndALinkSitsAtItsOwnWords)
{
    auto widget = make(u"Intro with [a link](https://example.com) and more words after it\n\n"
                       u"| Name | Role |\n|---|---|\n| Ann | **Lead** |\n| Bo | Dev |\n\nAfter"_s);
    placeCaret(*widget, 0);
    QAccessibleInterface* node = accessible(*widget);
    QAccessibleInterface* table = nullptr;
    QAccessibleInterface* link = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child && child->role() == QAccessible::Table)
            table = child;
        if (child && child->role() == QAccessible::Link)
            link = child;
    }
    ASSERT_NE(table, nullptr) << "the table is not a table child";
    EXPECT_EQ(node->indexOfChild(table), node->childCount() - 1);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->rowCount(), 3);
    ASSERT_EQ(cells->columnCount(), 2);
    const QStringList expected{u"Name"_s, u"Role"_s, u"Ann"_s, u"Lead"_s, u"Bo"_s, u"Dev"_s};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            QAccessibleInterface* cell = cells->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text(QAccessible::Name), expected[row * 2 + column]);
            EXPECT_EQ(cell->role(), row == 0 ? QAccessible::ColumnHeader : QAccessible::Cell);
            EXPECT_EQ(table->indexOfChild(cell), row * 2 + column);
            EXPECT_TRUE(table->rect().contains(cell->rect())) << row << "," << column;
            ASSERT_NE(cell->tableCellInterface(), nullptr);
            EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        }
    EXPECT_EQ(cells->columnDescription(1), u"Role"_s);

    // The link's extents are its words, well inside its line.
    ASSERT_NE(link, nullptr);
    const QRect linkRect = link->rect();
    const QRect lineRect = widget->textEdit().viewport()->rect().translated(
        widget->textEdit().viewport()->mapToGlobal(QPoint(0, 0)));
    ASSERT_FALSE(linkRect.isEmpty());
    EXPECT_LT(linkRect.width(), lineRect.width() / 2) << "the link spans its line";
    QAccessibleTextInterface* text = textOf(*widget);
    const int first = int(readText(*widget).indexOf(u"a link"_s));
    EXPECT_NEAR(linkRect.left(), text->characterRect(first).left(), 2);
    EXPECT_NEAR(linkRect.right(), text->characterRect(first + 5).right(), 3);
}

TEST_F(MarkdownEditorAccessibleTest, TheEditorIsNamedByItsHostNotByItsPlaceholder)
{
    MarkdownEditorInputs in;
    in.documentId = u"a"_s;
    in.placeholder = u"Write something…"_s;
    QWidget window;
    auto* host = new QWidget(&window);
    host->setAccessibleName(u"Private notes"_s);
    auto* widget = new MarkdownEditorWidget(in, host);
    window.resize(400, 300);
    host->resize(400, 300);
    widget->resize(400, 300);
    window.show();
    QApplication::processEvents();
    QAccessibleInterface* node = accessible(*widget);
    EXPECT_EQ(node->text(QAccessible::Name), u"Private notes"_s);
    EXPECT_EQ(node->text(QAccessible::Description), u"Write something…"_s);
    host->setAccessibleName(QString());
    EXPECT_EQ(node->text(QAccessible::Name), u"Notes"_s);
}
