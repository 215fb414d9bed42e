/*
 * Drives the agent chat window through an in-memory source, a scheduler stepped by hand and, in
 * many tests, a fake HTML view, then checks what is shown, read out and sent back. Data goes in
 * through the source's public fields: the view takes them up when it is built and again on the
 * changed signal, so a write made while a view exists needs announce() or a setter that emits.
 * Clicks and keys come back as strings in source.intents, in order. The source outlives the views
 * of a looping test, so such tests drop the view and set the fields anew for each case.
 */
#include "ui/agent/ChatSurfaceWindowView.h"
#include "FakeChatSurfaceSource.h"
#include "FakeHtmlView.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"
#include "support/LogCapture.h"
#include "ui/agent/ChatSurfaceHeaderPill.h"
#include "ui/agent/OptionButtonsRow.h"
#include "ui/content/HTMLConverter.h"
#include "ui/content/RichTextView.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ManualScheduler.h"

#include <QAccessible>
#include <QApplication>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::FakeChatSurfaceSource;
using test::FakeHtmlView;

// Set the source's fields first, then call build(), then show(). The HTML view exists only after
// show(), so html->report() has to come later still.
class ChatSurfaceWindowViewTest : public ::testing::Test {
protected:
    // Makes the view without showing it. A second call constructs the new view before the old one
    // is destroyed, and both would then listen to the same source; looping tests call view.reset()
    // first.
    void build()
    {
        view = std::make_unique<ChatSurfaceWindowView>(source, scheduler,
                                                       [this](const HtmlViewOptions& options, QWidget* parent) {
                                                           // The factory keeps a copy of the options and counts
                                                           // its calls, so a test can check both what was asked
                                                           // for and that it was asked for once.
                                                           madeOptions = options;
                                                           html = new FakeHtmlView(parent);
                                                           ++madeViews;
                                                           return html;
                                                       });
        view->setAnimated(false);
        // A fixed size makes the geometry checks repeatable; the card's bottom edge, for one, is
        // compared with view->height() - 1.
        view->resize(560, 680);
    }

    void show()
    {
        // Showing posts events such as layout requests. They are run here so that the checks after
        // show() read a laid-out window.
        view->show();
        QCoreApplication::processEvents();
    }

    FakeChatSurfaceSource source;
    test::ManualScheduler scheduler;
    // Declared after source and scheduler and therefore destroyed before them, since members go in
    // reverse order. The view works with both and must not outlive them.
    std::unique_ptr<ChatSurfaceWindowView> view;
    // Null until the view calls the factory.
    FakeHtmlView* html = nullptr;
    HtmlViewOptions madeOptions;
    int madeViews = 0;
};

/// Every text an assistive technology finds under `root`, by name and text.
QStringList accessibleTexts(QAccessibleInterface* root)
{
    // Depth first, a node before its children, so the list follows the order of the accessibility
    // tree.
    QStringList texts;
    // The recursion relies on this as well: child() may give null, which then adds nothing.
    if (!root)
        return texts;
    // An invisible node is left out itself, but its children are still walked below.
    if (root->role() == QAccessible::StaticText && !root->state().invisible)
        texts << root->text(QAccessible::Name);
    for (int i = 0; i < root->childCount(); ++i)
        texts += accessibleTexts(root->child(i));
    return texts;
}

