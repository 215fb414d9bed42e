/*
 * Drives the toolbar's menus with mouse and key events and checks what reaches the view model, the
 * clipboard and the accessibility interface. The fixture's `show` puts a toolbar, built from a set
 * of ports, into a host window; a click there opens a menu on a separate panel window, and a
 * chosen row ends in the model or the clipboard. The tour's list is different: the model's state
 * opens it, and it is a child of the host. The share draft builder and the hover fade are tested
 * without a window. The motion preference is shared by the whole process, so tests that replace it
 * must put it back.
 */
#include "input/PasteClipboard.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "platform/fake/ScriptedGlobalClickMonitor.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "platform/fake/ScriptedWorkspaceWatcher.h"
#include "support/TempDir.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingHoverFade.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingMenuPlacement.h"
#include "ui/meeting/toolbar/MeetingShareButton.h"
#include "ui/meeting/toolbar/MeetingShareDraftBuilder.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"

#include "../MeetingViewModelFixture.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Accepts each text and keeps it in order, so a test can compare the whole list and notice an
// extra copy as well as a missing one.
class CopyClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        writes.append(text);
        return true;
    }
    bool isOwnChange() const override { return false; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    QStringList writes;
};

/// A review window whose toolbar opens its menus on panels of a test
/// environment; reduced motion, so a closing panel goes at once.
class MeetingToolbarMenuOpening : public test::MeetingViewModelFixture {
protected:
    void SetUp() override
    {
        test::MeetingViewModelFixture::SetUp();
        // Set before any toolbar exists, so the first menu already closes without an animation.
        ReducedMotion::shared().setSource(&motion);
        MeetingTemplate alpha;
        alpha.key = QStringLiteral("alpha");
        alpha.name = QStringLiteral("Alpha");
        alpha.prompt = QStringLiteral("Write the notes.");
        templates.save(alpha);
    }
    void TearDown() override
    {
        // The toolbar is a child of the host and is also held by its own pointer. It must go
        // first: deleting the host would delete it as a child, and the pointer would then delete
        // it a second time.
        toolbar.reset();
        host.reset();
        // Panels are top-level windows that the host does not take with it. They are removed here,
        // while the environment they were opened in still exists.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Panel*>(widget))
                delete widget;
        }
        // The source is a pointer to a member of this fixture and must not outlive it.
        ReducedMotion::shared().setSource(nullptr);
        test::MeetingViewModelFixture::TearDown();
    }

    // Gives a fresh set on each call, with pointers and captures into the fixture. A test may
    // change its copy before handing it to `show`.
    MeetingToolbarPorts ports()
    {
        MeetingToolbarPorts p;
        p.hasSummaryMode = [] { return true; };
        p.clipboard = &clipboard;
        p.panels = &environment;
        p.refreshAgents = [this] { ++refreshes; };
        p.templateCommands = {true, true, true};
        p.showsShareSheet = true;
        return p;
    }

    // May be called more than once in a test. Each call destroys the toolbar and host before it,
    // so a reference returned earlier is no longer valid.
    MeetingToolbar& show(MeetingViewModel& model, MeetingToolbarPorts p)
    {
        toolbar.reset();
        host = std::make_unique<QWidget>();
        host->setGeometry(60, 60, 900, 400);
        toolbar = std::make_unique<MeetingToolbar>(model, std::move(p), &templates, nullptr, host.get());
        toolbar->setGeometry(0, 0, 900, 47);
        host->show();
        host->activateWindow();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return *toolbar;
    }

    // The handle exists only once the host has its native window, so `show` has to come first.
    QWindow* window() const { return host->windowHandle(); }
    QPoint inWindow(QWidget* widget, QPoint local) const { return widget->mapTo(host.get(), local); }
    // The events go to the host's window at the widget's centre, and Qt finds the receiver by
    // position. A disabled or covered button therefore reacts as it would to a real mouse.
    void click(QWidget* widget)
    {
        const QPoint at = inWindow(widget, widget->rect().center());
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    }
    /// Clicks a row of an open menu through its panel's window.
    static void clickRow(MeetingToolbarMenu* menu, int index)
    {
        // The menu must be open: its rows live in the panel's own window, and a click sent to the
        // host would not reach them.
        QWindow* panel = menu->panel()->windowHandle();
        const QPoint at = menu->content()->mapTo(menu->panel(), menu->content()->rowRect(index).center().toPoint());
        QTest::mousePress(panel, Qt::LeftButton, {}, at);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, at);
    }
    static QStringList labels(const MeetingMenuContent* content)
    {
        QStringList result;
        for (int i = 0; i < content->rowCount(); ++i)
            result.append(content->entry(i).label);
        return result;
    }

    // False means animations are off.
    ScriptedMotionPreference motion{false};
    // The environment below refers to the scheduler, the click monitor and the workspace watcher,
    // so they are declared ahead of it and outlive it. The template folder precedes its manager
    // for the same reason.
    test::ManualScheduler scheduler;
    ScriptedGlobalClickMonitor clicks;
    ScriptedWorkspaceWatcher workspaces;
    PanelEnvironment environment{scheduler, &clicks, &workspaces};
    test::TempDir templateDir;
    MeetingTemplateManager templates{templateDir.path()};
    CopyClipboard clipboard;
    int refreshes = 0;
    // Declared before the toolbar, so that destruction in reverse order also takes the toolbar
    // first.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<MeetingToolbar> toolbar;
};

