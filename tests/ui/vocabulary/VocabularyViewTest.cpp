#include "VocabularyFixture.h"

#include "modes/Mode.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/PlainInputField.h"
#include "ui/text/ResizingTextView.h"
#include "ui/vocabulary/ImportCSVSheetContent.h"
#include "ui/vocabulary/VocabularyImporter.h"
#include "ui/vocabulary/VocabularyRow.h"
#include "util/NotificationNames.h"

#include "support/GlyphContrast.h"
#include "support/ReadingOrder.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace velm::test {
namespace {

using VocabularyPage = VocabularyFixture;

// Gives the ids in the order of rows(), leaving out hidden rows, so a test sees what the user
// sees. In a long list rows() covers just the part near the view; use listedCount() for the full
// number.
QStringList visibleIDs(const VocabularyView& view)
{
    QStringList ids;
    for (VocabularyRow* row : view.rows()) {
        if (!row->isHidden())
            ids.append(row->id());
    }
    return ids;
}

// Counts text pieces with a background, not rows: a replacement that matches on both sides adds
// two.
int highlightCount(const VocabularyView& view)
{
    int marks = 0;
    for (VocabularyRow* row : view.rows()) {
        if (row->isHidden())
            continue;
        for (HighlightedText* label : row->labels()) {
            for (const TextPiece& piece : label->pieces())
                marks += piece.backgroundColor.has_value() ? 1 : 0;
        }
    }
    return marks;
}

// Selecting first makes the new text replace the old query. An empty text needs del(), because
// keyClicks() with no characters would send nothing and leave the old query standing.
void type(VocabularyView& view, const QString& text)
{
    view.addField()->setFocus();
    view.addField()->selectAll();
    if (text.isEmpty())
        view.addField()->del();
    else
        QTest::keyClicks(view.addField(), text);
}

// The empty add field's placeholder reads at 4.5:1 as drawn, light and dark.
TEST_F(VocabularyPage, TheAddFieldsPlaceholderReadsAtFourAndAHalfToOne)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF6, 0xF6, 0xF6),
                         dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::Base, dark ? QColor(0x28, 0x28, 0x28) : QColor(Qt::white));
        page().setPalette(palette);
        PlainInputField* field = page().addField();
        field->clear();
        // Without the focus no caret is drawn, so the contrast measured is that of the
        // placeholder.
        field->clearFocus();
        QApplication::processEvents();
        ASSERT_FALSE(field->placeholderText().isEmpty());
        const QImage picture = field->grab().toImage();
        // The inset of 2 on each side keeps the field's edge out of the measurement.
        EXPECT_GE(glyphContrast(picture, picture.rect().adjusted(2, 2, -2, -2)), 4.5);
    }
}

TEST_F(VocabularyPage, FilterAndHighlight)
{
    setLists({"Acme", "Zed"}, {Replacement{"R1", "acme inc", "ACME Inc."}});
    show();
    type(page(), "ac");
    EXPECT_EQ(visibleIDs(page()), (QStringList{"vocab-Acme", "R1"}));
    // One mark in "Acme" and one on each side of "acme inc" / "ACME Inc." make 3.
    EXPECT_EQ(highlightCount(page()), 3);
    type(page(), "q");
    EXPECT_EQ(visibleIDs(page()), (QStringList{"vocab-Acme", "R1", "vocab-Zed"}));
    // The full list is back because nothing matches "q", so there is nothing to mark either.
    EXPECT_EQ(highlightCount(page()), 0);
}

