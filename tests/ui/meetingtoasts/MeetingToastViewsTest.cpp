/*
 * Checks the toast's widgets: the split button and its menu, the view that turns a model's state
 * into texts and menu entries, the close button, and the presenter around the card. The view tests
 * build a ViewFixture, then a model with recording callbacks, then a view on that model, and drive
 * it through choose(), primaryClick(), the model's setters or the manual clock. The fixture has to
 * be declared first, because the environment given to a view points back into it. The split button
 * reports a closed menu and the choice through queued events, so its test calls drainQueuedWork()
 * before looking at the result.
 */
#include "ManualClock.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "support/LogCapture.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/motion/ReducedMotion.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Plays both the list of custom templates and the place where the chosen key is stored. Tests add
// their own entries to `log`, so that the order of selecting and recording can be compared in one
// list.
class FakeTemplates final : public MeetingTemplateSource, public MeetingTemplateSelection {
public:
    QList<MeetingTemplateInfo> templates;
    QStringList log;
    QList<MeetingTemplateInfo> customTemplates() const override { return templates; }
    void setSelectedTemplateKey(const std::optional<QString>& key) override
    {
        // A missing key is logged as "none", so clearing the selection can be told from not
        // touching it.
        log << QStringLiteral("select:") + key.value_or(QStringLiteral("none"));
    }
};

struct ViewFixture {
    test::ManualClock clock;
    FakeTemplates templates;
    QStringList log;

    MeetingToastEnvironment environment()
    {
        MeetingToastEnvironment environment;
        environment.scheduler = &clock;
        // The closure holds the fixture's address, so a fixture must stay where it is while an
        // environment made from it is in use.
        environment.now = [this] { return clock.now(); };
        environment.templates = &templates;
        environment.templateSelection = &templates;
        return environment;
    }
};

/// Runs what the menu queued: its close, then the choice a turn later.
void drainQueuedWork()
{
    // Several rounds are run so that events posted while earlier ones are handled get delivered as
    // well.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

QStringList menuTitles(const MeetingToastSplitButton& button)
{
    QStringList titles;
    // A button without a menu gives the same empty list as a menu without options.
    if (!button.menu())
        return titles;
    for (const auto& option : button.menu()->options)
        titles << (option.kind.type == MeetingToastMenuKind::Type::separator ? QStringLiteral("---") : option.title);
    return titles;
}

MeetingToastState scheduledState(const QDateTime& startsAt)
{
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::scheduled;
    state.title = QStringLiteral("Weekly sync");
    state.startsAt = startsAt;
    return state;
}

} // namespace

TEST(MeetingToastSplitButton, ReportsTrackingThenTheChoiceAndPlacesTheMenu)
{
    QWidget window;
    // The window is the parent and deletes the button at the end of the test.
    auto* button = new MeetingToastSplitButton(&window);
    button->setTitle(QStringLiteral("Record"));
    button->setMenu(MeetingToastSplitButton::Menu{
        {{QStringLiteral("Record"), QString(), {MeetingToastMenuKind::Type::recordWithoutJoining, std::nullopt}},
         {QString(), QString(), {MeetingToastMenuKind::Type::separator, std::nullopt}},
         {QStringLiteral("Summary"), QString(), {MeetingToastMenuKind::Type::summaryTemplate, std::nullopt}}},
        true,
        QStringLiteral("Choose summary template")});
    button->resize(button->sizeHint());
    window.show();
    QStringList events;
    QObject::connect(button, &MeetingToastSplitButton::menuTrackingChanged,
                     [&](bool open) { events << (open ? QStringLiteral("open") : QStringLiteral("closed")); });
    QObject::connect(button, &MeetingToastSplitButton::menuSelected, [&](const MeetingToastMenuKind& kind) {
        events << QStringLiteral("chose:%1").arg(int(kind.type));
    });

    QTest::mouseClick(button, Qt::LeftButton, {}, button->chevronRect().center());
    ASSERT_TRUE(button->openMenuWidget());
    EXPECT_TRUE(button->isMenuOpen());
    EXPECT_TRUE(button->isHighlighted());
    QMenu* menu = button->openMenuWidget();
    // Item indices are the options' positions, separators included.
    QAction* summary = nullptr;
    // The entry is looked up by its text, so the check of its index below is independent of how it
    // was found.
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("Summary"))
            summary = action;
    }
    ASSERT_TRUE(summary);
    // Record is 0 and the separator is 1, which makes Summary 2.
    EXPECT_EQ(summary->data().toInt(), 2);
    // Triggering the action and then hiding the menu plays a user's choice by hand. Neither the
    // close nor the choice may be reported at this point, only the earlier opening.
    summary->trigger();
    menu->hide();
    EXPECT_EQ(events, QStringList{"open"});
    drainQueuedWork();
    // The close is reported before the choice, although the action was triggered before the menu
    // was hidden. A listener can thus finish its menu tracking before it acts on the choice.
    EXPECT_EQ(events, (QStringList{"open", "closed",
                                   QStringLiteral("chose:%1").arg(int(MeetingToastMenuKind::Type::summaryTemplate))}));

    // Closing without a choice reports only the tracking.
    events.clear();
    button->openMenu();
    button->openMenuWidget()->hide();
    drainQueuedWork();
    EXPECT_EQ(events, (QStringList{"open", "closed"}));

    // Disabled menus open nothing.
    auto menuSpec = *button->menu();
    // The spec is copied, changed and set again; the options stay, so the menu fails to open
    // because of the flag and not because it is empty.
    menuSpec.isEnabled = false;
    button->setMenu(menuSpec);
    events.clear();
    button->openMenu();
    EXPECT_FALSE(button->openMenuWidget());
    EXPECT_TRUE(events.isEmpty());

    // Right edge 12 points right of the chevron, top 20 points below it.
    EXPECT_EQ(MeetingToastSplitButton::menuTopLeft(QRect(100, 0, 40, 40), QSize(150, 80)), QPoint(2, 60));
}