TEST_F(MeetingToolbarMenuOpening, TemplateMenuOpensUnderItsButtonAndCarriesOutACommand)
{
    auto& model = reviewModel();
    MeetingToolbar& bar = show(model, ports());
    MeetingToolbarMenu* menu = bar.templateMenu();

    // The interface is fetched once and asked again after the click, which shows that its state
    // follows the button and is not fixed when the interface is made.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar.templateButton());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_TRUE(face->state().hasPopup);
    EXPECT_FALSE(face->state().expanded);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Change template, Summary selected"));
    click(bar.templateButton());
    ASSERT_TRUE(menu->isOpen());
    ASSERT_TRUE(menu->panel() && menu->panel()->isVisible());
    EXPECT_TRUE(face->state().expanded);
    EXPECT_TRUE(bar.templateButton()->isMenuOpen());
    // The templates come first and the commands after them, which puts "New template" at index 3,
    // the row clicked further down.
    EXPECT_EQ(labels(menu->content()),
              (QStringList{"Summary", "Alpha", "All templates", "New template", "Regenerate"}));
    EXPECT_TRUE(menu->content()->entry(0).checked);
    // The visible plate's left edge on the button's, 4 points below it.
    const QRectF button = menu->buttonFrame();
    // `plateRect` is in the content's coordinates, while the button's frame is on the screen.
    // Adding the panel's position brings both into one system; the plate is smaller than the panel
    // because of the shadow around it.
    const QRectF plate = menu->content()->plateRect().translated(QPointF(menu->panel()->pos()));
    EXPECT_EQ(plate.left(), button.left());
    EXPECT_EQ(plate.top(), button.bottom() + MeetingMenuPlacement::kGap);

    // A second click on the button closes it.
    click(bar.templateButton());
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(bar.templateButton()->isMenuOpen());

    click(bar.templateButton());
    ASSERT_TRUE(menu->isOpen());
    clickRow(menu, 3);
    EXPECT_TRUE(model.showingTemplatesEditor());
    // Showing the editor is not enough for this row: the model must also be told to start a new
    // template.
    EXPECT_TRUE(model.templatesEditorCreatesNew());
    EXPECT_FALSE(menu->isOpen());
    // With motion reduced nothing is left to fade, so the panel is gone as soon as the menu
    // closes.
    EXPECT_FALSE(menu->panel());

    // While the summary is being written the menu does not open.
    model.setLocked(true);
    // The same click that opened the menu twice above has no effect now, with neither an open
    // state nor a panel left behind.
    click(bar.templateButton());
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menu->panel());
}