TEST_F(ChatSurfaceWindowViewTest, TheRequestItsCommandAndTheSummaryReachAssistiveTechnologyForEveryAgent)
{
    struct Case {
        const char* agent;
        const char* summary;
        const char* command;
    } cases[] = {
        {"claude-code", "Run the tests", "npm test -- --watch=false"},
        {"codex", "Remove the build folder", "rm -rf build/"},
        {"grok", "List the files", "ls -la /srv"},
    };
    for (const Case& c : cases) {
        source.agent = QString::fromUtf8(c.agent);
        source.state.permission = test::permission("Bash", c.summary, c.command);
        build();
        show();
        // The texts are joined by line breaks and the searched strings hold none, so a match lies
        // wholly within one node: a command split over two nodes would fail.
        const QString joined = accessibleTexts(QAccessible::queryAccessibleInterface(view.get())).join(u'\n');
        EXPECT_TRUE(joined.contains(QString::fromUtf8(c.command))) << c.agent << ": " << joined.toStdString();
        EXPECT_TRUE(joined.contains(QString::fromUtf8(c.summary))) << c.agent << ": " << joined.toStdString();
        // No agent, summary or command in the cases contains this character, so one found here can
        // only come from markup that leaked into the text.
        EXPECT_FALSE(joined.contains(u'<')) << "markup read out: " << joined.toStdString();
        // A new request is read out too, and the text node is drawn in no ink.
        source.state.permission = test::permission("Bash", "Again", "make check");
        source.announce();
        // Read straight after announce(), with no events processed between: the accessible text
        // has to be replaced during the signal itself.
        EXPECT_TRUE(view->accessibleBody().contains(QStringLiteral("make check"))) << c.agent;
        auto* node = view->findChild<QLabel*>(QStringLiteral("ChatSurfaceBodyText"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->palette().color(QPalette::WindowText).alpha(), 0);
        view.reset();
    }
    // The permission request is cleared so that the summary becomes the body.
    source.state.permission.reset();
    source.summary = QStringLiteral("Finished: **3 files** changed");
    source.announce();
    build();
    show();
    // The Markdown is read as words: "**3 files**" must come out as "3 files".
    EXPECT_EQ(view->accessibleBody(), "Finished: 3 files changed");
}

// An agent's message of deep nesting or great length opens at once: its
// text for screen readers is built within bounds and still says what the
// message says.
TEST_F(ChatSurfaceWindowViewTest, ADeeplyNestedOrHugeMessageKeepsTheGuiThreadAnswering)
{
    struct Case {
        const char* name;
        QString summary;
    } cases[] = {
        {"20,000 nested quotes", QStringLiteral("> ").repeated(20'000) + QStringLiteral("deep words")},
        {"50,000 nested quotes", QStringLiteral("> ").repeated(50'000) + QStringLiteral("deep words")},
        {"1 MB of words", QStringLiteral("deep words ").repeated(100'000)},
        {"nested lists", QStringLiteral("deep words\n") + QStringLiteral("- a\n").repeated(1) +
                             [] {
                                 QString list;
                                 // Each level is indented two spaces more, so the indents alone
                                 // add 2 * (1 + ... + 1999) = 3,998,000 characters. The cases are
                                 // built before the first watchdog starts, so this cost is not
                                 // measured.
                                 for (int depth = 1; depth < 2000; ++depth)
                                     list += QString(depth * 2, u' ') + QStringLiteral("- b\n");
                                 return list;
                             }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.summary = c.summary;
        // Started before build(), so construction, the first show and the update below all count
        // towards a stall.
        test::GuiThreadWatchdog watchdog;
        build();
        show();
        // The same message is announced again: an update without new content must not stall
        // either.
        source.announce();
        QCoreApplication::processEvents();
        EXPECT_FALSE(watchdog.stalled()) << "the GUI thread did not answer for " << watchdog.worstStall().count()
                                         << " ms";
        // In the quote cases the words come after 40,000 or 100,000 characters of marks. The next
        // check makes sure those marks were dropped and not read out.
        EXPECT_TRUE(view->accessibleBody().contains(QStringLiteral("deep words")));
        EXPECT_FALSE(view->accessibleBody().contains(QStringLiteral("> >")));
        // One character beyond the limit is allowed.
        EXPECT_LE(view->accessibleBody().size(), ChatSurfaceWindowView::kMostAccessibleCharacters + 1);
        view.reset();
    }
}

// Hostile sizes reach the bubble as a user would see them, streamed: a
// table of thousands of columns, a megabyte of words. Neither the rich
// text nor the plain text (a view that could not be made) stops the GUI
// thread, at the first content or at any update, and the shown text says
// where it was cut.
TEST_F(ChatSurfaceWindowViewTest, HugeTablesAndMegabytesStreamWithoutStoppingTheGuiThread)
{
    QString wideTable;
    // Row 0 is the header and row 1 the dashes that make it a Markdown table, so 22 passes give 20
    // body rows. The whole text is 839,044 characters: 21 rows of 39,002 and a dash row of 20,002.
    for (int row = 0; row < 22; ++row) {
        QStringList cells;
        for (int column = 0; column < 10'000; ++column)
            cells << (row == 1 ? QStringLiteral("-") : QStringLiteral("c%1").arg(column % 100));
        wideTable += QStringLiteral("|") + cells.join(u'|') + QStringLiteral("|\n");
    }
    // The widest table that stays a table, as many rows as the bubble shows.
    QString tallTable;
    for (int row = 0; row < 400; ++row) {
        QStringList cells;
        for (int column = 0; column < HTMLConverter::kMostTableColumns; ++column)
            cells << (row == 1 ? QStringLiteral("-") : QStringLiteral("x"));
        tallTable += QStringLiteral("|") + cells.join(u'|') + QStringLiteral("|\n");
    }
    // 15 characters repeated 70,000 times, 1,050,000 in all.
    const QString words = QStringLiteral("streamed words ").repeated(70'000);
    struct Case {
        const char* name;
        QString summary;
        // Text that must still be shown after any cut. For the wide table it includes the pipes,
        // so that table is expected as its Markdown source and not as laid-out cells.
        const char* beginning;
    } cases[] = {{"10,000 columns x 20 rows", wideTable, "|c0|c1|c2|"},
                 {"1 MB of words", words, "streamed words streamed"},
                 {"64 columns x 400 rows", tallTable, "x"},
                 {"20,000 nested quotes", QStringLiteral("> ").repeated(20'000) + QStringLiteral("deep words"), ""},
                 {"2,000 nested lists",
                  [] {
                      QString list = QStringLiteral("deep words\n\n");
                      for (int depth = 0; depth < 2000; ++depth)
                          list += QString(depth * 2, u' ') + QStringLiteral("- b\n");
                      return list;
                  }(),
                  "deep words"}};
    // The plain pass passes a factory that returns null, which makes the view fall back to a
    // label. The rich pass gives no factory and so gets the default view.
    for (const bool plain : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plain ? " as plain text" : " as rich text"));
            // The view opens with a short message, so the large one arrives purely as updates.
            source.summary = QStringLiteral("first");
            if (plain)
                view = std::make_unique<ChatSurfaceWindowView>(
                    source, scheduler, [](const HtmlViewOptions&, QWidget*) { return nullptr; });
            else
                view = std::make_unique<ChatSurfaceWindowView>(source, scheduler);
            view->setAnimated(false);
            view->resize(560, 680);
            view->show();
            QCoreApplication::processEvents();
            // Started once the window is up: only the five updates below are timed.
            test::GuiThreadWatchdog watchdog;
            // Streamed: the message grows in five steps to its whole size.
            for (int step = 1; step <= 5; ++step) {
                // Multiplying before dividing makes step 5 exactly the whole message. Earlier
                // steps may end in the middle of a row or word: the wide table's first prefix is
                // 839,044 / 5 = 167,808 characters.
                source.summary = c.summary.left(c.summary.size() * step / 5);
                source.announce();
                QCoreApplication::processEvents();
            }
            EXPECT_FALSE(watchdog.stalled())
                << "the GUI thread did not answer for " << watchdog.worstStall().count() << " ms";
            // The cast relies on the default factory making a RichTextView; the label is found by
            // its object name.
            const QString shown = plain ? view->findChild<QLabel*>(QStringLiteral("ChatSurfacePlainBody"))->text()
                                        : dynamic_cast<RichTextView*>(view->htmlView())->plainText();
            // The 200 characters of slack leave room for the notice that says the text was cut.
            EXPECT_LE(shown.size(), ChatSurfaceWindowView::kMostShownCharacters + 200);
            // The notice is required only of messages over the limit; shorter ones are checked for
            // their beginning alone.
            if (c.summary.size() > ChatSurfaceWindowView::kMostShownCharacters) {
                EXPECT_TRUE(shown.contains(QStringLiteral("is not shown here"))) << shown.right(200).toStdString();
            }
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.beginning))) << shown.left(200).toStdString();
            view.reset();
        }
    }
}

// Uses the null factory again, since the scroller under test belongs to the plain-text fallback.
TEST_F(ChatSurfaceWindowViewTest, APlainSummaryTallerThanTheBubbleScrollsInsideIt)
{
    QString plan = QStringLiteral("The plan:\n");
    // One arg() call fills both markers, so step 7 reads "7. Change the module number 7 and ...".
    for (int step = 1; step <= 80; ++step)
        plan += QStringLiteral("%1. Change the module number %1 and run its tests again\n").arg(step);
    plan += QStringLiteral("Last step: ship it.");
    source.summary = plan;
    view = std::make_unique<ChatSurfaceWindowView>(source, scheduler,
                                                   [](const HtmlViewOptions&, QWidget*) { return nullptr; });
    view->setAnimated(false);
    view->resize(560, 680);
    view->show();
    QCoreApplication::processEvents();
    QScrollArea* scroller = view->plainBodyScroller();
    ASSERT_NE(scroller, nullptr);
    // The bubble keeps to its largest size, inside the view; the text scrolls.
    EXPECT_LE(view->bubbleRect().height(), int(ChatSurfaceSizing::kLargeMaxHeight));
    // The card sits at the bottom of the view, so one that grew too tall would stick out at the
    // top and have a negative top edge.
    EXPECT_GE(view->cardRect().top(), 0);
    // Without a scroll range the text would not overflow and the checks below would prove nothing,
    // so the test stops here.
    ASSERT_GT(scroller->verticalScrollBar()->maximum(), 0);
    auto* plain = view->findChild<QLabel*>(QStringLiteral("ChatSurfacePlainBody"));
    ASSERT_NE(plain, nullptr);
    // The label has to be as tall as its wrapped text needs; a shorter one would clip lines that
    // no scrolling could reach.
    EXPECT_GE(plain->height(), plain->heightForWidth(plain->width()));
    // Scrolled to the end, the text's last line is in the viewport.
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The top of the last line is one font height above the bottom margin: a label 1000 high with
    // a margin of 10 and a font height of 16 gives 974.
    const int lastLineTop = plain->height() - plain->contentsMargins().bottom() - plain->fontMetrics().height();
    // mapTo() needs the viewport to be an ancestor of the label, as it is for a widget inside a
    // scroll area.
    const QPoint inViewport = plain->mapTo(scroller->viewport(), QPoint(0, lastLineTop));
    // Only the vertical position matters here, so x is fixed at 1.
    EXPECT_TRUE(scroller->viewport()->rect().contains(QPoint(1, inViewport.y())))
        << inViewport.y() << " of " << scroller->viewport()->height();
}

TEST_F(ChatSurfaceWindowViewTest, AnOptionClickSendsItsNumber)
{
    source.state.permission = test::permission("Bash", "Run command?", "npm test");
    build();
    show();
    const QList<OptionRowButton*> rows = view->optionRows()->rows();
    // Stops the test before the indexing below if the rows are not there.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "Yes");
    EXPECT_TRUE(rows[1]->isLast());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    // Options are numbered from 1, so the row at index 1 sends "2". The fake appends
    // pendingMessage to "send ", so the number must be in place before the send is posted.
    EXPECT_EQ(source.intents, QStringList{"send 2"});
}

TEST_F(ChatSurfaceWindowViewTest, TheHtmlViewIsMadeOnceWhenFirstShownAndGetsTheRenderedMarkdown)
{
    // Mixes Markdown that must be rendered with raw HTML tags that must not reach the page as
    // tags.
    source.summary = QStringLiteral("**Done** <script>alert(1)</script> <img src=x onerror=alert(2)>");
    build();
    EXPECT_EQ(madeViews, 0) << "the web view was made before the surface was shown";
    show();
    // Hiding and showing again must reuse the first HTML view, so the count stays at 1.
    view->hide();
    show();
    EXPECT_EQ(madeViews, 1);
    EXPECT_TRUE(madeOptions.trimOuterBlockMargins);
    EXPECT_TRUE(madeOptions.topScrollFade);
    EXPECT_EQ(madeOptions.bodyPaddingHorizontal, 16);
    ASSERT_FALSE(html->states.isEmpty());
    // The last state given to the view is the one on display.
    const QString body = html->states.back().body;
    EXPECT_TRUE(body.contains("<b>Done</b>")) << body.toStdString();
    // Looks for a real opening bracket; the same words in escaped form would pass.
    EXPECT_FALSE(body.contains("<script")) << body.toStdString();
    EXPECT_FALSE(body.contains("<img")) << body.toStdString();
}

TEST_F(ChatSurfaceWindowViewTest, TheBubbleFollowsABodyThatReportsLateTwiceOrNever)
{
    source.hint = AgentLayoutHint{150, 410, 429, false};
    source.summary = QStringLiteral("Short");
    build();
    // Both spies are attached before show(), so signals sent during the first layout are recorded
    // too.
    QSignalSpy heights(view.get(), &ChatSurfaceWindowView::heightChanged);
    QSignalSpy layouts(view.get(), &ChatSurfaceWindowView::layoutChanged);
    show();
    ASSERT_GE(layouts.size(), 1);
    // The third value of the hint arrives as the second argument of the signal.
    EXPECT_EQ(layouts.back().at(1).toDouble(), 429);
    // Never reported yet: the hint frames the bubble.
    scheduler.advance(1);
    EXPECT_EQ(view->framedBubbleHeight(), 150);
    EXPECT_EQ(view->bubbleRect().height(), 150);
    // Twice, quickly: only the second settles.
    html->report(40);
    scheduler.advance(0.05);
    html->report(80);
    // The signal carries the new height at once: 80 + 44 is the bubble's 124, the middle term is
    // zero, and 42 more make 166. The framed height still waits.
    EXPECT_EQ(heights.back().at(0).toDouble(), 80 + 44 + 2 * 28 * 0 + 42);
    // The wait counts from the latest report. By now 0.16 has passed since the first report but
    // only 0.11 since the second, and the frame still follows the hint.
    scheduler.advance(0.11);
    EXPECT_EQ(view->framedBubbleHeight(), 150);
    // At 0.13 after the second report the frame settles on 80 + 44 = 124. The first report, which
    // would have given 84, never shows.
    scheduler.advance(0.02);
    EXPECT_EQ(view->framedBubbleHeight(), 124);
    // QRect::bottom() is top + height - 1, so the lowest row inside the view is height() - 1.
    EXPECT_EQ(view->cardRect().bottom(), view->height() - 1) << "the card does not sit at the bottom";
}

TEST_F(ChatSurfaceWindowViewTest, TheNextSessionWithTheSameMessageKeepsItsMeasuredHeight)
{
    source.state.permission = test::permission("Bash", "Run command?", "npm test");
    build();
    show();
    html->report(120);
    // Long enough for the report to settle, so the height read next is the measured one.
    scheduler.advance(0.2);
    const double measured = view->framedBubbleHeight();
    ASSERT_GT(measured, 120);
    // The other waiting session asks the same: the view shows it with that
    // session's hint, and its body, unchanged, reports nothing new.
    source.hint = AgentLayoutHint{83, 410, 429, false};
    source.announce();
    scheduler.advance(6);
    EXPECT_EQ(view->framedBubbleHeight(), measured) << "the hint's guess stayed";
}

TEST_F(ChatSurfaceWindowViewTest, NothingShowsOutsideTheReplyState)
{
    source.awaiting = false;
    build();
    show();
    // isVisibleTo() asks whether the pill would be visible if the view were, so the result does
    // not depend on the window itself being on screen.
    EXPECT_FALSE(view->headerPill()->isVisibleTo(view.get()));
    source.awaiting = true;
    source.announce();
    EXPECT_TRUE(view->headerPill()->isVisibleTo(view.get()));
}

TEST_F(ChatSurfaceWindowViewTest, TitleAndStripAppearOnlyWhenTheyMeanSomething)
{
    // A single question and no title: there is no position worth showing and nothing to put in the
    // label.
    ElicitationData one;
    one.questions = {test::chatQuestion("Which?", {"A", "B"})};
    source.state.elicitation = one;
    build();
    show();
    EXPECT_FALSE(view->titleLabel()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->progressStrip()->isVisibleTo(view.get()));
    ElicitationData five;
    for (int i = 0; i < 5; ++i)
        five.questions.append(test::chatQuestion(QStringLiteral("Q%1").arg(i), {"A", "B"}));
    source.state.elicitation = five;
    // The index counts from 0 and the label from 1, so index 1 of five questions reads "2 of 5".
    source.state.elicitationQuestionIndex = 1;
    source.title = QStringLiteral("Plan\nthe\tmigration");
    source.announce();
    EXPECT_TRUE(view->titleLabel()->isVisibleTo(view.get()));
    // The line break and the tab are replaced by their visible symbols, so the title stays on one
    // line and still shows that they were there.
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Plan\u240athe\u2409migration"));
    ASSERT_TRUE(view->progressStrip()->isVisibleTo(view.get()));
    EXPECT_EQ(view->progressStrip()->positionText(), "2 of 5");
}

TEST_F(ChatSurfaceWindowViewTest, ThePillShowsBypassAndWaitingSessionsAndSendsItsActions)
{
    source.bypass = true;
    source.sessions = 3;
    source.project = QStringLiteral("demo");
    source.branch = QStringLiteral("main");
    build();
    show();
    ChatSurfaceHeaderPill* pill = view->headerPill();
    EXPECT_TRUE(pill->showsBypassBadge());
    // The session on display is not counted as waiting: 3 sessions leave 2.
    EXPECT_EQ(pill->waitingCountText(), "2");
    EXPECT_EQ(pill->subtitle(), QStringLiteral("demo \u2022 main"));
    // The fake clears bypass and emits changed itself, so the badge must go without an announce()
    // here.
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->bypassCloseRect().center().toPoint());
    EXPECT_EQ(source.intents, QStringList{"revoke"});
    EXPECT_FALSE(pill->showsBypassBadge());

    // A click away from the logo does nothing; over it the close mark asks.
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(pill->width() - 5, pill->height() / 2));
    EXPECT_EQ(source.intents.size(), 1);
    const QPoint logo = pill->logoRect().center().toPoint();
    // The close mark depends on hovering, so the pointer is moved over the logo before the click.
    QTest::mouseMove(pill, logo);
    EXPECT_TRUE(pill->isLogoHovered());
    QTest::mouseClick(pill, Qt::LeftButton, {}, logo);
    // An assertion, because confirmDisable is an empty function until the question has been asked,
    // and calling it then would throw. value(1) gives an empty string if the intent is missing.
    ASSERT_EQ(source.intents.value(1), "ask claude-code");
    source.confirmDisable();
    // Skips "revoke" and the question. Confirming must disable the session first and then cancel.
    EXPECT_EQ(source.intents.mid(2), (QStringList{"disable", "cancel"}));
}

TEST_F(ChatSurfaceWindowViewTest, ThePillShowsProjectAndBranchWholeUnlessWiderThanThePanelAllows)
{
    const std::pair<const char*, const char*> names[] = {
        {"proj", "agent-branch"}, {"demo", "main"}, {"velmorandine", "feature/agent-panel-layout"}, {"a", "b"}};
    for (const auto& [project, branch] : names) {
        source.project = QString::fromLatin1(project);
        source.branch = QString::fromLatin1(branch);
        build();
        show();
        const ChatSurfaceHeaderPill* pill = view->headerPill();
        EXPECT_EQ(pill->shownSubtitle(), pill->subtitle()) << project << " / " << branch;
        // Getting exactly its preferred width shows that the layout did not squeeze the pill.
        EXPECT_EQ(pill->width(), pill->sizeHint().width()) << "the card cut the pill";
        view.reset();
    }
    // The branch is still "b" from the last pair; 300 letters of project name are what overflow
    // the allowed width.
    source.project = QString(300, u'p');
    build();
    show();
    EXPECT_TRUE(view->headerPill()->shownSubtitle().endsWith(QChar(0x2026)));
    EXPECT_LE(view->headerPill()->width(), int(ChatSurfaceSizing::kLargeWidth));
}

TEST_F(ChatSurfaceWindowViewTest, ChosenOptionsShowACheckAndTheFocusedRowIsHighlighted)
{
    ElicitationData set;
    set.questions = {test::chatQuestion("Keep?", {"A", "B", "C"}, true)};
    source.state.elicitation = set;
    source.state.selectedOptions = {"B"};
    // Focus index and selection are separate: row 2 is highlighted though only B, row 1, is
    // chosen.
    source.state.optionFocusIndex = 2;
    build();
    show();
    const QList<OptionRowButton*> rows = view->optionRows()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_TRUE(rows[2]->isHighlighted());
    EXPECT_FALSE(rows[0]->isHighlighted());
    // Three rows of 28 and 6 more, 90 in all.
    EXPECT_EQ(view->optionRows()->contentHeight(), 3 * 28 + 6);
    // A content switch fades the rows' text with the rest.
    source.setTextOpacity(0);
    // rows() is asked again instead of using the list above, so the check holds even if the update
    // replaced the row widgets.
    EXPECT_EQ(view->optionRows()->rows()[0]->textOpacity(), 0);
    EXPECT_EQ(view->titleLabel()->palette().color(QPalette::WindowText).alpha(), 0);
}

TEST_F(ChatSurfaceWindowViewTest, TabReachesTheOptionsWithARingAndSpaceOrReturnChoosesThem)
{
    struct Case {
        const char* name;
        bool multiSelect;
        Qt::Key key;
    };
    const Case cases[] = {
        {"a multi-select question by Space", true, Qt::Key_Space},
        {"a multi-select question by Return", true, Qt::Key_Return},
        {"a single choice by Space", false, Qt::Key_Space},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is shared by the cases, so answers recorded by an earlier one have to be
        // wiped.
        source.state = {};
        ElicitationData set;
        set.questions = {test::chatQuestion("Keep?", {"A", "B", "C"}, c.multiSelect)};
        source.state.elicitation = set;
        source.state.selectedOptions = {"B"};
        source.intents.clear();
        build();
        show();
        // Keyboard focus is given only in an active window; without this the Tab presses would
        // prove nothing.
        ASSERT_TRUE(test::activateWindow(*view));
        const QList<OptionRowButton*> rows = view->optionRows()->rows();
        ASSERT_EQ(rows.size(), 3);

        // A screen reader hears which options of a multi-select are chosen.
        for (int i = 0; i < rows.size(); ++i) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(rows[i]);
            ASSERT_TRUE(node);
            // Only a multi-select row counts as a check box. In the single choice B is preselected
            // too, yet it reports neither checkable nor checked.
            EXPECT_EQ(node->state().checkable, c.multiSelect) << i;
            EXPECT_EQ(node->state().checked, c.multiSelect && i == 1) << i;
        }

        QList<QWidget*> stops;
        // Stops as soon as the first option has focus. The limit of 12 presses keeps a broken tab
        // order from looping forever.
        for (int press = 0; press < 12 && !stops.contains(rows[0]); ++press) {
            // No widget may have focus before the first press; the key then goes to the view
            // itself.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
            QTest::keyClick(focus, Qt::Key_Tab);
            stops << QApplication::focusWidget();
        }
        ASSERT_TRUE(stops.contains(rows[0])) << "Tab never reaches the options";
        QTest::keyClick(rows[0], Qt::Key_Tab);
        ASSERT_TRUE(rows[1]->hasFocus());
        const KitFocusRing* ring = KitFocusRing::of(rows[1]);
        ASSERT_TRUE(ring);
        EXPECT_TRUE(test::waitUntil([&] { return ring->isShown(); }));
        // B was chosen from the start, so in the multi-select cases this key removes it.
        QTest::keyClick(rows[1], c.key);
        if (c.multiSelect) {
            // Choosing it again unchooses it, and the check box says so.
            EXPECT_TRUE(test::waitUntil([&] { return !rows[1]->isSelected(); }));
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(rows[1])->state().checked);
            // Toggling an option of a multi-select must not send anything yet.
            EXPECT_TRUE(source.intents.isEmpty());
        } else {
            // The one question is answered with B and the answers go.
            EXPECT_TRUE(test::waitUntil([&] { return source.intents == QStringList{"send "}; }))
                << source.intents.join(", ").toStdString();
            // The choice travels through setElicitationAnswers() and not through pendingMessage,
            // which is why the intent is "send " with no number after it.
            EXPECT_EQ(source.state.elicitationAnswers.value(0), QSet<QString>{"B"});
        }
        view.reset();
    }
}

// Tries three focus reasons with three keys. The first row of a permission request is "Yes", so a
// stray key that counted as an answer would approve the command.
TEST_F(ChatSurfaceWindowViewTest, AnOptionFocusedWithoutTheUserMovingThereAnswersNoKey)
{
    // Focus that came with the window (its activation) or from the program
    // shows no ring; the keys then are not the user's answer.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason, Qt::MouseFocusReason}) {
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(testing::Message()
                         << "focus reason " << int(reason) << ", key " << QKeySequence(key).toString().toStdString());
            source.state = {};
            source.state.permission = test::permission("Bash", "Run command?", "rm -rf build");
            source.intents.clear();
            build();
            show();
            ASSERT_TRUE(test::activateWindow(*view));
            const QList<OptionRowButton*> rows = view->optionRows()->rows();
            ASSERT_FALSE(rows.isEmpty());
            // Focus is set directly with the given reason, not by Tab, which is what separates
            // this from the test above.
            rows[0]->setFocus(reason);
            ASSERT_TRUE(rows[0]->hasFocus());
            EXPECT_FALSE(KitFocusRing::of(rows[0])->isShown());
            QTest::keyClick(rows[0], key);
            // Return clicks with an animation: a pressed-down row is on its way.
            EXPECT_FALSE(rows[0]->isDown());
            EXPECT_TRUE(source.intents.isEmpty()) << source.intents.join(", ").toStdString();
            view.reset();
        }
    }
}