TEST(MeetingToastSplitButton, WithoutAMenuOnlyTheMainSegment)
{
    MeetingToastSplitButton button;
    button.setTitle(QStringLiteral("View"));
    button.resize(button.sizeHint());
    // A null chevron rectangle goes with a main segment that takes the button's full width.
    EXPECT_TRUE(button.chevronRect().isNull());
    EXPECT_EQ(button.mainSegmentRect().width(), button.width());
    EXPECT_EQ(button.height(), 40);
    int clicks = 0;
    QObject::connect(&button, &MeetingToastSplitButton::triggered, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks, 1);
    // With the main segment disabled the same click is ignored, so the count stays at 1.
    button.setMainDisabled(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks, 1);
}

TEST(MeetingToastView, MenusFollowTheStateAndTheJoinedCall)
{
    ViewFixture f;
    // "Empty" has only blanks as its instructions and must not appear in the menus below.
    f.templates.templates = {{QStringLiteral("mine"), QStringLiteral("Mine"), QString(), QStringLiteral("Notes")},
                             {QStringLiteral("empty"), QStringLiteral("Empty"), QString(), QStringLiteral("  ")}};
    // The kind is left at its default, which is a detected meeting.
    MeetingToastState detected;
    detected.source = QStringLiteral("Zoom");
    MeetingToastModel detectedModel(detected, [] {});
    MeetingToastView detectedView(detectedModel, f.environment());
    EXPECT_EQ(detectedView.actionButton().title(), QStringLiteral("Record"));
    EXPECT_EQ(menuTitles(detectedView.actionButton()), (QStringList{"Summary", "Mine"}));

    int joins = 0;
    int primaries = 0;
    // The first callback is the primary action and the second is the join action; the separate
    // counters show which of them a click reaches.
    MeetingToastModel scheduled(
        scheduledState(f.clock.now().addSecs(300)), [&] { ++primaries; }, [&] { ++joins; });
    MeetingToastView view(scheduled, f.environment());
    EXPECT_EQ(view.actionButton().title(), QStringLiteral("Join & Record"));
    EXPECT_EQ(menuTitles(view.actionButton()), (QStringList{"Record", "---", "Summary", "Mine"}));
    view.primaryClick();
    EXPECT_EQ(joins, 1);
    // This entry runs the primary action, even while the main button itself would join.
    view.choose({MeetingToastMenuKind::Type::recordWithoutJoining, std::nullopt});
    EXPECT_EQ(primaries, 1);

    // Joining changes a view that already exists: the button loses "Join", the separate Record
    // entry goes away, and a main click now reaches the primary action.
    scheduled.setJoined(true);
    EXPECT_EQ(view.actionButton().title(), QStringLiteral("Record"));
    EXPECT_EQ(menuTitles(view.actionButton()), (QStringList{"Summary", "Mine"}));
    view.primaryClick();
    EXPECT_EQ(primaries, 2);
    EXPECT_EQ(joins, 1);

    // The subtitle counts down with the clock.
    EXPECT_EQ(view.subtitle(), QStringLiteral("Starts in 5 min"));
    // 300 seconds less 241 leaves 59, which is below the one minute where the text changes.
    f.clock.advance(241);
    EXPECT_EQ(view.subtitle(), QStringLiteral("Starting now"));
}