TEST_F(MeetingToolbarMenuOpening, ActionsMenuByPressAndDragAndByKeyboard)
{
    auto& model = reviewModel();
    MeetingToolbar& bar = show(model, ports());
    MeetingToolbarMenu* menu = bar.actionsMenu();
    MeetingActionsButton* button = bar.actionsButton();

    // Press, drag onto "Recording info", release.
    const QPoint down = inWindow(button, button->rect().center());
    // The press alone opens the menu, without waiting for the release. That is what lets one held
    // press go on into a row.
    QTest::mousePress(window(), Qt::LeftButton, {}, down);
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(refreshes, 2); // once on screen, once at the opening
    QPointF info;
    // The frames are keyed by the option each row stands for, so the row is found by its action
    // and not by its place. They are relative to the panel, hence the added position.
    for (const auto& [option, frame] : menu->dragState().rowFrames()) {
        if (option.value<MeetingToolbarAction>() == MeetingToolbarAction::info)
            info = frame.center() + QPointF(menu->panel()->pos());
    }
    // During a drag the window that took the press keeps getting the mouse events, even over the
    // panel. The screen point is therefore mapped back into the host's window.
    const QPoint over = window()->mapFromGlobal(info.toPoint());
    QTest::mouseMove(window(), over);
    // The row lights although the move went to the other window: the menu carries the drag over to
    // its content.
    EXPECT_EQ(menu->content()->litRow(), 1);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, over);
    EXPECT_EQ(model.transcriptPanelTab(), TranscriptPanelTab::info);
    EXPECT_TRUE(model.showSpeakers());
    EXPECT_FALSE(menu->isOpen());

    // Space on the focused button opens it with the first row focused; the
    // arrows move, Return chooses.
    button->setFocus();
    // This key goes straight to the button. The ones after it go to the host's window, so they
    // also check that keys typed there reach the open menu.
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->content()->focusedRow(), 0);
    EXPECT_TRUE(menu->content()->entry(1).checked); // the info tab is showing
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Down);
    // Two steps down from row 0 end on row 2. The content is tested first because it is null once
    // the menu has closed, and the wait would otherwise read through it.
    ASSERT_TRUE(test::waitUntil([&] { return menu->content() && menu->content()->focusedRow() == 2; }));
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !menu->isOpen(); }));
    // Row 2 is "Copy summary". Comparing the whole list proves that it was copied once and that
    // the earlier drag copied nothing.
    EXPECT_EQ(clipboard.writes, QStringList{model.session().summaryText()});

    // Escape closes it and chooses nothing.
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return menu->isOpen(); }));
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !menu->isOpen(); }));
    EXPECT_FALSE(button->isMenuOpen());
    // Still the one text from before, so Escape left the clipboard alone.
    EXPECT_EQ(clipboard.writes.size(), 1);
}

TEST_F(MeetingToolbarMenuOpening, OnlyTheMenusOwnPanelClosingClearsIt)
{
    auto& model = reviewModel();
    MeetingToolbar& bar = show(model, ports());
    MeetingToolbarMenu* menu = bar.actionsMenu();
    click(bar.actionsButton());
    ASSERT_TRUE(menu->isOpen());

    // An unrelated window opens and closes while the menu is up. A menu that listened for just any
    // closing window would drop its state here.
    QWidget other;
    other.show();
    other.close();
    EXPECT_TRUE(menu->isOpen());

    // The panel is closed directly, not through the menu, so the menu has to notice it and reset
    // both its own state and the button's.
    menu->panel()->close(); // as a click outside does
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menu->panel());
    EXPECT_FALSE(bar.actionsButton()->isMenuOpen());
    // The next click opens a fresh one.
    click(bar.actionsButton());
    EXPECT_TRUE(menu->isOpen());
}

TEST_F(MeetingToolbarMenuOpening, TheAgentRowFollowsADetectionThatEndsWhileTheMenuIsOpen)
{
    auto& model = reviewModel();
    MeetingActionsMenu::Agents agents;
    MeetingToolbarPorts p = ports();
    // The port reads the local variable by reference on each call, so a later assignment to it
    // stands in for a detection that has just finished.
    p.agents = [&] { return agents; };
    MeetingToolbar& bar = show(model, p);
    click(bar.actionsButton());
    // The pointer is kept across the change below: the row must be relabelled in this same
    // content, not in a rebuilt menu.
    MeetingMenuContent* content = bar.actionsMenu()->content();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->entry(0).label, QStringLiteral("Talk with an agent"));
    EXPECT_EQ(content->entry(2).label, QStringLiteral("Copy summary"));

    agents = {true, {AgentMCPClient::cursor}};
    // The assignment alone tells the toolbar nothing; this call makes it ask the port again.
    bar.agentsChanged();
    EXPECT_EQ(content->entry(0).label, QStringLiteral("Talk with Cursor"));
    // The other rows keep what they showed at the opening.
    EXPECT_TRUE(content->entry(2).enabled);
}

