// Notes that once froze the editor: enormous lines, deep quotes and notes
// too large to style. The GUI thread is watched while each is opened,
// pasted and shown, and must keep answering.
#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"
#include "ui/markdown/MarkdownDisplayForm.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownFindController.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "util/ContentBudget.h"
#include "velmomarkdown/EditorServices.h"
#include "velmomarkdown/MarkdownLimits.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

MarkdownEditorInputs noteInputs(const QString& text, const QString& id)
{
    MarkdownEditorInputs in;
    in.text = text;
    in.documentId = id;
    in.fontName = u"DejaVu Sans"_s;
    in.fontSize = 13;
    return in;
}

/// The blocks of the paragraph that starts at `first`: a block after a soft
/// or an empty break goes on the paragraph before it.
std::vector<QTextBlock> paragraphFrom(const QTextBlock& first)
{
    const QTextDocument& document = *first.document();
    std::vector<int> breaks = SoftParagraphBreaks::breaksOf(document);
    const std::vector<int> empty = SoftParagraphBreaks::emptyBreaksOf(document);
    breaks.insert(breaks.end(), empty.begin(), empty.end());
    std::sort(breaks.begin(), breaks.end());
    std::vector<QTextBlock> blocks{first};
    for (QTextBlock next = first.next();
         next.isValid() && std::binary_search(breaks.begin(), breaks.end(), next.position() - 1); next = next.next())
        blocks.push_back(next);
    return blocks;
}

/// Where the unit at `position` of the text is in `document`, whose empty
/// breaks the text does not hold.
int documentPosition(const QTextDocument& document, int position)
{
    int at = position;
    for (const int empty : SoftParagraphBreaks::emptyBreaksOf(document)) {
        if (empty > at)
            break;
        ++at;
    }
    return at;
}

/// Whether a large note's document has arrived, wholly styled and laid out.
bool ready(const MarkdownEditorWidget& widget)
{
    const MarkdownEditorCoordinator& c = widget.coordinator();
    return !c.isPreparingDocument() && !c.isStylingInSlices() && !c.isLayingOut();
}

/// Shows the note until it is ready, then its end and its start again, as a
/// reader scrolls.
void showThroughout(MarkdownEditorWidget& widget)
{
    widget.resize(800, 600);
    widget.show();
    widget.grab();
    EXPECT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000)) << "the note never became ready";
    widget.textEdit().moveCursor(QTextCursor::End);
    widget.grab();
    widget.textEdit().moveCursor(QTextCursor::Start);
    test::spinFor(20);
}

QString growingQuotes(int lines)
{
    QString text;
    for (int depth = 1; depth <= lines; ++depth) {
        text += QString(depth, u'>') + u" quoted\n"_s;
    }
    return text;
}

QString nestedList(int depth)
{
    QString text;
    for (int level = 0; level < depth; ++level) {
        text += QString(level * 2, u' ') + u"- level\n"_s;
    }
    return text;
}

std::string stallMessage(const test::GuiThreadWatchdog& watchdog)
{
    return "the GUI thread did not answer for " + std::to_string(watchdog.worstStall().count()) + " ms";
}

} // namespace