TEST(MeetingToastView, TemplateChoiceSetsTheKeyThenRecords)
{
    ViewFixture f;
    test::LogCapture logs;
    MeetingToastState detected;
    detected.source = QStringLiteral("Zoom");
    MeetingToastModel model(detected, [&] {
        f.templates.log << QStringLiteral("record");
        // The click's line is written before the action runs.
        f.templates.log << QString::number(
            logs->count(QStringLiteral("[MeetingPrompt] primary action clicked: Record")));
    });
    MeetingToastView view(model, f.environment());
    // Each choice leaves three entries: the key that was set, the record action, and the number of
    // click lines logged by then. The key must be set before recording begins.
    view.choose({MeetingToastMenuKind::Type::summaryTemplate, QStringLiteral("mine")});
    view.choose({MeetingToastMenuKind::Type::summaryTemplate, std::nullopt});
    EXPECT_EQ(f.templates.log, (QStringList{"select:mine", "record", "1", "select:none", "record", "2"}));
    EXPECT_EQ(logs->count(QStringLiteral("[MeetingPrompt] primary action clicked: Record")), 2);

    // The tour's own template handler takes the choice instead.
    QStringList chosen;
    // With this handler set, a choice neither stores a key nor starts recording, so the shared log
    // stays at its six entries.
    model.setOnSelectTemplate([&](const std::optional<QString>& key) { chosen << key.value_or(QStringLiteral("-")); });
    view.choose({MeetingToastMenuKind::Type::summaryTemplate, QStringLiteral("x")});
    EXPECT_EQ(chosen, QStringList{"x"});
    EXPECT_EQ(f.templates.log.size(), 6);
}

TEST(MeetingToastView, EndedHeadingKeepsItsWidthAndKeepRecordingNeedsAnAction)
{
    ViewFixture f;
    MeetingToastState ended;
    ended.kind = MeetingToastState::Kind::ended;
    ended.title = QStringLiteral("Standup");
    ended.deadline = f.clock.now().addSecs(15);
    MeetingToastModel model(ended, [] {});
    MeetingToastView view(model, f.environment());
    EXPECT_EQ(view.heading(), QStringLiteral("Meeting ending in 15s"));
    // The width and size are taken at two digits and compared again at one. If they followed the
    // text, the card would change its size in the middle of the countdown.
    const qreal width = view.headingWidth();
    const QSize size = view.sizeHint();
    f.clock.advance(14);
    EXPECT_EQ(view.heading(), QStringLiteral("Meeting ending in 1s"));
    EXPECT_EQ(view.accessibleHeading(), QStringLiteral("Meeting ending in 1 seconds"));
    EXPECT_DOUBLE_EQ(view.headingWidth(), width);
    EXPECT_EQ(view.sizeHint(), size);
    // 14 and 1 make the full 15 seconds, so nothing is left and the heading drops its number.
    f.clock.advance(1);
    EXPECT_EQ(view.heading(), QStringLiteral("Meeting ending…"));

    EXPECT_EQ(menuTitles(view.actionButton()), QStringList{"Keep recording"});
    view.choose({MeetingToastMenuKind::Type::keepRecording, std::nullopt}); // no action: nothing
    int kept = 0;
    // The action is read when the choice is made, so setting it after the view was built still
    // works.
    model.setOnKeepRecording([&] { ++kept; });
    view.choose({MeetingToastMenuKind::Type::keepRecording, std::nullopt});
    EXPECT_EQ(kept, 1);
}