TEST_F(VocabularyPage, ReturnAddsTrimmedWordsAndRefusesSilently)
{
    setLists({"Acme"}, {});
    show();
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // The cases build on each other in one store: "acme" differs from "Acme" by case and is added,
    // so the last case expects it as well. Blank and duplicate entries leave the list alone but
    // still empty the field.
    const QList<Case> cases{
        {"   ", {"Acme"}},
        {"  Acme ", {"Acme"}},
        {"acme", {"Acme", "acme"}},
        {" Zed\t", {"Acme", "acme", "Zed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(page(), c.typed);
        QTest::keyClick(page().addField(), Qt::Key_Return);
        EXPECT_EQ(page().newWord(), "");
        EXPECT_EQ(settings.activeSettings().vocabulary, c.expected);
    }
    EXPECT_EQ(stored().value("vocabulary").toArray().size(), 3);
    // New words stand on top for the visit, alphabetical among themselves.
    EXPECT_EQ(page().sessionOrder().mid(0, 2), (QStringList{"vocab-Zed", "vocab-acme"}));
    // Zed was added after acme, in an update of its own, so it stands above it; the alphabet
    // settles only the order of words that arrive in the same update.
    EXPECT_EQ(visibleIDs(page()).first(), "vocab-Zed");
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(VocabularyPage, CtrlReturnOpensTheFieldThenStoresTheReplacement)
{
    setLists({"Acme"}, {});
    show();
    QTest::keyClick(page().addField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(page().isReplacementFieldShown()); // empty add field: nothing

    type(page(), "btw");
    QTest::keyClick(page().addField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(page().isReplacementFieldShown());
    // Runs the events already queued, so a focus handed over at once would show up in the next
    // check.
    spinFor(0);
    EXPECT_FALSE(page().replacementField()->editor()->hasFocus());
    // The editor gets the focus between 0.11 and 0.12 on the test clock: not after 0.11, but after
    // the further 0.01.
    time.advance(0.11);
    EXPECT_FALSE(page().replacementField()->editor()->hasFocus());
    time.advance(0.01);
    EXPECT_TRUE(page().replacementField()->editor()->hasFocus());

    // Blank replacement text: nothing happens, nothing is emptied.
    QTest::keyClicks(page().replacementField()->editor(), "  ");
    // Two spaces count as no text. Both the open field and "btw" in the add field must survive, or
    // the user would have to start again.
    QTest::keyClick(page().replacementField()->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(page().isReplacementFieldShown());
    EXPECT_EQ(page().newWord(), "btw");

    page().replacementField()->editor()->clear();
    QTest::keyClicks(page().replacementField()->editor(), "by the way");
    QTest::keyClick(page().replacementField()->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(page().isReplacementFieldShown());
    EXPECT_EQ(page().newWord(), "");
    EXPECT_EQ(page().replacementText(), "");
    ASSERT_EQ(settings.activeSettings().replacements.size(), 1);
    const Replacement stored = settings.activeSettings().replacements.first();
    EXPECT_EQ(stored.original, "btw");
    EXPECT_EQ(stored.with, "by the way");
    // The id is made when the replacement is stored, so it is read back from the settings rather
    // than written out here.
    EXPECT_EQ(visibleIDs(page()).first(), stored.id);
    // The focus returns to the add field through the event loop, so it cannot be checked at once.
    EXPECT_TRUE(waitUntil([&] { return page().addField()->hasFocus(); }));
}

// The page hands the focus to its field a moment after it appears; someone
// who has already moved on by keyboard keeps their place.
TEST_F(VocabularyPage, TheFirstFocusLeavesAPlaceTheKeyboardReachedMeanwhile)
{
    page().show();
    page().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page()));
    // The Tab reason marks this as a move made by keyboard, and it happens before the first-focus
    // delay has run out.
    page().importButton()->circle()->setFocus(Qt::TabFocusReason);
    time.advance(VocabularyView::kFirstFocusDelay);
    EXPECT_EQ(QApplication::focusWidget(), page().importButton()->circle());
    EXPECT_FALSE(page().addField()->hasFocus());
}

// Also when the keyboard went on and came back to where the focus was when
// the page appeared (a Tab walk through the window): that place is theirs.
TEST_F(VocabularyPage, TheFirstFocusLeavesAPlaceTheKeyboardCameBackTo)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
    auto* next = new QPushButton(QStringLiteral("Next"), &window);
    layout->addWidget(elsewhere);
    layout->addWidget(next);
    page().setParent(&window);
    // The page belongs to the fixture, but a QWidget deletes its children. The guard is declared
    // after the window, so it runs first and takes the page out before the window goes.
    const auto release = qScopeGuard([this] { page().setParent(nullptr); });
    // An explicitly hidden child stays hidden when its window is shown, so the page appears only
    // at its own show() below, when the focus is already elsewhere.
    page().hide();
    layout->addWidget(&page());
    window.resize(700, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // This is where the focus rests when the page appears; the reason given is not a keyboard one.
    elsewhere->setFocus(Qt::OtherFocusReason);
    page().show();
    next->setFocus(Qt::TabFocusReason);
    // The focus is back on the widget it started from, so comparing the widget then and now would
    // show no change. The page has to notice the moves in between.
    elsewhere->setFocus(Qt::BacktabFocusReason);
    time.advance(VocabularyView::kFirstFocusDelay);
    QApplication::processEvents(); // a focus the page asked for is given in the next turn
    EXPECT_EQ(QApplication::focusWidget(), elsewhere);
    EXPECT_FALSE(page().addField()->isFocused());
}

TEST_F(VocabularyPage, EscapeAndReturnWithTheReplacementFieldOpen)
{
    show();
    type(page(), "btw");
    // submitReplacement() does one of two things: with no replacement text it opens the field, and
    // with text in both fields it stores the pair.
    page().submitReplacement();
    time.advance(VocabularyView::kRevealFocusDelay);
    QTest::keyClicks(page().replacementField()->editor(), "by the way");
    QTest::keyClick(page().replacementField()->editor(), Qt::Key_Escape);
    EXPECT_FALSE(page().isReplacementFieldShown());
    EXPECT_EQ(page().replacementText(), "");
    // Escape drops the replacement text but keeps the word, so the user can still add it by
    // itself.
    EXPECT_EQ(page().newWord(), "btw");

    // The field opens again with no text left over from the cancelled attempt, so what is typed
    // next stands alone.
    page().submitReplacement();
    QTest::keyClicks(page().replacementField()->editor(), "by the way");
    page().submitWord(); // Return in the add field: a word, the other text dropped
    EXPECT_EQ(settings.activeSettings().vocabulary, QStringList{"btw"});
    EXPECT_TRUE(settings.activeSettings().replacements.isEmpty());
    EXPECT_FALSE(page().isReplacementFieldShown());
    EXPECT_EQ(page().replacementText(), "");
}

TEST_F(VocabularyPage, RenameKeepsTheRowsPlace)
{
    setLists({"Acme", "Beta", "Zed"}, {});
    show();
    const QStringList before = page().sessionOrder();
    page().selectItem(SettingsTextItem{QString("Beta")});
    time.advance(VocabularyView::kRevealFocusDelay);
    // The rows stand as Acme, Beta, Zed, so index 1 is Beta, and it must still be index 1 after
    // the rename.
    VocabularyRow* row = page().rows().at(1);
    ASSERT_TRUE(row->isEditing());
    row->editor()->setText("  Yak ");
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(settings.activeSettings().vocabulary, (QStringList{"Acme", "Yak", "Zed"}));
    // A word's id is built from the word, so the rename turns "vocab-Beta" into "vocab-Yak". The
    // session order has to swap the id in place, or the row would count as new and jump to the
    // top.
    EXPECT_EQ(page().sessionOrder(), (QStringList{"vocab-Acme", "vocab-Yak", "vocab-Zed"}));
    EXPECT_EQ(page().rows().at(1)->id(), "vocab-Yak");
    EXPECT_NE(before, page().sessionOrder());

    // To an existing word, to blanks, or cancelled: the edit ends, nothing changes.
    for (const QString& text : {QString("Zed"), QString("  ")}) {
        // "Zed" would make a duplicate and two spaces trim to nothing, so both end the edit with
        // Yak unchanged.
        page().selectItem(SettingsTextItem{QString("Yak")});
        page().rows().at(1)->editor()->setText(text);
        QTest::keyClick(page().rows().at(1)->editor(), Qt::Key_Return);
        EXPECT_FALSE(page().editingWord());
        EXPECT_EQ(settings.activeSettings().vocabulary, (QStringList{"Acme", "Yak", "Zed"}));
    }
    // Moving the edit to another word drops the first one's text.
    page().selectItem(SettingsTextItem{QString("Yak")});
    page().rows().at(1)->editor()->setText("Lost");
    // One word is edited at a time: selecting Zed ends Yak's edit without storing "Lost".
    page().selectItem(SettingsTextItem{QString("Zed")});
    EXPECT_EQ(page().editingWord(), "Zed");
    EXPECT_EQ(settings.activeSettings().vocabulary, (QStringList{"Acme", "Yak", "Zed"}));
}

TEST_F(VocabularyPage, ToastsDismissedOnceAWordAndAReplacementExist)
{
    show();
    EXPECT_TRUE(toastStore.dismissed().isEmpty());
    type(page(), "Acme");
    page().submitWord();
    EXPECT_EQ(toastStore.dismissed(), QSet<QString>{"vocabulary.firstItem"});
    // This goes straight to the settings and past the page's fields, so the page has to react to
    // the change in the store and not just to its own submits.
    settings.upsertReplacement(Replacement::make("btw", "by the way"));
    EXPECT_EQ(toastStore.dismissed(), (QSet<QString>{"vocabulary.firstItem", "vocabulary.firstReplacement"}));
    settings.removeVocabularyTerm("Acme"); // dismissal only ever adds
    EXPECT_EQ(toastStore.dismissed().size(), 2);
}

TEST_F(VocabularyPage, TabReselectClosesBothSheetsAndKeepsTheText)
{
    setLists({}, {Replacement{"R1", "btw", "by the way"}});
    show();
    type(page(), "typed");
    page().toggleImportSheet();
    EXPECT_TRUE(page().isImportSheetShown());
    // The notice carries the name of the tab, which tells the page that it is the one selected
    // again.
    notifications.post(QString(notifications::settingsTabReselected), QString("vocabulary"));
    EXPECT_FALSE(page().isImportSheetShown());

    // A replacement opens in a sheet, whereas selecting a word edits it inside its row.
    page().selectItem(SettingsTextItem{settings.activeSettings().replacements.first()});
    EXPECT_TRUE(page().isReplacementSheetShown());
    EXPECT_EQ(page().activeReplacement().id, "R1");
    notifications.post(QString(notifications::settingsTabReselected), QString("vocabulary"));
    EXPECT_FALSE(page().isReplacementSheetShown());
    // Closing the sheets must not touch what was typed in the add field.
    EXPECT_EQ(page().newWord(), "typed");
}

TEST_F(VocabularyPage, LongListsBuildOnlyTheRowsInView)
{
    QStringList words;
    // Padding to four digits makes alphabetical order equal numeric order, so the first and last
    // ids are known.
    for (int i = 0; i < 3000; ++i)
        words.append(QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0')));
    setLists(words, {});
    show();
    // listedCount() covers the filtered list with or without widgets, while rows() holds the
    // widgets built. With 3000 words fewer than 60 rows may exist.
    EXPECT_EQ(page().listedCount(), 3000);
    EXPECT_LT(page().rows().size(), 60);
    EXPECT_EQ(page().rows().first()->id(), "vocab-word0000");

    // A word being edited keeps its row while the list scrolls away from it.
    page().selectItem(SettingsTextItem{QString("word0001")});
    QScrollBar* bar = page().scrollView()->verticalScrollBar();
    // Scrolling to the end puts word0001 far outside the view, where a row would normally be given
    // up.
    bar->setValue(bar->maximum());
    spinFor(50);
    // The kept edit row is one; there must be at least one more from the end of the list.
    ASSERT_GT(page().rows().size(), 1);
    EXPECT_EQ(page().rows().last()->id(), "vocab-word2999");
    EXPECT_EQ(page().rows().first()->id(), "vocab-word0001");
    EXPECT_TRUE(page().rows().first()->isEditing());
    EXPECT_LT(page().rows().size(), 60);

    // The filter narrows the list, and rows come back for the new view.
    type(page(), "word29");
    spinFor(50);
    // "word29" fits word2900 to word2999, which is 100 words.
    EXPECT_EQ(page().listedCount(), 100);
    ASSERT_FALSE(page().rows().isEmpty());
    EXPECT_EQ(page().rows().last()->id(), "vocab-word2999");
    EXPECT_TRUE(page().rows().first()->id().startsWith("vocab-word29"));
    type(page(), "");
    bar->setValue(0);
    spinFor(50);
    ASSERT_FALSE(page().rows().isEmpty());
    EXPECT_EQ(page().rows().first()->id(), "vocab-word0000");
}

// Rows that leave the view are used again for other items, words and
// replacements alike: each must show, name and act on its new item.
TEST_F(VocabularyPage, RowsUsedAgainShowAndActOnTheirNewItem)
{
    QStringList words;
    QList<Replacement> rules;
    for (int i = 0; i < 200; ++i) {
        // Words, originals and replacement texts start with different stems, so one query lists
        // rows of a single kind and the next can force a change of kind.
        words.append(QStringLiteral("word%1").arg(i, 3, 10, QLatin1Char('0')));
        rules.append(Replacement{QStringLiteral("R%1").arg(i), QStringLiteral("phrase %1").arg(i),
                                 QStringLiteral("Text %1").arg(i)});
    }
    setLists(words, rules);
    show();
    // QPointer turns null when its row is deleted, so a new row that happens to get an old address
    // is not mistaken for a reused one.
    const auto rowsNow = [this] {
        QList<QPointer<VocabularyRow>> rows;
        for (VocabularyRow* row : page().rows())
            rows.append(row);
        return rows;
    };
    // Compares what a row draws and what it tells assistive tools with its own item. A reused row
    // that kept a label, a width or a name from its former item fails here.
    const auto expectRowsShowTheirItems = [this] {
        ASSERT_FALSE(page().rows().isEmpty());
        for (VocabularyRow* row : page().rows()) {
            SCOPED_TRACE(row->id().toStdString());
            const QList<HighlightedText*> labels = row->labels();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
            ASSERT_NE(accessible, nullptr);
            if (const auto* word = std::get_if<QString>(&row->item().value)) {
                ASSERT_EQ(labels.size(), 1);
                EXPECT_EQ(labels.at(0)->text(), *word);
                // The word's label spans the row, not a replacement's first side.
                EXPECT_GT(labels.at(0)->width(), 140);
                EXPECT_EQ(accessible->text(QAccessible::Name), *word);
            } else {
                const auto& rule = std::get<Replacement>(row->item().value);
                ASSERT_EQ(labels.size(), 2);
                EXPECT_EQ(labels.at(0)->text(), rule.original);
                // The original's side has a fixed width of 140. A word's label must be wider, so
                // this width has to be undone when a replacement row turns into a word row.
                EXPECT_EQ(labels.at(0)->width(), 140);
                EXPECT_EQ(labels.at(1)->text(), rule.with);
                EXPECT_TRUE(labels.at(1)->isVisibleTo(row));
                EXPECT_EQ(accessible->text(QAccessible::Name), rule.original + " becomes " + rule.with);
            }
        }
    };

    type(page(), "phrase");
    spinFor(0);
    expectRowsShowTheirItems();
    const QList<QPointer<VocabularyRow>> ruleRows = rowsNow();
    type(page(), "word1");
    spinFor(0);
    expectRowsShowTheirItems();
    // The replacement rows came back as word rows.
    qsizetype reused = 0;
    // The current rows are live pointers, so entries that have become null cannot add to the
    // count.
    for (VocabularyRow* row : page().rows())
        reused += std::count(ruleRows.cbegin(), ruleRows.cend(), QPointer<VocabularyRow>(row));
    EXPECT_GT(reused, 0);
    type(page(), "Text 1");
    spinFor(0);
    expectRowsShowTheirItems();
    type(page(), "word0");
    spinFor(0);
    expectRowsShowTheirItems();

    // Pressing a row used again edits its own word; its delete button removes its own.
    VocabularyRow* second = page().rows().at(1);
    const QString word = std::get<QString>(second->item().value);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(second->isEditing());
    EXPECT_EQ(second->editor()->text(), word);
    // Ends the edit before the next query is typed, since a row being edited is kept even when it
    // leaves the view.
    QTest::keyClick(second->editor(), Qt::Key_Escape);
    type(page(), "Text 1");
    spinFor(0);
    VocabularyRow* rule = page().rows().at(2);
    const QString ruleID = std::get<Replacement>(rule->item().value).id;
    // The id is copied before the click, because the deletion may give the row to another item.
    rule->deleteButton()->click();
    QStringList left;
    for (const Replacement& kept : settings.activeSettings().replacements)
        left.append(kept.id);
    // 200 replacements less one: a button still tied to the row's former item would remove a
    // different id, and the next check would catch it.
    EXPECT_EQ(left.size(), 199);
    EXPECT_FALSE(left.contains(ruleID));
    EXPECT_EQ(settings.activeSettings().vocabulary, words);
}

TEST_F(VocabularyPage, ALargeListIsWorkedOutAwayAndSwappedInWithTheQueryTypedMeanwhile)
{
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words.append(QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0')));
    setLists(words, {});
    show();
    type(page(), "word1");
    // "word1" fits word1000 to word1999, so 1000 rows are listed.
    EXPECT_EQ(page().listedCount(), 1000);

    // A change to a list this long is built off the main thread; what is
    // typed before it arrives still filters the new list.
    QStringList more = words;
    for (int i = 0; i < 20; ++i)
        more.append(QStringLiteral("word12new%1").arg(i, 2, 10, QLatin1Char('0')));
    settings.saveSettings(more, {}, {}, {});
    // Typed straight after the save, before the event loop has had a turn to deliver the new list.
    type(page(), "word12");
    // "word12" fits the 100 words word1200 to word1299 and the 20 new ones. A list filtered with
    // the query from before the save would not stop at 120.
    ASSERT_TRUE(waitUntil([&] { return page().listedCount() == 120; })) << "listed " << page().listedCount();
    // Rows added during the visit stand on top.
    ASSERT_FALSE(page().rows().isEmpty());
    EXPECT_EQ(page().rows().first()->id(), "vocab-word12new00");

    // Typing on narrows; a query matching nothing lists every row again,
    // and so does one typed on from it.
    type(page(), "word12n");
    // Just the 20 added words go on with an "n".
    EXPECT_EQ(page().listedCount(), 20);
    type(page(), "word12nx");
    EXPECT_EQ(page().listedCount(), 3020);
    // Sent without selecting first, so the query grows to "word12nxy". Narrowing from the previous
    // result would start from the full fallback list, and the outcome must still be all 3020.
    QTest::keyClicks(page().addField(), "y");
    EXPECT_EQ(page().listedCount(), 3020);
    type(page(), "WORD12NEW1");
    // Matches word12new10 to word12new19 whatever the case, which makes 10.
    EXPECT_EQ(page().listedCount(), 10);
}

TEST_F(VocabularyPage, MatchGroundCoversTheWholeMatch)
{
    setLists({"Kubernetes"}, {});
    show();
    type(page(), "bern");
    spinFor(50);
    ASSERT_EQ(page().rows().size(), 1);
    HighlightedText* label = page().rows().first()->labels().first();
    const QList<QRectF> grounds = label->backgroundRects();
    // One match gives one rectangle, not one for each letter.
    ASSERT_EQ(grounds.size(), 1);
    QFont font = label->font();
    // The expected height is worked out from the label's font at 13 points.
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    EXPECT_GE(grounds.first().height(), metrics.ascent());
    // Four letters side by side are wider than tall, so a ground that covers a single letter would
    // fail.
    EXPECT_GT(grounds.first().width(), grounds.first().height());
    EXPECT_GE(grounds.first().top(), 0);
    EXPECT_LE(grounds.first().bottom(), label->height());
}

TEST_F(VocabularyPage, ReplacementRowShowsLineBreaksAsSymbols)
{
    setLists({}, {Replacement{"R1", "sig", "Best,\nMe"}});
    show();
    ASSERT_EQ(page().rows().size(), 1);
    EXPECT_EQ(page().rows().first()->labels().at(1)->text(), QString::fromUtf8("Best,\u21B5 Me"));
    type(page(), "Best,");
    // The match is made on the text as shown, with the line break already a symbol, and "sig" on
    // the other side has no match.
    EXPECT_EQ(highlightCount(page()), 1);
}

TEST_F(VocabularyPage, ImportsThroughTheOpenPanel)
{
    show();
    // The "OpenAI" line has no replacement and becomes a word; the second line becomes a
    // replacement. Together they are the 2 items in the notice.
    const QString file = temp.write("list.csv", "word,replacement\nOpenAI,\nvelmo randine,Velmorandine");
    page().toggleImportSheet();
    panels.nextChoice = std::nullopt; // cancelled: the sheet stays
    page().presentImportOpenPanel();
    // Far more time than the sheet needs to close after a choice, so a cancelled panel that closed
    // it would be noticed.
    time.advance(1);
    EXPECT_TRUE(page().isImportSheetShown());

    panels.nextChoice = file;
    page().presentImportOpenPanel();
    // The sheet is still there at 0.11 and gone at 0.12. Only after that does the test wait for
    // the import, which ends on its own time.
    time.advance(0.11);
    EXPECT_TRUE(page().isImportSheetShown());
    time.advance(0.01);
    EXPECT_FALSE(page().isImportSheetShown());
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices.last(), (ImportNotice{"Import complete", "Imported 2 items", ImportNoticeStyle::success}));
    ASSERT_TRUE(warnings.config().has_value() || waitUntil([&] { return warnings.config().has_value(); }));
    EXPECT_EQ(warnings.config()->title, "Import complete");
    // Just "OpenAI" goes into the stored word list; the other item is kept with the replacements.
    EXPECT_EQ(stored().value("vocabulary").toArray().size(), 1);

    // The same file again: nothing new, both counted as duplicates.
    page().handleDroppedCSVFile(QUrl::fromLocalFile(file));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices.last(),
              (ImportNotice{"Nothing imported", "Imported 0 items\nSkipped 2 duplicates", ImportNoticeStyle::info}));
}

TEST_F(VocabularyPage, AnImportThatCannotBeSavedIsToldAndAddsNothing)
{
    setLists({"Zeta"}, {});
    show();
    const QString file = temp.write("list.csv", "word\nAcme\nBeta\n");
    // Set after the lists are in place, so Zeta is stored and the import's own save is the one
    // that fails.
    files.failWrites = true;
    page().handleDroppedCSVFile(QUrl::fromLocalFile(file));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices.last().title, "Import failed");
    EXPECT_EQ(notices.last().style, ImportNoticeStyle::warning);
    EXPECT_TRUE(notices.last().message.contains("not added")) << notices.last().message.toStdString();
    // The settings in memory must match the file: words that could not be written may not appear
    // as if they had been kept.
    EXPECT_EQ(settings.activeSettings().vocabulary, QStringList{"Zeta"});
    EXPECT_TRUE(waitUntil([&] { return page().listedCount() == 1; }));
    EXPECT_EQ(stored().value("vocabulary").toArray().size(), 1);
    // A failed import has to be counted off as well, or the importer would go on looking busy.
    EXPECT_EQ(page().importer().pending(), 0);
}

TEST_F(VocabularyPage, DropsOnTheSheetAndOnTheButton)
{
    show();
    const QString upper = temp.write("LIST.CSV", "word\nAcme\n");
    const QString text = temp.write("notes.txt", "word\nAcme\n");
    const QString fifo = temp.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    page().toggleImportSheet();
    time.advance(1);
    ImportCSVSheetContent* sheet = page().importSheetContent();
    ASSERT_NE(sheet, nullptr);
    // Sends a drag and its drop straight to the sheet. The target mark must be on between the two
    // and off afterwards, and the clock is then moved on by the delay after which the sheet acts
    // on the drop.
    const auto dropOnSheet = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sheet, &enter);
        EXPECT_TRUE(sheet->isDropTargeted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sheet, &drop);
        EXPECT_FALSE(sheet->isDropTargeted());
        time.advance(VocabularyView::kSheetDropDelay);
    };
    // Only the first URL counts.
    dropOnSheet({QUrl::fromLocalFile(temp.path()), QUrl::fromLocalFile(upper)});
    EXPECT_FALSE(page().isImportSheetShown());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.last(), ImportNotice::folderNotSupported());

    const QList<std::pair<QUrl, ImportNotice>> rejected{
        {QUrl::fromLocalFile(text), ImportNotice::wrongFileType("txt")},
        {QUrl::fromLocalFile(fifo), ImportNotice::fileNotFound()},
        {QUrl("https://example.com/list.csv"), ImportNotice::fileNotFound()},
    };
    for (const auto& [url, notice] : rejected) {
        page().toggleImportSheet();
        time.advance(1);
        // The sheet was closed and opened again, so its content is asked for anew instead of using
        // the earlier pointer.
        sheet = page().importSheetContent();
        dropOnSheet({url});
        EXPECT_EQ(notices.last(), notice);
    }
    EXPECT_TRUE(settings.activeSettings().vocabulary.isEmpty());

    // The button: a non-CSV drop does nothing; CSV in capitals imports.
    const int before = notices.size();
    // The result tells whether the drop held a URL, not whether an import began: the text file
    // gives true and an empty list gives false.
    EXPECT_TRUE(page().handleImportButtonDrop({QUrl::fromLocalFile(text)}));
    EXPECT_FALSE(page().handleImportButtonDrop({}));
    // Gives an import started by mistake time to report before the notices are counted.
    spinFor(50);
    EXPECT_EQ(notices.size(), before);
    EXPECT_TRUE(page().handleImportButtonDrop({QUrl::fromLocalFile(upper)}));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == before + 1; }));
    EXPECT_EQ(notices.last().title, "Import complete");
    EXPECT_EQ(settings.activeSettings().vocabulary, QStringList{"Acme"});
    // A FIFO named .csv on the button is never opened: unreadable.
    EXPECT_TRUE(page().handleImportButtonDrop({QUrl::fromLocalFile(fifo)}));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == before + 2; }));
    // On the button the FIFO passes the check of its name and is refused by the importer as
    // unreadable. On the sheet above the same file was turned away earlier, as not found.
    EXPECT_EQ(notices.last(), ImportNotice::forError(VocabularyCSVImportError::unreadable));
}