TEST_F(MeetingToolbarMenuOpening, ActionsMenuStaysInsideTheScreen)
{
    auto& model = reviewModel();
    MeetingToolbar& bar = show(model, ports());
    MeetingToolbarMenu* menu = bar.actionsMenu();
    // The size includes a shadow margin of 20 on each side, so the plate itself is 200 by 160.
    const QSizeF size(240, 200);
    // A fixed area of 1000 by 700 replaces the real screen, so the results do not depend on the
    // machine.
    menu->screenArea = [] { return std::optional<QRectF>(QRectF(0, 0, 1000, 700)); };
    const struct {
        // The plate is centred on the 28-point button: at 500 the centre is 514, which gives 514 -
        // 100 = 414. At 980 it would run past the right edge and stops 8 points inside it, at 792.
        // At 2 it would begin at -84 and is held at 8.
        qreal buttonX;
        qreal plateLeft;
    } cases[] = {{500, 414}, {980, 1000 - 8 - 200}, {2, 8}};
    for (const auto& c : cases) {
        // The result is the corner of the whole panel, so the margin of 20 is added to get the
        // plate's. Down, the button ends at 20 + 28 = 48 and the gap adds 4.
        const QPointF topLeft = menu->topLeftFor(QRectF(c.buttonX, 20, 28, 28), size, 20);
        EXPECT_EQ(topLeft.x() + 20, c.plateLeft) << c.buttonX;
        EXPECT_EQ(topLeft.y() + 20, 48 + 4) << c.buttonX;
    }
}

TEST_F(MeetingToolbarMenuOpening, ShareHandsTheDisplayedNotesToTheSheet)
{
    auto& model = reviewModel();
    MeetingToolbarPorts withoutSheet = ports();
    withoutSheet.showsShareSheet = false;
    show(model, withoutSheet);
    // Read through the fixture's pointer, as the reference from this first `show` is not kept. The
    // next `show` replaces the toolbar.
    EXPECT_FALSE(toolbar->shareButton()->isVisible());

    MeetingToolbar& bar = show(model, ports());
    ASSERT_TRUE(bar.shareButton()->isVisible());
    model.setSummaryStatus(SummaryStatus::processing);
    EXPECT_FALSE(bar.shareButton()->isEnabled());
    // The click is made all the same, to prove that a disabled button hands over no draft.
    click(bar.shareButton());
    EXPECT_FALSE(model.shareDraft());

    model.setSummaryStatus(SummaryStatus::ready);
    EXPECT_TRUE(bar.shareButton()->isEnabled());
    EXPECT_EQ(bar.shareButton()->accessibleName(), QStringLiteral("Share summary"));
    click(bar.shareButton());
    // Fatal on failure, since the lines below read through the draft.
    ASSERT_TRUE(model.shareDraft());
    EXPECT_EQ(model.shareDraft()->content.meetingTitle, QStringLiteral("Planning"));
    EXPECT_EQ(model.shareDraft()->content.templateName, QStringLiteral("Summary"));
    EXPECT_EQ(model.shareDraft()->recording.id, model.reviewRecording()->id);
    EXPECT_EQ(model.shareDraft()->content.meetingDate, QDate(2024, 5, 1));
    // Share, More and the transcript button stay clear of the centre.
    EXPECT_LE(bar.centreRect().right(), bar.shareButton()->x());
}