TEST_F(ChatSurfaceWindowViewTest, TheTitleFollowsTheAppearanceAfterItWasShown)
{
    source.title = QStringLiteral("Fix the build");
    build();
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    view->setPalette(light);
    show();
    // Starts as a copy of the light palette, so only the two roles set below differ.
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    view->setPalette(dark);
    // setPalette() delivers its change event at once, so the title must have its new ink without
    // events being processed.
    EXPECT_EQ(view->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST(InlineProgressStrip, DashesShowPositionAnswersAndReplies)
{
    InlineProgressStrip strip;
    strip.resize(300, 20);
    // Position 5 lies past the last of the 3 questions and is held at "3 of 3". Only question 0
    // has an answer, so only its dash is bright.
    strip.showQuestions(3, 5, {{0, {"A"}}});
    EXPECT_EQ(strip.positionText(), "3 of 3");
    EXPECT_TRUE(strip.dashes()[0].bright);
    EXPECT_FALSE(strip.dashes()[1].bright);
    EXPECT_FALSE(strip.dashes()[2].bright);
    QSignalSpy chosen(&strip, &InlineProgressStrip::questionChosen);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.dashRect(2).center().toPoint());
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the index from 0, the same number as was given to dashRect().
    EXPECT_EQ(chosen.front().at(0).toInt(), 2);

    QList<PermissionData> batch{test::permission("Bash", "a", ""), test::permission("Bash", "b", ""),
                                test::permission("Bash", "c", "")};
    // Replies are matched by id and only the first request has one here, so dash 0 takes the
    // accent and dash 2 must not.
    batch[0].permissionId = QStringLiteral("p1");
    strip.showPermissions(1, {{"p1", "allow"}, {"", "deny"}}, batch);
    EXPECT_TRUE(strip.dashes()[0].accent);
    // Dash 1 is bright as the current position, the first argument above.
    EXPECT_TRUE(strip.dashes()[1].bright);
    EXPECT_FALSE(strip.dashes()[2].accent) << "a request without an id counted as replied";
    // Unlike the dashes of questions, those of permission requests do not let the user jump.
    EXPECT_FALSE(strip.dashesClickable());
}

} // namespace
} // namespace velm