TEST(MeetingToastView, OutsideTitlesShowAsOneLine)
{
    ViewFixture f;
    MeetingToastState state = scheduledState(f.clock.now());
    // The title has markup, a line break and 500 extra characters. The markup must show as plain
    // characters, the break must become a space, and the length must not push the card to the 540
    // points that the sum at the end makes.
    state.title = QStringLiteral("<b>Plan</b>\nning ") + QString(500, QLatin1Char('x'));
    MeetingToastModel model(state, [] {});
    MeetingToastView view(model, f.environment());
    EXPECT_FALSE(view.heading().contains(QLatin1Char('\n')));
    EXPECT_TRUE(view.heading().startsWith(QStringLiteral("<b>Plan</b> ning")));
    // A very long title is cut, not a very wide card.
    EXPECT_LT(view.sizeHint().width(), 12 + 40 + 12 + 240 + 24 + 200 + 12);
}

TEST(MeetingToastCloseButton, TakesClicksInACircleTwiceItsSize)
{
    MeetingToastCloseButton button;
    EXPECT_EQ(button.size(), QSize(40, 40));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Dismiss"));
    EXPECT_TRUE(button.toolTip().isEmpty());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The centre is (20, 20). This point is 18 away and inside the hit radius of 20, while the
    // corner point below is about 27 away and outside it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 20)); // outside the drawn circle, inside the hit one
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // the square's corner
    EXPECT_EQ(clicks, 1);
}

TEST(MeetingToastPresenterView, CloseShowsOnHoverOnlyWhenAllowed)
{
    ViewFixture f;
    int closes = 0;
    MeetingToastModel model({}, [] {});
    model.setOnClose([&] { ++closes; });
    // Both presenters share one model, so a single hover reaches both, and the flag alone decides
    // which of them shows its close button.
    MeetingToastPresenterView panel(model, true, f.environment());
    MeetingToastPresenterView tour(model, false, f.environment());
    EXPECT_FALSE(panel.isCloseShown());
    model.hoverChanged(true);
    EXPECT_TRUE(panel.isCloseShown());
    EXPECT_FALSE(tour.isCloseShown());
    // The button's click runs the model's close action, which here just counts.
    panel.closeButton().click();
    EXPECT_EQ(closes, 1);
    // The card sits 40 + 12 points in from the top-right corner.
    panel.resize(panel.sizeHint());
    panel.show();
    // The card's geometry is relative to the hover region, so it is moved by that region's
    // position to get presenter coordinates.
    const QRect card = panel.card().geometry().translated(panel.hoverRegion().pos());
    // QRect::right() is the last column inside the rectangle, which explains the extra 1.
    EXPECT_EQ(panel.width() - card.right() - 1, 52);
    EXPECT_EQ(card.top(), 52);
}

namespace {

/// The first row, from the top, where the card shows in the middle column.
int cardTop(MeetingToastPresenterView& presenter)
{
    // The image starts out clear and only the child widgets are drawn into it, so the presenter's
    // own background cannot be taken for the card.
    QImage image(presenter.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    presenter.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect card = presenter.cardFrame();
    for (int y = 0; y < image.height(); ++y) {
        // Pixels with an alpha of 40 or less, out of 255, are passed over as too faint to be the
        // card.
        if (qAlpha(image.pixel(card.center().x(), y)) > 40)
            return y;
    }
    // No row was dense enough; the caller checks for this before using the value.
    return -1;
}

} // namespace

TEST(MeetingToastPresenterView, ReducedMotionKeepsOnlyTheFade)
{
    ViewFixture f;
    MeetingToastModel model({}, [] {});
    MeetingToastPresenterView presenter(model, false, f.environment());
    presenter.resize(presenter.sizeHint());
    // Full progress gives the resting position that the later rows are compared with.
    presenter.setEntranceProgress(1);
    const int rest = cardTop(presenter);
    ASSERT_GE(rest, 0);

    // Halfway through the entrance the card must be more than 3 rows higher than at rest, while
    // still dense enough for cardTop() to find it.
    presenter.setEntranceProgress(0.5);
    EXPECT_LT(cardTop(presenter), rest - 3); // comes down from above

    ScriptedMotionPreference motion(false); // the desktop asks for less motion
    ReducedMotion::shared().setSource(&motion);
    // Going through 1 first makes the following 0.5 a real change, since the presenter already
    // stood at 0.5.
    presenter.setEntranceProgress(1);
    presenter.setEntranceProgress(0.5);
    const int reduced = cardTop(presenter);
    // The shared object outlives this test and points at a local, so it is reset before `motion`
    // goes away, and before the check.
    ReducedMotion::shared().setSource(nullptr);
    EXPECT_NEAR(reduced, rest, 1); // in place, only fading
}