TEST(MeetingShareDraftBuilderTest, LiveLinksComeAlongAndBlankNotesGiveNoDraft)
{
    // The builder is given the time as an argument, so expiry can be tested to the second against
    // this fixed noon in UTC.
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    MeetingShareDraftBuilder::Inputs in;
    in.summaryStatus = SummaryStatus::ready;
    // Blanks around the name are deliberate: the draft's content gets "Planning" without them,
    // while the draft's own title keeps the name exactly as it is here.
    in.session.name = QStringLiteral("  Planning \n");
    in.session.summaryBody = QStringLiteral("- first point");
    in.recording.metadata = std::make_shared<RecordingMetadata>();
    in.templateName = QStringLiteral("Summary");
    // A link is kept only if it ends strictly later than now. One ending at noon exactly is
    // dropped, one a second later is kept, and a date that cannot be read counts as no valid link.
    const struct {
        const char* expiresAt;
        bool kept;
    } links[] = {
        {"2026-03-01T12:00:00Z", false},
        {"2026-03-01T12:00:01.000Z", true},
        {"not a date", false},
        {"2026-03-01T12:00:01", false}, // no zone: not an instant
    };
    for (const auto& link : links) {
        // A new link in each round, so nothing carries over from the row before.
        in.recording.metadata->summaryShare = MeetingShareLink{};
        in.recording.metadata->summaryShare->id = QUuid::createUuid();
        in.recording.metadata->summaryShare->expiresAt = QString::fromUtf8(link.expiresAt);
        const auto draft = MeetingShareDraftBuilder::build(in, now);
        // An expired or unreadable link costs only the link; the draft itself is still made.
        ASSERT_TRUE(draft) << link.expiresAt;
        EXPECT_EQ(draft->existingLink.has_value(), link.kept) << link.expiresAt;
        EXPECT_EQ(draft->content.meetingTitle, QStringLiteral("Planning"));
        EXPECT_EQ(draft->title, in.session.name);
    }

    in.recording.metadata->datetime = QStringLiteral("yesterday");
    // An unreadable date leaves the meeting's date empty and does not stop the draft, which is why
    // the result can be read through directly.
    EXPECT_FALSE(MeetingShareDraftBuilder::build(in, now)->content.meetingDate);
    in.session.summaryBody = QStringLiteral(" \n\t");
    EXPECT_FALSE(MeetingShareDraftBuilder::build(in, now));
    // The body is restored first, so that the status is the only thing left that can refuse the
    // draft.
    in.session.summaryBody = QStringLiteral("- first point");
    in.summaryStatus = SummaryStatus::processing;
    EXPECT_FALSE(MeetingShareDraftBuilder::build(in, now));
}