TEST_F(VocabularyPage, ExampleSavedAtomicallyAndRevealed)
{
    show();
    panels.nextChoice = temp.filePath("example.csv");
    page().presentExampleSavePanel();
    EXPECT_EQ(panels.proposedNames, QStringList{"velmorandine-vocabulary-example.csv"});
    EXPECT_EQ(panels.revealed, QStringList{temp.filePath("example.csv")});
    QFile saved(temp.filePath("example.csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The example is the same text that the open-panel test imports, so what the page offers as a
    // sample can be read back in.
    EXPECT_EQ(saved.readAll(), "word,replacement\nOpenAI,\nvelmo randine,Velmorandine");
    EXPECT_TRUE(notices.isEmpty());

    // The folder does not exist, so the save fails and has to end in a warning.
    panels.nextChoice = temp.filePath("no-such-folder/example.csv");
    page().presentExampleSavePanel();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.last().title, "Could not save example");
    EXPECT_EQ(notices.last().style, ImportNoticeStyle::warning);
}

TEST_F(VocabularyPage, ATenMegabyteImportIsRefusedAndARelaunchKeepsEverySetting)
{
    // Fills each list in the settings, with the words out of alphabetical order, so a value or an
    // order that gets lost makes the comparisons below fail.
    const Settings before{
        {"Zeta", "Okapi"}, {Replacement{"R1", "velmo randine", "Velmorandine"}}, {"dictation", "email"}, {"kv-4"}};
    settings.saveSettings(before);
    show();
    // Just under the importer's file limit: 1.16 million short words, which
    // settings.json would hold in about 18 MB.
    QByteArray csv("word\n");
    csv.reserve(VocabularyCSV::kMaxFileBytes);
    // A line is "w", seven digits and a line break, 9 bytes in all. Checking for 9 more bytes
    // before adding one keeps the file within the limit and its last line whole.
    for (int i = 0; csv.size() + 9 <= VocabularyCSV::kMaxFileBytes; ++i)
        csv += "w" + QByteArray::number(i).rightJustified(7, '0') + '\n';
    const QString file = temp.write("huge.csv", csv);
    page().handleDroppedCSVFile(QUrl::fromLocalFile(file));
    // Reading over a million words takes long, hence a much higher limit than in the other waits.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }, 120000));
    EXPECT_EQ(notices.last().title, "Import failed");
    EXPECT_EQ(notices.last().style, ImportNoticeStyle::warning);
    // The file itself is within the import limit, so the refusal has to name the other one: what
    // the settings may hold.
    EXPECT_TRUE(notices.last().message.contains("8.0 MB")) << notices.last().message.toStdString();
    EXPECT_TRUE(notices.last().message.contains("Nothing was imported")) << notices.last().message.toStdString();
    // The whole import is refused, not cut down to the part that would fit.
    EXPECT_EQ(settings.activeSettings(), before);
    EXPECT_EQ(page().importer().pending(), 0);

    // A relaunch: a new store on the same folder reads every setting back.
    SettingsManager relaunched({notifications, folders});
    EXPECT_EQ(relaunched.activeSettings(), before);
    // Looks beside the settings file for any entry with ".unreadable" in its name; the new store
    // must have left none.
    const QStringList kept = QDir(QFileInfo(settings.settingsFilePath()).path()).entryList({"*.unreadable*"});
    EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
}

TEST_F(VocabularyPage, TheImportSheetTellsTheLimitsBeforeAnImport)
{
    show();
    page().toggleImportSheet();
    ASSERT_NE(page().importSheetContent(), nullptr);
    QStringList texts;
    for (const QLabel* label : page().importSheetContent()->findChildren<QLabel*>())
        texts.append(label->text());
    const QString limits = VocabularyCSV::limitsText();
    // The label must carry the very text limitsText() returns, so the sheet cannot drift from it.
    // The two checks that follow pin the numbers inside that text.
    EXPECT_TRUE(texts.contains(limits)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(limits.contains("200 characters")) << limits.toStdString();
    EXPECT_TRUE(limits.contains("8.0 MB")) << limits.toStdString();
}

TEST_F(VocabularyPage, AnEditThatCannotBeSavedIsTold)
{
    show();
    files.failWrites = true;
    type(page(), "Acme");
    page().submitWord();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.last().title, "Change not saved");
    EXPECT_EQ(notices.last().style, ImportNoticeStyle::warning);
    EXPECT_FALSE(notices.last().message.isEmpty());
    // The word is not kept in memory either, so the page does not list something the file lacks.
    EXPECT_TRUE(settings.activeSettings().vocabulary.isEmpty());
}

TEST_F(VocabularyPage, EntryFieldsStopAtTheLengthLimits)
{
    show();
    page().addField()->setFocus();
    // Inserted in one go, as a paste would be, so the limit has to hold for whole blocks of text
    // and not just for single keys.
    page().addField()->insert(QString(300, u'w'));
    EXPECT_EQ(page().newWord().size(), Settings::kMaxWordLength);

    page().submitReplacement();
    ASSERT_TRUE(page().isReplacementFieldShown());
    page().replacementField()->editor()->insertPlainText(QString(1500, u'r'));
    EXPECT_EQ(page().replacementText().size(), Settings::kMaxReplacementLength);
    // A pasted text never ends half way through a surrogate pair.
    page().replacementField()->editor()->clear();
    // The emoji takes two UTF-16 units, which makes 1001. Cutting at 1000 would keep half of it,
    // so the whole character goes and 999 remain.
    page().replacementField()->editor()->insertPlainText(QString(999, u'r') + QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(page().replacementText(), QString(999, u'r'));
}

TEST_F(VocabularyPage, LongStoredEntriesAreElidedInTheList)
{
    // Entries stored before there was a limit.
    const QString word = QString(5000, u'w');
    // The lists go in through the settings, past the entry fields and their limits.
    setLists({word}, {Replacement{"R1", QString(5000, u'o'), QString(5000, u'x')}});
    show();
    ASSERT_EQ(page().rows().size(), 2);
    for (VocabularyRow* row : page().rows()) {
        for (HighlightedText* label : row->labels()) {
            // The label's own text is shortened, not just its drawing, so a row never has to lay
            // out 5000 characters.
            EXPECT_LT(label->text().size(), 400);
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().size();
            // Text that wrapped at the label's width would be taller than 28.
            EXPECT_LE(label->heightForWidth(label->width()), 28) << "one line only";
        }
    }
}

// The hints share the field's line while the whole placeholder fits beside
// them, and take a line of their own below it in a narrower window; either
// way nothing is cut off.
TEST_F(VocabularyPage, TheHintsWrapBelowTheFieldRatherThanCutItsPlaceholder)
{
    struct Case {
        int width;
        bool hintsBelow;
    };
    // The narrow width comes twice, so the hints must also go back below the field after they have
    // shared its line.
    for (const Case c : {Case{565, true}, Case{900, false}, Case{565, true}}) {
        SCOPED_TRACE(c.width);
        page().resize(c.width, 600);
        show();
        page().addField()->setFocus();
        QWidget* bar = page().inputBar();
        // Visibility and height settle over some turns of the event loop. A bar taller than 36 has
        // a second line.
        ASSERT_TRUE(waitUntil([&] {
            return page().addWordHint()->isVisible() && page().replaceHint()->isVisible() &&
                   (bar->height() > 36) == c.hintsBelow;
        })) << "bar " << bar->width() << " x " << bar->height();
        QLineEdit* field = page().addField();
        const int fieldRight = field->mapTo(bar, QPoint(field->width(), 0)).x();
        // Measured in the field's own font, so a larger font asks for a wider field.
        EXPECT_GE(field->width(), QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()));
        for (QWidget* hint : {page().addWordHint(), page().replaceHint()}) {
            // The hint may be nested deeper than the bar, so its place is mapped into the bar's
            // coordinates before the two are compared.
            const QRect inBar(hint->mapTo(bar, QPoint(0, 0)), hint->size());
            EXPECT_TRUE(bar->rect().contains(inBar)) << inBar.x() << "," << inBar.y();
            EXPECT_GE(hint->height(), hint->sizeHint().height());
            EXPECT_GE(hint->width(), hint->sizeHint().width());
            EXPECT_EQ(inBar.top() >= 36, c.hintsBelow);
            if (!c.hintsBelow) {
                // On a shared line the hints start where the field ends, so they do not cover it.
                EXPECT_GE(inBar.left(), fieldRight);
            }
        }
        page().hide();
    }
}

// On a high-density screen the painter is scaled: an enabled hint is still
// drawn where it lies, not at a doubled offset, in ink that stands out in
// either appearance.
TEST_F(VocabularyPage, EnabledHintsAreDrawnInPlaceOnAScaledPainter)
{
    page().resize(900, 600);
    show();
    // Text in the add field is what enables the hint.
    type(page(), QStringLiteral("btw"));
    QWidget* hint = page().addWordHint();
    ASSERT_TRUE(waitUntil([&] { return hint->isVisible() && hint->isEnabled(); }));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette = page().palette();
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(245, 245, 245));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        page().setPalette(palette);
        // Twice the page's size with a pixel ratio of 2 gives the painter the scale of a
        // high-density screen, whatever screen the test runs on.
        QImage image(page().size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(palette.color(QPalette::Window));
        page().render(&image);
        image.setDevicePixelRatio(1);
        auto* label = hint->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        // Positions on the page are logical, so they are doubled to find the label's pixels in the
        // image.
        const QRect at(label->mapTo(&page(), QPoint(0, 0)) * 2, label->size() * 2);
        // One pixel in from the corner lies outside the letters, so it gives the background to
        // compare with.
        const QColor ground = image.pixelColor(at.topLeft() + QPoint(1, 1));
        int ink = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                ink += std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60 ? 1 : 0;
        // A hint drawn at a doubled offset would leave this rectangle empty and the count near 0.
        EXPECT_GT(ink, 40) << "no text where the hint lies";
    }
}