TEST(MarkdownLongText, HostileNotesOpenWithoutStoppingTheGuiThread)
{
    struct Case {
        const char* name;
        QString text;
    };
    const std::vector<Case> cases{
        {"a 30 KB line without a space", QString(30'000, u'x')},
        {"a 100 KB line without a space", QString(100'000, u'y')},
        {"20,000 nested quotes on one line", u"> "_s.repeated(20'000) + u"deep"_s},
        {"a long line among words", u"some words\n"_s + QString(50'000, u'z') + u"\nmore words"_s},
        {"a 1 MB line without a space", QString(1'000'000, u'x')},
        {"650 KB of nested emphasis", u"_a __b _c "_s.repeated(65'000)},
        {"1 MB of links", u"[x](https://example.org) "_s.repeated(40'000)},
        {"100 KB of links in one paragraph", u"[x](https://example.org) "_s.repeated(4'000)},
        {"2,000 lines of growing quote depth", growingQuotes(2000)},
        {"a 3,000-level nested list", nestedList(3000)},
        {"an unclosed code fence of 100,000 lines", u"```\n"_s + u"code line\n"_s.repeated(100'000)},
        {"50,000 headings", u"# Heading\n"_s.repeated(50'000)},
        {"20,000 tasks", u"- [ ] a task\n"_s.repeated(20'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GuiThreadWatchdog watchdog;
        {
            MarkdownEditorWidget widget(noteInputs(c.text, QString::fromUtf8(c.name)));
            showThroughout(widget);
            EXPECT_EQ(widget.inputs().text, c.text) << "opening changed the note";
        }
        test::spinFor(10);
        EXPECT_FALSE(watchdog.stalled()) << stallMessage(watchdog);
    }
}

TEST(MarkdownLongText, PastingAHugeLineWithoutSpacesKeepsTheGuiThreadAnswering)
{
    MarkdownEditorWidget widget(noteInputs(u"# Summary\nWe met.\n"_s, u"paste"_s));
    widget.resize(800, 600);
    widget.show();
    widget.grab();
    QTextCursor cursor(widget.textEdit().document());
    cursor.movePosition(QTextCursor::End);
    widget.textEdit().setTextCursor(cursor);
    const QString pasted(200'000, u'p');
    test::GuiThreadWatchdog watchdog;
    QMimeData data;
    data.setText(pasted);
    widget.coordinator().insertMimeData(&data);
    widget.grab();
    test::spinFor(20);
    EXPECT_FALSE(watchdog.stalled()) << stallMessage(watchdog);
    EXPECT_EQ(widget.inputs().text, u"# Summary\nWe met.\n"_s + pasted) << "the pasted text was not kept whole";
}

// A long paragraph pasted goes in as blocks of the budget, wherever it
// lands: the note keeps it as one paragraph through a key, undo and redo.
TEST(MarkdownLongText, APastedLongParagraphIsShownInBlocksAndSavedAsOne)
{
    const QString note = u"# Summary\nWe met.\n"_s;
    const QString pasted = u"word "_s.repeated(40'000) + u"end"_s;
    struct Case {
        const char* name;
        QString note;
        int at;
    };
    const Case cases[] = {
        {"into an empty note", QString(), 0},
        {"at a note's end", note, int(note.size())},
        {"inside a short paragraph", note, int(note.indexOf(u"met"_s))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownEditorWidget widget(noteInputs(c.note, u"pasted"_s));
        widget.resize(800, 600);
        widget.show();
        widget.grab();
        MarkdownTextEdit& edit = widget.textEdit();
        QTextDocument& document = *edit.document();
        QTextCursor cursor(&document);
        cursor.setPosition(c.at);
        edit.setTextCursor(cursor);
        QMimeData data;
        data.setText(pasted);
        widget.coordinator().insertMimeData(&data);
        const QString expected = QString(c.note).insert(c.at, pasted);
        ASSERT_TRUE(test::waitUntil([&] { return widget.inputs().text == expected && ready(widget); }, 60'000))
            << "the pasted text was not kept whole";
        const auto longestBlock = [&] {
            int longest = 0;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                longest = std::max(longest, block.length() - 1);
            return longest;
        };
        // The blocks at the paste's ends carry the paragraph's own few words too.
        const int budget = int(ContentBudget::kBlockUnits) + 8;
        EXPECT_GT(document.blockCount(), int(pasted.size() / ContentBudget::kBlockUnits));
        EXPECT_LE(longestBlock(), budget);
        EXPECT_EQ(widget.coordinator().displayText(), expected);

        widget.coordinator().undo();
        ASSERT_TRUE(test::waitUntil([&] { return widget.inputs().text == c.note; }, 60'000))
            << "undo did not take the paste back";
        widget.coordinator().redo();
        ASSERT_TRUE(test::waitUntil([&] { return widget.inputs().text == expected; }, 60'000))
            << "redo did not bring the paste back";
        EXPECT_LE(longestBlock(), budget);
        EXPECT_EQ(widget.coordinator().displayText(), expected);

        const int end = c.at + int(pasted.size());
        cursor.setPosition(end);
        edit.setTextCursor(cursor);
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_X);
        const QString typed = QString(expected).insert(end, u'x');
        EXPECT_TRUE(test::waitUntil([&] { return widget.inputs().text == typed; }, 60'000))
            << "the key after the paste was not kept";
        EXPECT_EQ(widget.coordinator().displayText(), typed);
    }
}

// A note past the styling limit is shown as it is written, every character
// kept, with no Markdown styling; one within it is styled.
TEST(MarkdownLongText, ANoteTooLargeToStyleShowsAsPlainText)
{
    const QString unit = u"**bold** words "_s;
    const QString large = unit.repeated(velmomarkdown::kMostStyledUnits / unit.size() + 1);
    for (const bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge ? "too large" : "small");
        const QString text = tooLarge ? large : unit.repeated(10);
        MarkdownEditorWidget widget(noteInputs(text, u"plain"_s));
        widget.resize(800, 600);
        widget.show();
        ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
        EXPECT_EQ(widget.coordinator().displayText(), text) << "the view does not hold the whole note";
        const QTextBlock first = widget.textEdit().document()->firstBlock();
        QTextCursor inBold(first);
        inBold.setPosition(first.position() + 4);
        EXPECT_EQ(inBold.charFormat().font().bold(), !tooLarge);
        EXPECT_EQ(widget.inputs().text, text);
    }
}

// A large note arrives after it was shown: typing waits for it, then edits
// the whole note (never the start shown meanwhile), saves exactly its text
// and undoes back to the note as it came.
TEST(MarkdownLongText, ALargeNoteIsEditedWholeOnceItsDocumentArrives)
{
    QString note;
    for (int i = 0; i < 3000; ++i) {
        note += u"Line %1 with **bold** and a [link](https://example.org)\n"_s.arg(i);
    }
    MarkdownEditorWidget widget(noteInputs(note, u"large"_s));
    widget.resize(800, 600);
    widget.show();
    QStringList stored;
    QObject::connect(&widget, &MarkdownEditorWidget::storedTextChanged, &widget,
                     [&](const QString& text) { stored.push_back(text); });
    // Keys typed before the note arrived change nothing.
    widget.textEdit().setFocus();
    QTest::keyClick(&widget.textEdit(), Qt::Key_Z);
    EXPECT_EQ(widget.inputs().text, note);
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    ASSERT_EQ(widget.coordinator().displayText(), note);
    widget.textEdit().moveCursor(QTextCursor::End);
    QTest::keyClicks(&widget.textEdit(), u"end"_s);
    EXPECT_EQ(widget.inputs().text, note + u"end"_s);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.back(), note + u"end"_s);
    widget.coordinator().undo();
    EXPECT_EQ(widget.inputs().text, note);
    EXPECT_EQ(widget.coordinator().displayText(), note);
}

// A large note is made into its shown form on the worker preparing its
// document: its line breaks, links and long runs are read there, not on the
// GUI thread, and it shows and saves as a small note does.
TEST(MarkdownLongText, ALargeNoteIsConvertedForShowingOffTheGuiThread)
{
    const QString lines = u"a line of notes\r\n"_s.repeated(3000);
    const QString rest = QString(10'000, u'x') + u" see [[Plan|node-42]] here"_s;
    const QString note = lines + rest;
    std::mutex guard;
    std::vector<QThread*> converters;
    MarkdownDisplayForm::observeConversions([&](qsizetype units) {
        if (units == note.size()) {
            const std::lock_guard lock(guard);
            converters.push_back(QThread::currentThread());
        }
    });
    MarkdownEditorWidget widget(noteInputs(note, u"converted"_s));
    widget.resize(800, 600);
    widget.show();
    const bool arrived = test::waitUntil([&] { return ready(widget); }, 120'000);
    QThreadPool::globalInstance()->waitForDone();
    MarkdownDisplayForm::observeConversions({});
    ASSERT_TRUE(arrived);
    ASSERT_EQ(converters.size(), 1u);
    EXPECT_NE(converters.front(), widget.thread());

    const QString shownLines = u"a line of notes\n"_s.repeated(3000);
    EXPECT_TRUE(widget.coordinator().displayText().startsWith(shownLines));
    EXPECT_EQ(widget.textEdit().wordWrapMode(), QTextOption::WrapAnywhere) << "a run of 10,000 units wraps anywhere";
    ASSERT_FALSE(SoftParagraphBreaks::emptyBreaksOf(*widget.textEdit().document()).empty());
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, u"!"_s);
    EXPECT_TRUE(test::waitUntil([&] { return widget.inputs().text.endsWith(u"!"_s); }));
    EXPECT_EQ(widget.inputs().text, shownLines + rest + u"!"_s) << "the link keeps its id";
}

// An editor out of sight in a window on screen (another pane's editor of
// the same note) takes its prepared document only once it is shown: taking
// a document of megabytes holds the GUI thread, and none of it shows before.
TEST(MarkdownLongText, AnEditorOutOfSightTakesItsPreparedNoteOnceShown)
{
    const QString note = u"a short line of notes\n"_s.repeated(5000);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new MarkdownEditorWidget(noteInputs(note, u"shown"_s));
    auto* hidden = new MarkdownEditorWidget(noteInputs(note, u"hidden"_s));
    layout->addWidget(shown);
    layout->addWidget(hidden);
    hidden->hide();
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(*shown); }, 120'000));
    // Both preparations have come back by now.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(hidden->coordinator().isPreparingDocument());
    EXPECT_LT(hidden->textEdit().document()->characterCount(), 10'000) << "only the note's start is shown";

    hidden->show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(*hidden); }, 120'000));
    EXPECT_EQ(hidden->coordinator().displayText(), note);
    EXPECT_EQ(SoftParagraphBreaks::text(*hidden->textEdit().document()), note);
    EXPECT_FALSE(hidden->textEdit().isReadOnly());

    // Given another note out of sight, it does not even prepare it before it shows.
    hidden->hide();
    const QString next = u"another short line\n"_s.repeated(5000);
    std::atomic<int> conversions = 0;
    MarkdownDisplayForm::observeConversions([&](qsizetype units) {
        if (units == next.size())
            ++conversions;
    });
    hidden->applyInputs(noteInputs(next, u"hidden"_s));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(conversions, 0);
    EXPECT_TRUE(hidden->coordinator().isPreparingDocument());
    hidden->show();
    const bool arrived = test::waitUntil([&] { return ready(*hidden); }, 120'000);
    QThreadPool::globalInstance()->waitForDone();
    MarkdownDisplayForm::observeConversions({});
    ASSERT_TRUE(arrived);
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(hidden->coordinator().displayText(), next);
}

// The owner's text changing while a large note is prepared: the note shown
// in the end is the owner's latest, never the one prepared first.
TEST(MarkdownLongText, ANoteReplacedWhilePreparedShowsTheLatestText)
{
    const QString first = u"first words\n"_s.repeated(4000);
    const QString second = u"second words\n"_s.repeated(4000);
    MarkdownEditorInputs inputs = noteInputs(first, u"replaced"_s);
    MarkdownEditorWidget widget(inputs);
    widget.resize(800, 600);
    widget.show();
    inputs.text = second;
    widget.applyInputs(inputs);
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    test::spinFor(50);
    EXPECT_EQ(widget.coordinator().displayText(), second);
    EXPECT_EQ(widget.inputs().text, second);
    EXPECT_EQ(SoftParagraphBreaks::text(*widget.textEdit().document()), second);
}

// Leaving a large note before its document arrived, and coming back: the
// note is shown whole again and nothing the owner stored is changed, with
// and without documents kept laid out.
TEST(MarkdownLongText, ANoteLeftWhilePreparedComesBackWhole)
{
    const QString large = u"a large note line\n"_s.repeated(3000);
    const QString small = u"# Small\nnote"_s;
    for (const int kept : {0, 3}) {
        SCOPED_TRACE(kept);
        MarkdownEditorInputs inputs = noteInputs(large, u"large"_s);
        inputs.keptDocumentLayouts = kept;
        MarkdownEditorWidget widget(inputs);
        widget.resize(800, 600);
        widget.show();
        QStringList stored;
        QObject::connect(&widget, &MarkdownEditorWidget::storedTextChanged, &widget,
                         [&](const QString& text) { stored.push_back(text); });
        MarkdownEditorInputs other = inputs;
        other.text = small;
        other.documentId = u"small"_s;
        widget.applyInputs(other);
        EXPECT_EQ(widget.coordinator().displayText(), small);
        widget.applyInputs(inputs);
        ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
        EXPECT_EQ(widget.coordinator().displayText(), large);
        EXPECT_EQ(widget.inputs().text, large);
        EXPECT_TRUE(stored.isEmpty()) << "switching documents wrote a stored text";
        widget.textEdit().setFocus();
        widget.textEdit().moveCursor(QTextCursor::End);
        QTest::keyClicks(&widget.textEdit(), u"x"_s);
        EXPECT_EQ(widget.inputs().text, large + u"x"_s);
    }
}

// With services of the owner's (they live on the GUI thread), a large note
// is styled in slices once shown; typing meanwhile is kept, and every
// paragraph ends up styled, the ones after the edit too.
TEST(MarkdownLongText, ANoteWithTheOwnersServicesIsStyledInSlicesWhileEditable)
{
    const QString note = u"**bold** line\n"_s.repeated(3000);
    MarkdownEditorInputs inputs = noteInputs(note, u"sliced"_s);
    inputs.configuration.services.wikiLinks = std::make_shared<velmomarkdown::NoOpWikiLinkResolver>();
    MarkdownEditorWidget widget(inputs);
    widget.resize(800, 600);
    widget.show();
    MarkdownEditorCoordinator& c = widget.coordinator();
    ASSERT_TRUE(test::waitUntil([&] { return !c.isPreparingDocument(); }, 120'000));
    EXPECT_TRUE(c.isStylingInSlices()) << "styled at once on the GUI thread";
    widget.textEdit().setFocus();
    QTest::keyClicks(&widget.textEdit(), u"x"_s);
    EXPECT_EQ(widget.inputs().text, u"x"_s + note);
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    const QTextDocument& document = *widget.textEdit().document();
    for (const int line : {0, 1500, 2999}) {
        SCOPED_TRACE(line);
        const QTextBlock block = document.findBlockByNumber(line);
        QTextCursor inBold(block);
        inBold.setPosition(block.position() + (line == 0 ? 4 : 3));
        EXPECT_TRUE(inBold.charFormat().font().bold());
    }
}

// A new width lays a large note out again in steps, from its top. Meanwhile
// the scroll bar keeps its room: were it hidden while only the first steps
// are laid out, the width would change again and the layout would start
// over, and on a busy machine the view never settled.
TEST(MarkdownLongText, ANewWidthKeepsTheScrollBarOfALargeNoteWhileItIsLaidOutAgain)
{
    const QString note = u"some words\n"_s + QString(50'000, u'z') + u"\nmore words"_s;
    MarkdownEditorWidget widget(noteInputs(note, u"widths"_s));
    showThroughout(widget);
    ASSERT_TRUE(widget.verticalScrollBar()->isVisible()) << "the note is taller than the view";
    struct HideCounter : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            hides += event->type() == QEvent::Hide ? 1 : 0;
            return false;
        }
    } counter;
    widget.verticalScrollBar()->installEventFilter(&counter);
    for (const int width : {760, 820, 700, 800}) {
        SCOPED_TRACE(width);
        widget.resize(width, 600);
        EXPECT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000)) << "the note never settled";
        EXPECT_EQ(counter.hides, 0) << "the scroll bar was taken away while the note was laid out again";
    }
}

// Typing in a paragraph too long to restyle at once: the part around the
// caret is styled with the key, the rest in slices while the GUI thread
// keeps answering, and the paragraph ends styled as the same note opened
// with its caret there.
TEST(MarkdownLongText, TypingInALongParagraphRestylesAllOfIt)
{
    const QString links = u"[x](https://example.org) www.example.com @Ann "_s.repeated(1'500);
    const QString note = links + u"end**\nafter"_s;
    MarkdownEditorWidget widget(noteInputs(note, u"long paragraph"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    test::GuiThreadWatchdog watchdog;
    // Two asterisks at the start make the whole paragraph bold: far from the
    // caret, every link changes.
    widget.textEdit().setFocus();
    widget.textEdit().moveCursor(QTextCursor::Start);
    QTest::keyClicks(&widget.textEdit(), u"**"_s);
    const QString typed = u"**"_s + note;
    ASSERT_EQ(widget.inputs().text, typed);
    EXPECT_TRUE(widget.coordinator().isStylingInSlices()) << "the whole paragraph was restyled with the key";
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    widget.grab();
    EXPECT_FALSE(watchdog.stalled()) << stallMessage(watchdog);
    const QTextDocument& document = *widget.textEdit().document();
    QTextCursor far(document.firstBlock());
    far.setPosition(int(links.size()) - 10);
    EXPECT_TRUE(far.charFormat().font().bold()) << "the end of the paragraph was left unstyled";

    MarkdownEditorWidget opened(noteInputs(typed, u"opened"_s));
    opened.resize(800, 600);
    opened.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(opened); }, 120'000));
    opened.textEdit().setFocus();
    QTextCursor caret(opened.textEdit().document());
    caret.setPosition(widget.textEdit().textCursor().position());
    opened.textEdit().setTextCursor(caret);
    ASSERT_TRUE(test::waitUntil([&] { return ready(opened); }, 120'000));
    const QTextDocument& reference = *opened.textEdit().document();
    ASSERT_EQ(reference.characterCount(), document.characterCount());
    int differing = 0;
    for (QTextBlock a = document.firstBlock(), b = reference.firstBlock(); a.isValid() && b.isValid() && differing < 5;
         a = a.next(), b = b.next()) {
        EXPECT_EQ(a.blockFormat(), b.blockFormat());
        for (int at = a.position(); at < a.position() + a.length() - 1 && differing < 5; ++at) {
            QTextCursor ca(a);
            ca.setPosition(at + 1);
            QTextCursor cb(b);
            cb.setPosition(at + 1);
            if (ca.charFormat() != cb.charFormat()) {
                ++differing;
                ADD_FAILURE() << "the format at " << at << " differs from the note opened so";
            }
        }
    }
}

// The caret leaving a link in a long paragraph for the next paragraph hides
// that link's markers with the move, not only once the slices come by.
TEST(MarkdownLongText, LeavingALinkInALongParagraphHidesItsSourceAtOnce)
{
    const QString links = u"[x](https://example.org) "_s.repeated(1'400);
    const QString note = links + u"\nafter **b**"_s;
    MarkdownEditorWidget widget(noteInputs(note, u"leaving"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    const int label = 25 * 700 + 1;
    const auto isLink = [&] {
        QTextCursor at(edit.document());
        at.setPosition(label + 1);
        return at.charFormat().isAnchor();
    };
    ASSERT_TRUE(isLink());
    // At the link's opening bracket: a caret put onto the link itself follows it.
    QTextCursor caret(edit.document());
    caret.setPosition(label - 1);
    edit.setTextCursor(caret);
    EXPECT_FALSE(isLink()) << "the caret's link still shows as a link";
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    caret.setPosition(int(note.size()) - 2);
    edit.setTextCursor(caret);
    EXPECT_TRUE(isLink()) << "the link the caret left still shows its source";
}

// A block past the shaping limit is laid out without complex shaping (its
// layout is what holds the GUI thread); the blocks around it keep their
// kerning. A huge paragraph without an ordinary space is shown in blocks
// within the budget, each shaped; text pasted into one block makes it huge
// and unshaped. The paragraph's text follows the edits, bold runs and all.
TEST(MarkdownLongText, OnlyAHugeBlockIsLaidOutWithoutShaping)
{
    const QString unit = u"some\u00A0**bold**\u00A0words\u00A0"_s;
    const int units = MarkdownRunApplier::kLongestShapedParagraphUnits;
    const QString huge = unit.repeated(units / unit.size() + 200);
    const QString note = u"A short **first** paragraph.\n"_s + huge + u"\nA short last one."_s;
    MarkdownEditorWidget widget(noteInputs(note, u"shaping"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    MarkdownTextEdit& edit = widget.textEdit();
    const QTextDocument& document = *edit.document();
    // Every character of a block: its format as the document holds it.
    const auto shapingOf = [&](const QTextBlock& block) {
        int unshaped = 0;
        int shaped = 0;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const bool skips = it.fragment().charFormat().fontStyleStrategy() & QFont::PreferNoShaping;
            (skips ? unshaped : shaped) += it.fragment().length();
        }
        return std::pair{unshaped, shaped};
    };
    const auto paragraphText = [&](const std::vector<QTextBlock>& blocks) {
        return SoftParagraphBreaks::plainText(document, blocks.front().position(),
                                              blocks.back().position() + blocks.back().length() - 1);
    };
    const QTextBlock first = document.firstBlock();
    const std::vector<QTextBlock> long_ = paragraphFrom(first.next());
    ASSERT_EQ(paragraphText(long_), huge);
    EXPECT_GT(long_.size(), size_t(huge.size() / ContentBudget::kBlockUnits));
    for (const QTextBlock& block : long_) {
        EXPECT_LE(block.length() - 1, ContentBudget::kBlockUnits);
        EXPECT_EQ(shapingOf(block), std::pair(0, block.length() - 1)) << "a block within the budget lost its shaping";
    }
    EXPECT_EQ(shapingOf(first), std::pair(0, first.length() - 1)) << "a short paragraph lost its shaping";
    EXPECT_EQ(shapingOf(long_.back().next()).first, 0) << "a short paragraph lost its shaping";

    // Cut in the middle, then grown past the limit at the start of one block.
    edit.setFocus();
    const int cutFrom = int(huge.size()) / 2;
    const int cutUnits = int(unit.size()) * 400;
    QTextCursor cut(first);
    cut.setPosition(documentPosition(document, first.length() + cutFrom));
    cut.setPosition(documentPosition(document, first.length() + cutFrom + cutUnits), QTextCursor::KeepAnchor);
    edit.setTextCursor(cut);
    QTest::keyClick(&edit, Qt::Key_Delete);
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    QString edited = huge;
    edited.remove(cutFrom, cutUnits);
    ASSERT_EQ(paragraphText(paragraphFrom(document.firstBlock().next())), edited);

    edit.setTextCursor(QTextCursor(document.firstBlock().next()));
    QMimeData grown;
    QString added = unit.repeated(units / unit.size() + 10);
    added.chop(1);
    grown.setText(added);
    widget.coordinator().insertMimeData(&grown);
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    const QTextBlock regrown = document.firstBlock().next();
    ASSERT_GT(regrown.length() - 1, units);
    EXPECT_EQ(shapingOf(regrown), std::pair(regrown.length() - 1, 0)) << "the grown block is shaped";
    EXPECT_EQ(shapingOf(regrown.next()).first, 0) << "a block within the budget lost its shaping";
    EXPECT_EQ(shapingOf(document.firstBlock()), std::pair(0, document.firstBlock().length() - 1));
    edited.prepend(added);
    const QString expected = u"A short **first** paragraph.\n"_s + edited + u"\nA short last one."_s;
    const QString& text = widget.inputs().text;
    EXPECT_TRUE(text == expected) << "the edits changed the note's text at "
                                  << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first -
                                         text.begin();
}

// A paragraph longer than a block's budget is shown as several blocks, each
// break standing for one of its spaces; it is edited and saved as one
// paragraph: typing, a new line, joining two blocks and copying give the
// text they would give in one block.
TEST(MarkdownLongText, ALongParagraphIsShownInBlocksAndSavedAsOne)
{
    const QString paragraph = u"word "_s.repeated(40'000) + u"end"_s;
    const QString note = u"# Title\n"_s + paragraph + u"\nlast line"_s;
    MarkdownEditorWidget widget(noteInputs(note, u"blocks"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    MarkdownTextEdit& edit = widget.textEdit();
    QTextDocument& document = *edit.document();
    EXPECT_EQ(widget.inputs().text, note) << "opening changed the note";
    EXPECT_EQ(widget.coordinator().displayText(), note);
    int longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    EXPECT_GT(document.blockCount(), int(paragraph.size() / ContentBudget::kBlockUnits));
    EXPECT_LE(longest, ContentBudget::kBlockUnits);

    // The fourth block of the paragraph, and the break before it.
    const QTextBlock fourth = document.findBlock(8).next().next().next();
    ASSERT_TRUE(fourth.isValid());
    const int breakAt = fourth.position() - 1;
    ASSERT_EQ(note.at(breakAt), u' ');

    edit.setFocus();
    QTextCursor copy(&document);
    copy.setPosition(breakAt - 4);
    copy.setPosition(breakAt + 5, QTextCursor::KeepAnchor);
    edit.setTextCursor(copy);
    edit.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), note.mid(breakAt - 4, 9));

    struct Step {
        const char* name;
        int at;
        Qt::Key key;
        QString expected;
    };
    const auto edited = [&](int at, int removed, const QString& inserted) {
        return QString(note).replace(at, removed, inserted);
    };
    const Step steps[] = {
        {"a key at a block's start", breakAt + 1, Qt::Key_X, edited(breakAt + 1, 0, u"x"_s)},
        {"a new line at a block's start", breakAt + 1, Qt::Key_Return, edited(breakAt + 1, 0, u"\n"_s)},
        {"a new line at a block's end", breakAt, Qt::Key_Return, edited(breakAt, 0, u"\n"_s)},
        {"joining a block to the one before", breakAt + 1, Qt::Key_Backspace, edited(breakAt, 1, {})},
        {"a new line taken back", breakAt + 1, Qt::Key_Return, note},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        widget.coordinator().undo();
        widget.coordinator().undo();
        ASSERT_EQ(widget.inputs().text, note);
        QTextCursor caret(&document);
        caret.setPosition(step.at);
        edit.setTextCursor(caret);
        QTest::keyClick(&edit, step.key);
        if (step.expected == note)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
        const QString& text = widget.inputs().text;
        EXPECT_TRUE(text == step.expected)
            << "differs at "
            << std::mismatch(text.begin(), text.end(), step.expected.begin(), step.expected.end()).first - text.begin();
        EXPECT_EQ(widget.coordinator().displayText(), text);
    }
}

// A paragraph with no space where a block's budget ends is shown in blocks
// too, each empty break standing for nothing, on a grapheme boundary:
// opening changes nothing, the document gives the text back unit for unit,
// and a key, a new line, Backspace and Delete at a break, copying and
// finding across one, and undoing give what they give in one block.
TEST(MarkdownLongText, AParagraphWithoutSpacesIsShownInBlocksAndSavedAsOne)
{
    const auto repeatedTo = [](const QString& prefix, const QString& unit, qsizetype units) {
        return prefix + unit.repeated((units - prefix.size()) / unit.size() + 1);
    };
    const struct {
        const char* name;
        QString paragraph;
    } cases[] = {
        {"5 MB without a space", QString(5'000'000, u'x')},
        // Each cut at the budget falls inside a pair, before a combining
        // mark, or inside a joined emoji: the pattern's length is no divisor
        // of the budget.
        {"surrogate pairs", repeatedTo(u"x"_s, u"\U0001F600"_s, 40'000)},
        {"combining marks", repeatedTo(u"x"_s, u"e\u0301"_s, 40'000)},
        {"mixed clusters",
         repeatedTo(u"x"_s, u"\U0001F600e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467ab"_s, 200'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = u"# Title\n"_s + c.paragraph + u"\nlast line"_s;
        MarkdownEditorWidget widget(noteInputs(note, QString::fromLatin1(c.name)));
        widget.resize(800, 600);
        widget.show();
        ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
        MarkdownTextEdit& edit = widget.textEdit();
        QTextDocument& document = *edit.document();
        EXPECT_TRUE(widget.inputs().text == note) << "opening changed the note";
        EXPECT_TRUE(SoftParagraphBreaks::plainText(document, 0, document.characterCount() - 1) == note);
        int longest = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length() - 1);
        EXPECT_LE(longest, ContentBudget::kBlockUnits);
        const std::vector<int> empties = SoftParagraphBreaks::emptyBreaksOf(document);
        ASSERT_GE(empties.size(), size_t(c.paragraph.size() / ContentBudget::kBlockUnits));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, note);
        int misplaced = -1;
        for (size_t i = 0; i < empties.size() && misplaced < 0; ++i) {
            graphemes.setPosition(empties[i] - int(i));
            if (!graphemes.isAtBoundary())
                misplaced = empties[i] - int(i);
        }
        EXPECT_EQ(misplaced, -1) << "an empty break inside a grapheme cluster";

        // The third empty break, and where it stands in the note.
        const int breakAt = empties[2];
        const int textAt = breakAt - 2;
        edit.setFocus();
        QTextCursor copy(&document);
        copy.setPosition(breakAt - 4);
        copy.setPosition(breakAt + 5, QTextCursor::KeepAnchor);
        edit.setTextCursor(copy);
        edit.copy();
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == note.mid(textAt - 4, 8)) << "copy";
        // The text find searches, around the break (matches never overlap:
        // in the whole of a repeated run, they might all end at it).
        const std::vector<velmomarkdown::TextRange> found = MarkdownFindController::matches(
            SoftParagraphBreaks::text(document, breakAt - 3, breakAt + 4), note.mid(textAt - 3, 6));
        ASSERT_EQ(found.size(), size_t(1)) << "find misses a match across the break";
        EXPECT_EQ(found[0].location, 0);
        EXPECT_EQ(found[0].length, 7);

        const auto unitsBefore = [&](int at) { return at >= 2 && note.at(at - 1).isLowSurrogate() ? 2 : 1; };
        const auto unitsAfter = [&](int at) {
            QTextBoundaryFinder next(QTextBoundaryFinder::Grapheme, note);
            next.setPosition(at);
            return int(next.toNextBoundary()) - at;
        };
        const auto clusterBefore = [&](int at) {
            QTextBoundaryFinder previous(QTextBoundaryFinder::Grapheme, note);
            previous.setPosition(at);
            return at - int(previous.toPreviousBoundary());
        };
        const auto edited = [&](int at, int removed, const QString& inserted) {
            return QString(note).replace(at, removed, inserted);
        };
        struct Step {
            const char* name;
            int at;
            Qt::Key key;
            QString expected;
            Qt::Key then = Qt::Key_unknown;
        };
        const Step steps[] = {
            {"a key after the break", breakAt + 1, Qt::Key_Q, edited(textAt, 0, u"q"_s)},
            {"a key before the break", breakAt, Qt::Key_Q, edited(textAt, 0, u"q"_s)},
            {"a new line after the break", breakAt + 1, Qt::Key_Return, edited(textAt, 0, u"\n"_s)},
            {"Backspace after the break", breakAt + 1, Qt::Key_Backspace,
             edited(textAt - unitsBefore(textAt), unitsBefore(textAt), {})},
            {"Delete before the break", breakAt, Qt::Key_Delete, edited(textAt, unitsAfter(textAt), {})},
            {"Right across the break", breakAt, Qt::Key_Right, edited(textAt + unitsAfter(textAt), 0, u"q"_s),
             Qt::Key_Q},
            {"Left across the break", breakAt + 1, Qt::Key_Left, edited(textAt - clusterBefore(textAt), 0, u"q"_s),
             Qt::Key_Q},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            QTextCursor caret(&document);
            caret.setPosition(step.at);
            edit.setTextCursor(caret);
            QTest::keyClick(&edit, step.key);
            if (step.then != Qt::Key_unknown)
                QTest::keyClick(&edit, step.then);
            EXPECT_TRUE(widget.inputs().text == step.expected)
                << "differs at "
                << std::mismatch(widget.inputs().text.begin(), widget.inputs().text.end(), step.expected.begin(),
                                 step.expected.end())
                           .first -
                       widget.inputs().text.begin();
            widget.coordinator().undo();
            EXPECT_TRUE(widget.inputs().text == note) << "undo did not give the note back";
            EXPECT_TRUE(SoftParagraphBreaks::plainText(document, 0, document.characterCount() - 1) == note);
        }
    }
}

// A link after a long run without a space keeps its id: the empty breaks
// before it move where the editor finds it, not what is saved.
TEST(MarkdownLongText, ALinkAfterEmptyBreaksKeepsItsIdWhenSaved)
{
    const QString note = QString(10'000, u'x') + u" see [[Plan|node-42]] here"_s;
    MarkdownEditorWidget widget(noteInputs(note, u"link after breaks"_s));
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(test::waitUntil([&] { return ready(widget); }, 120'000));
    ASSERT_FALSE(SoftParagraphBreaks::emptyBreaksOf(*widget.textEdit().document()).empty());
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, u"!"_s);
    EXPECT_TRUE(test::waitUntil([&] { return widget.inputs().text.endsWith(u"!"_s); }));
    EXPECT_TRUE(widget.inputs().text.startsWith(QString(10'000, u'x') + u" see [[Plan|node-42]] here"_s))
        << widget.inputs().text.mid(10'000).toStdString();
}

// The task boxes are drawn over the blocks a paint reaches, found among the
// blocks laid out: in a note of megabytes too, at its top as tall as its
// text inside a scrolled pane, and scrolled to its middle in a view of its own.
TEST(MarkdownLongText, TheTaskBoxesInSightOfALargeNoteAreDrawn)
{
    const QString words = u"word "_s.repeated(40'000);
    struct Case {
        const char* name;
        bool fitsContent;
        QString note;
        int task; // where the task's line starts in the note
    };
    const std::vector<Case> cases{
        {"at the top, as tall as its text", true, u"Intro\n- [ ] first task\n"_s + words + words, 6},
        {"at the top, in a view of its own", false, u"Intro\n- [ ] first task\n"_s + words + words, 6},
        {"in the middle, in a view of its own", false, u"Intro\n"_s + words + u"\n- [ ] middle task\n"_s + words,
         int(6 + words.size() + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownEditorInputs in = noteInputs(c.note, u"tasks"_s);
        if (c.fitsContent)
            in.configuration.heightBehavior = velmomarkdown::MarkdownEditorConfiguration::HeightBehavior::fitsContent;
        QScrollArea pane;
        pane.setWidgetResizable(true);
        auto* widget = new MarkdownEditorWidget(in);
        pane.setWidget(widget);
        pane.resize(800, 600);
        pane.show();
        ASSERT_TRUE(test::waitUntil([&] { return ready(*widget); }, 120'000));
        MarkdownTextEdit& edit = widget->textEdit();
        const QTextBlock task = edit.document()->findBlock(c.task);
        ASSERT_TRUE(task.text().startsWith(u"- [ ]"_s)) << task.text().left(20).toStdString();
        if (!c.fitsContent)
            widget->verticalScrollBar()->setValue(
                int(edit.document()->documentLayout()->blockBoundingRect(task).top()) - 100);
        edit.checkboxInteraction().boxes.clear();
        edit.viewport()->repaint();
        EXPECT_TRUE(edit.checkboxInteraction().boxes.contains(task.position()));
    }
}