TEST_F(MeetingToolbarMenuOpening, TheTourShowsItsTemplateListInTheWindow)
{
    auto& model = makeModel(false, true);
    MeetingSession session;
    session.name = QStringLiteral("Tour");
    session.summaryBody = QStringLiteral("- a point");
    model.setSession(session);
    Recording recording;
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();
    model.setReviewRecording(recording);
    model.setPhase(MeetingPhase::review);
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingToolbar& bar = show(model, ports());
    ASSERT_TRUE(bar.templateButton()->isVisible());
    EXPECT_FALSE(bar.presentationTemplateList());

    model.setPresentationTemplatePickerOpen(true);
    // Opened by the model's flag and not by a click. The list belongs to the host window, where
    // the other menus have a panel of their own.
    MeetingMenuContent* list = bar.presentationTemplateList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->parentWidget(), host.get());
    EXPECT_TRUE(list->isVisible());
    // The templates alone: the default summary and one starred template.
    EXPECT_EQ(labels(list), (QStringList{"Summary", "Alpha"}));
    // Two rows of 31 points and 5 more for the plate, 67 in all.
    EXPECT_EQ(list->plateRect().height(), 2 * 31 + 5);
    // The list with its shadow's margin sits 20 points right of and 14 below
    // the button's top trailing corner: the plate lies under the button,
    // over neither it nor the title.
    const QPoint corner = bar.templateButton()->mapTo(host.get(), QPoint(bar.templateButton()->width(), 0));
    const QRectF plate = list->plateRect().translated(QPointF(list->pos()));
    // QRect::right() is the last pixel inside, one less than the edge, hence the added 1. The list
    // ends 20 past the corner and the plate on it, so the shadow's margin takes up those 20
    // points.
    EXPECT_EQ(list->geometry().right() + 1, corner.x() + 20);
    EXPECT_EQ(list->geometry().top(), corner.y() + 14);
    EXPECT_EQ(plate.right(), corner.x());
    const QRect button(bar.templateButton()->mapTo(host.get(), QPoint()), bar.templateButton()->size());
    // The title shares the button's row: below the button is clear of both.
    EXPECT_GT(plate.top(), QRectF(button).bottom());

    // A demo window cut by its frame's edge (the tour's last step): the list
    // stays inside the frame instead of being cut with it.
    model.setPresentationTemplatePickerOpen(false);
    ASSERT_TRUE(test::waitUntil([&] { return !bar.presentationTemplateList(); }));
    const QRect before = bar.geometry();
    // Stretches the bar until it ends 40 points beyond the host, 940 wide in a window of 900, so
    // that the button's corner can lie outside what is visible.
    bar.setGeometry(before.x(), before.y(), host->width() + 40 - before.x(), before.height());
    model.setPresentationTemplatePickerOpen(true);
    ASSERT_TRUE(bar.presentationTemplateList());
    EXPECT_LE(bar.presentationTemplateList()->geometry().right(), host->width() - 1)
        << "the list runs past the frame's edge";
    model.setPresentationTemplatePickerOpen(false);
    ASSERT_TRUE(test::waitUntil([&] { return !bar.presentationTemplateList(); }));
    bar.setGeometry(before);
    model.setPresentationTemplatePickerOpen(true);
    // The earlier list has been destroyed by now, so the pointer must be fetched again before it
    // is used.
    list = bar.presentationTemplateList();
    ASSERT_TRUE(list);

    // Row 1 is "Alpha". Choosing it sets the template and also clears the flag that holds the list
    // open.
    list->chooseRow(1);
    EXPECT_EQ(model.displayedTemplateKey(), std::optional<QString>(QStringLiteral("alpha")));
    EXPECT_FALSE(model.presentationTemplatePickerOpen());
    EXPECT_TRUE(test::waitUntil([&] { return !bar.presentationTemplateList(); }));

    // With motion the list fades out, then goes; it takes no clicks meanwhile.
    motion.setAnimationsEnabled(true);
    model.setPresentationTemplatePickerOpen(true);
    // A QPointer turns null when the widget is destroyed, which makes the end of the fade visible
    // without touching a deleted list.
    QPointer<MeetingMenuContent> fading = bar.presentationTemplateList();
    ASSERT_TRUE(fading);
    model.setPresentationTemplatePickerOpen(false);
    // The toolbar lets go of the list at once, although the widget is still there and fading.
    // Opening again meanwhile would not find the old one through this call.
    EXPECT_FALSE(bar.presentationTemplateList());
    ASSERT_TRUE(fading);
    EXPECT_TRUE(fading->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(test::waitUntil([&] { return !fading; }));
}

TEST(MeetingHoverFadeTest, LeavingFadesAlongTheHoverCurveUnlessMotionIsReduced)
{
    // Time stands still unless the test moves it, so the values do not depend on how fast the test
    // runs.
    double clock = 10;
    ScriptedMotionPreference motion(true);
    ReducedMotion::shared().setSource(&motion);
    MeetingHoverFade fade(nullptr, [&] { return clock; });
    fade.setHovered(true);
    EXPECT_EQ(fade.value(), 1); // entering shows at once
    fade.setHovered(false);
    // No time has passed since leaving, so the fade starts from full and does not jump.
    EXPECT_EQ(fade.value(), 1);
    clock += 0.08;
    // Half way through the 0.16 seconds only a broad range is asked for, which leaves the exact
    // curve open.
    EXPECT_GT(fade.value(), 0.2);
    EXPECT_LT(fade.value(), 0.8);
    clock += 0.08;
    EXPECT_EQ(fade.value(), 0);
    EXPECT_FALSE(fade.isFading());

    motion.setAnimationsEnabled(false);
    fade.setHovered(true);
    fade.setHovered(false);
    // The clock has not moved since leaving, so the value dropped at once instead of fading.
    EXPECT_EQ(fade.value(), 0);
    // The preference is a local of this test; the shared object must let go of it before it is
    // destroyed.
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace
} // namespace velm