TEST_F(VocabularyPage, TabFollowsTheReadingOrder)
{
    setLists({QStringLiteral("Kubernetes"), QStringLiteral("Velmorandine")}, {});
    show();
    // The chain is read from the widgets first, and the walk below then checks that real key
    // presses follow it.
    const QList<QWidget*> chain = tabChain(&page());
    EXPECT_GE(chain.size(), 3);
    const QStringList breaks = readingOrderBreaks(chain);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(u'\n').toStdString();

    // The keys themselves walk that chain, forwards and back.
    chain.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == chain.first(); }));
    // A stop holds the focus itself or hands it to a part of it (the list to a word).
    auto holds = [](QWidget* stop) {
        QWidget* focus = QApplication::focusWidget();
        return focus == stop || (focus && stop->isAncestorOf(focus));
    };
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(holds(chain[i])) << describeWidget(chain[i]).toStdString();
    }
    // The forward walk ended on the last stop, so the way back begins with the one before it. The
    // index is signed, so it can drop below 0 and end the loop.
    for (qsizetype i = chain.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(holds(chain[i])) << describeWidget(chain[i]).toStdString();
    }
}

// The words are reached by keys alone: Tab from the add field lands on the
// list's first word with a ring, the arrows move between words, Tab leaves
// the list and Shift+Tab comes back to the word left; Return edits the word
// and Delete deletes it, the next word taking the keyboard.
TEST_F(VocabularyPage, TheWordsAreReachedEditedAndDeletedByKeys)
{
    setLists({"Acme", "Beta", "Zed"}, {});
    show();
    // Gives null when something other than a row has the focus, or nothing has, so a test can ask
    // for it at any time.
    auto focusedRow = [] { return qobject_cast<VocabularyRow*>(QApplication::focusWidget()); };
    auto ringShown = [](VocabularyRow* row) {
        const KitFocusRing* ring = row ? KitFocusRing::of(row) : nullptr;
        return ring && ring->isShown();
    };
    // Starts from the add field and stops at the first row reached. After ten presses it gives up
    // and returns null, so a list that Tab cannot reach fails the test and does not hang it.
    auto tabIntoTheList = [&] {
        page().addField()->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 10 && !focusedRow(); ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return focusedRow();
    };
    VocabularyRow* first = tabIntoTheList();
    ASSERT_NE(first, nullptr) << "Tab never reached a word";
    EXPECT_EQ(first->id(), "vocab-Acme");
    EXPECT_TRUE(waitUntil([&] { return ringShown(first); })) << "the focused word shows no ring";
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->state().focused);
    EXPECT_EQ(face->text(QAccessible::Name), "Acme");

    struct Move {
        Qt::Key key;
        const char* to;
    };
    // Down on the last word and Up on the first stay where they are; the moves do not wrap round.
    // The sequence ends on Beta, which the steps below rely on.
    for (const Move& move : {Move{Qt::Key_Down, "vocab-Beta"}, Move{Qt::Key_Down, "vocab-Zed"},
                             Move{Qt::Key_Down, "vocab-Zed"}, Move{Qt::Key_Home, "vocab-Acme"},
                             Move{Qt::Key_Up, "vocab-Acme"}, Move{Qt::Key_End, "vocab-Zed"},
                             Move{Qt::Key_Up, "vocab-Beta"}}) {
        QTest::keyClick(QApplication::focusWidget(), move.key);
        ASSERT_NE(focusedRow(), nullptr) << move.key;
        EXPECT_EQ(focusedRow()->id(), move.to) << move.key;
        EXPECT_TRUE(ringShown(focusedRow())) << move.key;
    }

    // One stop for the whole list, either way.
    VocabularyRow* beta = focusedRow();
    QTest::keyClick(beta, Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(qobject_cast<VocabularyRow*>(after), nullptr) << "Tab went on to another word";
    // The focus has to leave the container that holds the rows, not just move to another widget
    // inside it.
    EXPECT_FALSE(beta->parentWidget()->isAncestorOf(after));
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedRow(), beta) << "Shift+Tab did not come back to the word left";
    QTest::keyClick(beta, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedRow(), nullptr) << "Shift+Tab stayed in the list";
    EXPECT_FALSE(beta->parentWidget()->isAncestorOf(QApplication::focusWidget()));

    // Return edits, as a click does; Escape ends the edit.
    beta = tabIntoTheList();
    ASSERT_NE(beta, nullptr);
    ASSERT_EQ(beta->id(), "vocab-Beta");
    QTest::keyClick(beta, Qt::Key_Return);
    // The editor takes the keyboard only after this delay.
    time.advance(VocabularyView::kRevealFocusDelay);
    EXPECT_EQ(page().editingWord(), "Beta");
    ASSERT_TRUE(beta->isEditing());
    EXPECT_TRUE(waitUntil([&] { return beta->editor()->hasFocus(); }));
    QTest::keyClick(beta->editor(), Qt::Key_Escape);
    EXPECT_FALSE(page().editingWord());

    // Delete deletes, as the row's delete button does; the next word takes the keyboard.
    beta = tabIntoTheList();
    ASSERT_NE(beta, nullptr);
    ASSERT_EQ(beta->id(), "vocab-Beta");
    QTest::keyClick(beta, Qt::Key_Delete);
    EXPECT_TRUE(waitUntil([&] { return settings.activeSettings().vocabulary == QStringList({"Acme", "Zed"}); }));
    // Beta's place is taken by Zed, the word that came after it.
    EXPECT_TRUE(waitUntil([&] { return focusedRow() && focusedRow()->id() == "vocab-Zed"; }));
    EXPECT_TRUE(ringShown(focusedRow()));
    // Backspace deletes just as Delete does. Zed was the last word, so there is no next one and
    // the keyboard goes to the word before it.
    QTest::keyClick(focusedRow(), Qt::Key_Backspace);
    EXPECT_TRUE(waitUntil([&] { return settings.activeSettings().vocabulary == QStringList({"Acme"}); }));
    EXPECT_TRUE(waitUntil([&] { return focusedRow() && focusedRow()->id() == "vocab-Acme"; }));
}

} // namespace
} // namespace velm::test
