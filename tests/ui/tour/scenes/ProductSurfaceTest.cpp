#include "ui/tour/scenes/ProductSurface.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "support/EventLoop.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingTiming.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "ui/meetingtoasts/ManualClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/tour/flow/MeetingsOnboardingPlayback.h"
#include "ui/tour/scenes/DemoRecordingPill.h"
#include "ui/tour/scenes/ProductSurfacePlayback.h"
#include "ui/tour/scenes/ProductSurfaceShield.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace velm {
namespace {

// Plays nothing: it keeps the calls in order, so a test can check both how often the surface
// called and with what. What isSpeaking() answers is set by the test.
class RecordingPlayback final : public ProductSurfacePlayback {
public:
    std::vector<std::tuple<TourStep, bool, bool>> calls;
    bool speaking = false;
    void apply(TourStep step, bool animates, bool reduceMotion) override
    {
        calls.emplace_back(step, animates, reduceMotion);
    }
    bool isSpeaking() const override { return speaking; }
};

/// The tour behind the demo: counts the clicks that reach it.
class TourContent : public QWidget {
public:
    int presses = 0;

protected:
    // Qt passes a mouse press that a child ignores on to its parent, so a press let through by the
    // demo would be counted here.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

/// A stand-in meeting window: a button and a text field, and two buttons
/// the demo's frame cuts off (one past its right edge, one below it).
struct StandInWindow {
    // QPointer turns null when its widget is deleted, so a test can tell whether the hosted window
    // still exists after a change of step.
    QPointer<QPushButton> button;
    QPointer<QLineEdit> field;
    QPointer<QPushButton> pastTheRight;
    QPointer<QPushButton> belowTheFrame;
    // The count belongs to the fixture and carries on if the window is built again, which is why
    // tests compare it before and after.
    int clicks = 0;
};

struct SurfaceFixture : ::testing::Test {
    test::ManualClock clock;
    TourFrameClock frames;
    ScriptedMotionPreference motion{true};
    RecordingPlayback playback;
    MeetingViewModel model{false, true, MeetingTiming{clock, [this] { return clock.elapsed(); }}};
    StandInWindow window;
    // Declared after the clocks, playback and model, the tour is destroyed before them and takes
    // the surface along while everything it refers to still exists.
    TourContent tour;
    ProductSurface* surface = nullptr;

    void SetUp() override
    {
        ReducedMotion::shared().setSource(&motion);
        tour.setProperty(ProductSurface::kTourContentProperty, true);
        tour.resize(800, 700);
        surface = new ProductSurface(
            model, playback,
            [this](MeetingViewModel&) {
                // Each call builds a new window and points the fixture's pointers at it. The
                // content has no parent yet; the surface puts it into its host.
                auto* content = new QWidget;
                auto* layout = new QVBoxLayout(content);
                window.button = new QPushButton(QStringLiteral("Share"), content);
                window.field = new QLineEdit(QStringLiteral("Friday lunch"), content);
                layout->addWidget(window.button);
                layout->addWidget(window.field);
                layout->addStretch();
                window.pastTheRight = new QPushButton(QStringLiteral("Export"), content);
                // Placed by hand and left out of the layout, which would otherwise move it into
                // view. x 660 is past the demo's 640 but inside the window's native width of 732.
                window.pastTheRight->setGeometry(660, 10, 60, 30);
                window.belowTheFrame = new QPushButton(QStringLiteral("Delete"), content);
                // y 440 is below the demo's height of 380.
                window.belowTheFrame->setGeometry(10, 440, 80, 30);
                QObject::connect(window.button, &QPushButton::clicked, [this] { ++window.clicks; });
                return content;
            },
            frames, clock, [this] { return clock.now(); }, &tour);
        // The demo ends at x 660 and y 480, well inside the 800 by 700 tour, so it stays clear of
        // the tour's rounded corner unless a test moves it.
        surface->setGeometry(20, 100, 640, 380);
    }
    // The motion preference is a member of this fixture, and the shared object must not keep
    // pointing at it.
    void TearDown() override { ReducedMotion::shared().setSource(nullptr); }
};

TEST(ProductSurfaceRules, NativeSizeAndFrameHeight)
{
    struct Case {
        TourStep step;
        QSize area;
        int top;
        int frameHeight;
        QSize native;
    };
    // Whole-window steps get a width of 732 whether the area is 640 or 800 wide. A summary frame
    // only 120 high still hosts a window 420 high, while one of 650 keeps its height. The record
    // step takes the area as it is.
    for (const Case& c : {
             Case{TourStep::notes, {640, 380}, 100, 500, {732, 500}},
             Case{TourStep::summary, {640, 120}, 480, 120, {732, 420}},
             Case{TourStep::templates, {800, 650}, 0, 650, {732, 650}},
             Case{TourStep::record, {640, 380}, 100, 380, {640, 380}},
         }) {
        SCOPED_TRACE(int(c.step));
        EXPECT_EQ(ProductSurface::frameHeightFor(c.step, c.area, c.top), c.frameHeight);
        EXPECT_EQ(ProductSurface::nativeSizeFor(c.step, c.area, c.top), c.native);
    }
}

TEST(ProductSurfaceRules, FadeStopsFollowARaisedCosineToTheFadesEnd)
{
    struct Case {
        qreal height;
        qreal end;
    };
    // For a height of 500 the fade ends at 1 - 78 / 500 = 0.844. At 120 the same sum would give
    // 0.35, and the fade ends at 0.5 instead.
    for (const Case& c : {Case{500, 1 - 78.0 / 500}, Case{120, 0.5}}) {
        SCOPED_TRACE(c.height);
        const QGradientStops stops = ProductSurface::fadeStops(c.height, 38);
        // Stops 0 to 24 follow the curve and the last one, at 1.0, keeps the rest transparent.
        ASSERT_EQ(stops.size(), 26);
        const qreal start = 0.55 * c.end;
        EXPECT_NEAR(stops.front().first, start, 1e-9);
        EXPECT_NEAR(stops.front().second.alphaF(), 1, 1e-3);
        // Stop 12 is the middle of the 24 intervals, where a raised cosine is at one half.
        EXPECT_NEAR(stops[12].first, start + 0.5 * (c.end - start), 1e-9);
        EXPECT_NEAR(stops[12].second.alphaF(), 0.5, 1e-3);
        EXPECT_NEAR(stops[24].first, c.end, 1e-9);
        EXPECT_NEAR(stops[24].second.alphaF(), 0, 1e-3);
        EXPECT_EQ(stops.back().first, 1.0);
        EXPECT_EQ(stops.back().second.alpha(), 0);
        // The fade must not brighten again anywhere along the curve.
        for (int i = 1; i < 25; ++i)
            EXPECT_LE(stops[i].second.alphaF(), stops[i - 1].second.alphaF());
    }
    EXPECT_NEAR(1 - 78.0 / 500, 0.844, 1e-9);
}

TEST_F(SurfaceFixture, WholeWindowStepsHostTheWindowAtItsNativeSizeTopLeading)
{
    surface->setStep(TourStep::notes);
    tour.show();
    EXPECT_EQ(surface->nativeSize(), QSize(732, 500)); // 100 below the tour's top, 380 high
    EXPECT_EQ(surface->host().geometry(), QRect(0, 0, 732, 500));
    // The window is laid out at its full native size and then cut, not squeezed into the demo's
    // 640 by 380.
    EXPECT_EQ(surface->hostedView()->size(), QSize(732, 500));
    // Cut to the demo's width, with rounded corners.
    const QRegion mask = surface->host().mask();
    EXPECT_TRUE(mask.contains(QPoint(100, 100)));
    EXPECT_FALSE(mask.contains(QPoint(700, 100))); // beyond the demo's 640
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));     // the rounded corner
    ASSERT_EQ(surface->fadeStops().size(), 26);
    // The value 0.844 belongs to the window's height of 500, not to the 380 that the demo shows.
    EXPECT_NEAR(surface->fadeStops()[24].first, 0.844, 1e-9);

    // The record step: the transcript alone, at the demo's own size.
    surface->setStep(TourStep::record);
    EXPECT_EQ(surface->nativeSize(), QSize(640, 380));
    EXPECT_EQ(surface->host().geometry(), QRect(0, 0, 640, 380));
    EXPECT_TRUE(surface->fadeStops().isEmpty());
}

// Reaching the tour window's bottom-right corner, a whole-window step is cut
// to the window's rounded shape (a compositor shows the corner through);
// the other steps keep the surface whole.
TEST_F(SurfaceFixture, AWholeWindowStepAtTheTourWindowsCornerIsCutRound)
{
    surface->setGeometry(0, 100, 800, 600); // down to the tour's bottom-right corner
    for (const TourStep step : {TourStep::notes, TourStep::summary, TourStep::templates}) {
        SCOPED_TRACE(int(step));
        surface->setStep(step);
        tour.show();
        // Lets pending layout and resize events run, so the mask is read in its final state.
        QApplication::processEvents();
        const QRegion mask = surface->mask();
        EXPECT_TRUE(mask.contains(QPoint(400, 300)));
        EXPECT_FALSE(mask.contains(QPoint(799, 599))) << "the bottom-right corner is square";
        // Half way up the right edge the surface must still reach the last pixel; only the corner
        // is cut.
        EXPECT_TRUE(mask.contains(QPoint(799, 300)));
        // Nothing of the demo lies on or past the tour window's own rounded
        // outline: its smoothed edge shows at the corner, as at the others.
        QPainterPath outline;
        // The tour's outline in the surface's own coordinates: it starts at (0, -100), since the
        // surface lies 100 below the tour's top.
        outline.addRoundedRect(QRectF(surface->mapFrom(&tour, QPoint(0, 0)), QSizeF(tour.size())),
                               ProductSurface::kTourWindowCornerRadius, ProductSurface::kTourWindowCornerRadius);
        QStringList outside;
        // Only the last 20 by 20 pixels are compared. Each pixel's square is drawn in by 0.01 on
        // all sides, so that merely touching the outline does not count as crossing it.
        for (int y = 600 - 20; y < 600; ++y)
            for (int x = 800 - 20; x < 800; ++x)
                if (mask.contains(QPoint(x, y)) && !outline.contains(QRectF(x + 0.01, y + 0.01, 0.98, 0.98)))
                    outside << QStringLiteral("%1,%2").arg(x).arg(y);
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u' ').toStdString();
    }
    surface->setStep(TourStep::record);
    // An empty region from QWidget::mask() means that no mask is set, so the surface is drawn
    // whole.
    EXPECT_TRUE(surface->mask().isEmpty()) << "a demo inside the window is cut";
}

TEST_F(SurfaceFixture, ClicksReachTheWindowOnlyWhereTheTourLetsTheUserTryIt)
{
    struct Case {
        TourStep step;
        bool reaches;
    };
    tour.show();
    // The notes step comes twice because the shield must also close again after a step that let
    // clicks through.
    for (const Case& c : {Case{TourStep::notes, false}, Case{TourStep::summary, true}, Case{TourStep::templates, true},
                          Case{TourStep::notes, false}}) {
        SCOPED_TRACE(int(c.step));
        surface->setStep(c.step);
        ASSERT_TRUE(window.button);
        const int before = window.clicks;
        QTest::mouseClick(window.button, Qt::LeftButton);
        EXPECT_EQ(window.clicks - before, c.reaches ? 1 : 0);
        QWheelEvent wheel(QPointF(5, 5), window.button->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Read after the click, so that events eaten for the click are not taken for the wheel's.
        const int eaten = surface->shield().eatenCount();
        // The event goes straight to the button without any search by position, so the shield has
        // to catch it at the button itself.
        QApplication::sendEvent(window.button, &wheel);
        EXPECT_EQ(surface->shield().eatenCount() > eaten, !c.reaches);
        // Nothing of it takes the focus or a selection, in any step.
        EXPECT_EQ(window.button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(window.field->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(window.field->isReadOnly());
        // A focus policy of NoFocus stops Tab and clicks but not a direct setFocus() call, so this
        // asks for more than the policy check above.
        window.field->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(window.field->hasFocus());
    }
    // Clicks inside the shielded window end there: the tour behind gets none.
    EXPECT_EQ(tour.presses, 0);
    // The counter check: a click beside the demo does arrive, so the zero above means something.
    QTest::mouseClick(&tour, Qt::LeftButton, {}, QPoint(700, 650));
    EXPECT_EQ(tour.presses, 1);
}

/// Every element under `node`, depth first.
void collect(QAccessibleInterface* node, QList<QAccessibleInterface*>& into)
{
    // The starting node itself is not listed, and a child that comes back null is passed over.
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* inside = node->child(i)) {
            into << inside;
            collect(inside, into);
        }
}

TEST_F(SurfaceFixture, AccessibleNameFollowsTheStepAndTheModel)
{
    struct Case {
        TourStep step;
        MeetingPhase phase;
        SummaryStatus summary;
        const char* label;
        bool opensTheWindow;
    };
    tour.show();
    // Fetched once and used for all the steps below, so its name, role and children must follow
    // the surface as it changes.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(surface);
    ASSERT_NE(element, nullptr);
    // Accessible rectangles are in screen coordinates, so the tour and the frame are mapped there
    // before comparing.
    const QRect tourWindow(tour.mapToGlobal(QPoint(0, 0)), tour.size());
    const QRect frame(surface->mapToGlobal(QPoint(0, 0)), surface->size());
    // The last case returns to the notes step after two steps with open controls: the element has
    // to become a single image again and give up its children.
    for (const Case& c : {
             Case{TourStep::record, MeetingPhase::review, SummaryStatus::ready,
                  "Live meeting transcript with recording indicator", false},
             Case{TourStep::notes, MeetingPhase::recording, SummaryStatus::processing,
                  "Meeting recording with private notes and a live transcript", false},
             Case{TourStep::summary, MeetingPhase::review, SummaryStatus::processing, "Preparing the meeting summary",
                  true},
             Case{TourStep::templates, MeetingPhase::review, SummaryStatus::ready,
                  "Meeting summary with review controls", true},
             Case{TourStep::notes, MeetingPhase::recording, SummaryStatus::processing,
                  "Meeting recording with private notes and a live transcript", false},
         }) {
        SCOPED_TRACE(c.label);
        // The model changes before the step does, so the name has to come from both.
        model.setPhase(c.phase);
        model.setSummaryStatus(c.summary);
        surface->setStep(c.step);
        EXPECT_EQ(element->text(QAccessible::Name), QString::fromLatin1(c.label));
        EXPECT_FALSE(element->text(QAccessible::Description).isEmpty());
        EXPECT_TRUE(tourWindow.contains(element->rect())) << "the demo reaches outside the tour window";
        if (!c.opensTheWindow) {
            // One described image: nothing inside to walk into or hit.
            EXPECT_EQ(element->role(), QAccessible::Graphic);
            EXPECT_EQ(element->childCount(), 0);
            EXPECT_EQ(element->childAt(element->rect().center().x(), element->rect().center().y()), nullptr);
            continue;
        }
        // The window's controls, reachable inside the demo's element, but
        // only what the frame shows, each placed within it.
        EXPECT_EQ(element->role(), QAccessible::Grouping);
        QList<QAccessibleInterface*> inside;
        collect(element, inside);
        ASSERT_FALSE(inside.isEmpty());
        QStringList names;
        for (QAccessibleInterface* node : std::as_const(inside)) {
            const QString name = node->text(QAccessible::Name);
            names << name;
            EXPECT_TRUE(frame.contains(node->rect()) && tourWindow.contains(node->rect()))
                << name.toStdString() << " lies past the demo's frame";
            ASSERT_NE(node->parent(), nullptr);
            // Going up to the parent and back down by index must end at the very same object, or a
            // screen reader would lose its place while walking the tree.
            EXPECT_EQ(node->parent()->child(node->parent()->indexOfChild(node)), node) << name.toStdString();
            // The controls can be pressed but not focused, and their accessible state has to say
            // so too.
            EXPECT_FALSE(node->state().focusable) << name.toStdString();
            if (node->role() == QAccessible::PushButton) {
                EXPECT_FALSE(name.isEmpty());
            }
        }
        // The shown button must be in the list, otherwise the absence of the two cut-off ones
        // would prove nothing.
        EXPECT_TRUE(names.contains(QStringLiteral("Share"))) << names.join(u", ").toStdString();
        EXPECT_FALSE(names.contains(QStringLiteral("Export"))) << "a button past the frame's right edge is offered";
        EXPECT_FALSE(names.contains(QStringLiteral("Delete"))) << "a button below the frame is offered";
        // A screen reader presses the shown button, and finds it by its place.
        const auto share = std::find_if(inside.begin(), inside.end(), [](QAccessibleInterface* node) {
            return node->text(QAccessible::Name) == QStringLiteral("Share");
        });
        ASSERT_NE(share, inside.end());
        QAccessibleActionInterface* actions = (*share)->actionInterface();
        ASSERT_NE(actions, nullptr);
        const int before = window.clicks;
        actions->doAction(QAccessibleActionInterface::pressAction());
        // The press shows as one first, then clicks.
        EXPECT_TRUE(test::waitUntil([&] { return window.clicks == before + 1; }));
        QAccessibleInterface* hit = element;
        const QPoint centre = (*share)->rect().center();
        // childAt() may answer with a container, so the search goes down one level at a time until
        // it meets the button or finds nothing.
        while (hit && hit != *share)
            hit = hit->childAt(centre.x(), centre.y());
        EXPECT_EQ(hit, *share);
        // Nothing of the window is a Tab stop, least of all what is cut off.
        for (QWidget* control : surface->findChildren<QWidget*>())
            EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->metaObject()->className();
    }
}

TEST_F(SurfaceFixture, PlaybackHearsOfShowingStepsAndReducedMotion)
{
    surface->setStep(TourStep::notes);
    EXPECT_TRUE(playback.calls.empty()); // not on screen yet
    tour.show();
    // Showing makes exactly one call, although the step was set beforehand.
    ASSERT_EQ(playback.calls.size(), 1u);
    EXPECT_EQ(playback.calls.back(), std::make_tuple(TourStep::notes, true, false));
    surface->setStep(TourStep::summary);
    EXPECT_EQ(playback.calls.back(), std::make_tuple(TourStep::summary, true, false));
    motion.setAnimationsEnabled(false);
    // A change of the motion preference is passed on by itself, for the same step. The second
    // value stays true; reduced motion travels in the third.
    ASSERT_EQ(playback.calls.size(), 3u);
    EXPECT_EQ(playback.calls.back(), std::make_tuple(TourStep::summary, true, true));

    // Moving among the whole-window steps keeps the hosted window.
    const int builds = surface->buildCount();
    QWidget* hosted = surface->hostedView();
    surface->setStep(TourStep::templates);
    model.setSummaryStatus(SummaryStatus::ready);
    // Neither the other step nor the new summary status may build the window again, which would
    // throw away its state.
    EXPECT_EQ(surface->buildCount(), builds);
    EXPECT_EQ(surface->hostedView(), hosted);
}

TEST_F(SurfaceFixture, RecordStepShowsThePillBelowTheDemo)
{
    playback.speaking = true;
    surface->setStep(TourStep::record);
    tour.show();
    // Kept in a QPointer because the end of the test checks that the pill has been deleted.
    QPointer<DemoRecordingPill> pill = surface->pill();
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisible());
    // The pill hangs over the tour, and clicks on it must go to what lies beneath.
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect area = surface->geometry();
    // QRect::bottom() is one less than the true lower edge, hence the + 1 on both sides. The
    // demo's edge is at 480 and the pill's is kPillDrop below it.
    EXPECT_EQ(pill->geometry().bottom() + 1, area.bottom() + 1 + ProductSurface::kPillDrop);
    // Whole-pixel centres can be one off when the widths differ in parity.
    EXPECT_NEAR(pill->geometry().center().x(), area.center().x(), 1);
    surface->setStep(TourStep::notes);
    // The pill is only hidden here; the same one is used again when the record step returns.
    EXPECT_FALSE(pill->isVisible());

    // Moved into another tour page, the pill goes along.
    TourContent other;
    other.resize(800, 700);
    surface->setStep(TourStep::record);
    surface->setParent(&other);
    surface->setGeometry(0, 0, 640, 380);
    other.show();
    // Qt hides a widget when it gets a new parent, so the surface needs its own show() even though
    // the page is already visible.
    surface->show();
    // The pill is a child of the page and not of the surface, because it reaches below the
    // surface's edge and would be clipped inside it.
    EXPECT_EQ(pill->parentWidget(), &other);
    EXPECT_EQ(pill->geometry().bottom() + 1, 380 + ProductSurface::kPillDrop);
    // As the pill is the surface's sibling, Qt does not delete it along with the surface; the
    // surface has to do that itself.
    delete surface; // takes its pill along
    EXPECT_FALSE(pill);
    surface = nullptr;
}

// Hidden, the demo runs no timer, with reduced motion or without: the
// review's playback pauses where it is and goes on when shown again, and a
// transcript still being revealed starts its step again.
struct OffScreenDemo {
    // The whole arrangement with the real playback, started directly in the given step and already
    // on screen when the constructor returns. The empty callback asks for the real meeting window.
    explicit OffScreenDemo(bool reduceMotion, TourStep step) : motion(!reduceMotion)
    {
        ReducedMotion::shared().setSource(&motion);
        tour.setProperty(ProductSurface::kTourContentProperty, true);
        tour.resize(800, 700);
        surface = new ProductSurface(playback.vm(), playback, {}, frames, clock, now, &tour, step);
        surface->setGeometry(20, 100, 640, 380);
        tour.show();
    }
    // Runs before the members are destroyed, so the shared object lets go of the preference while
    // it still exists.
    ~OffScreenDemo() { ReducedMotion::shared().setSource(nullptr); }

    // This scheduler can report how many timers are waiting, which is what shows that a hidden
    // demo is really at rest.
    test::ManualScheduler clock;
    ScriptedMotionPreference motion;
    QDateTime start{QDate(2026, 3, 2), QTime(9, 0)};
    // Wall time is worked out from the scheduler, so the two cannot drift apart: after advance(2)
    // it is 9:00:02.
    std::function<QDateTime()> now = [this] { return start.addMSecs(qint64(clock.now() * 1000)); };
    // Members are initialised in the order of declaration, so this has to stay below the clock and
    // the wall-time function it is given.
    MeetingsOnboardingPlayback playback{{clock, now, QStringLiteral("en")}};
    TourFrameClock frames;
    QWidget tour;
    ProductSurface* surface = nullptr;
};

TEST(ProductSurfaceOffScreen, NothingMovesWhileHiddenAndThePlaybackGoesOnWhenShown)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "full motion");
        {
            // In a block of its own, so that this demo's destructor clears the shared motion
            // source before the next demo sets one. The other way round, the next demo would lose
            // its preference.
            OffScreenDemo demo(reduceMotion, TourStep::record);
            demo.clock.advance(2);
            // With full motion the transcript is still being revealed after two seconds; with
            // reduced motion nothing is left running.
            EXPECT_EQ(demo.playback.hasRunningTasks(), !reduceMotion);
            demo.tour.hide();
            // This counts all timers on the scheduler, whoever started them, and not just the
            // playback's.
            EXPECT_EQ(demo.clock.pendingCount(), 0) << "a timer ran on in the hidden record step";
            demo.tour.show();
            EXPECT_EQ(demo.playback.hasRunningTasks(), !reduceMotion) << "the reveal did not take up again";
        }
        OffScreenDemo demo(reduceMotion, TourStep::summary);
        MeetingViewModel& vm = demo.playback.vm();
        demo.clock.advance(10);
        // The rest of the test plays the meeting in its review, so there is no point in going on
        // without it.
        ASSERT_EQ(vm.phase(), MeetingPhase::review);
        vm.playback().togglePlayback();
        ASSERT_TRUE(vm.isPlaying());
        demo.clock.advance(1);
        const double playhead = vm.playbackPosition().playhead();
        demo.tour.hide();
        EXPECT_FALSE(vm.isPlaying());
        EXPECT_EQ(demo.clock.pendingCount(), 0) << "the review's playback ticked on while hidden";
        // Five seconds pass while hidden and must leave no trace in the playhead.
        demo.clock.advance(5);
        EXPECT_EQ(vm.playbackPosition().playhead(), playhead);
        demo.tour.show();
        EXPECT_TRUE(vm.isPlaying()) << "the playback did not go on when shown again";
        // Compared before the clock moves again: playing resumes exactly where it stopped, without
        // catching up on the hidden seconds.
        EXPECT_EQ(vm.playbackPosition().playhead(), playhead);
    }
}

TEST(ProductSurfaceRealWindow, HostsTheMeetingWindowShieldedInTheNotesStep)
{
    test::ManualClock clock;
    TourFrameClock frames;
    ScriptedMotionPreference motion{true};
    ReducedMotion::shared().setSource(&motion);
    RecordingPlayback playback;
    MeetingViewModel model{false, true, MeetingTiming{clock, [&clock] { return clock.elapsed(); }}};
    model.setPhase(MeetingPhase::review);
    TourContent tour;
    tour.setProperty(ProductSurface::kTourContentProperty, true);
    tour.resize(800, 700);
    // With an empty callback the surface builds the real window, which the cast below confirms.
    auto* surface = new ProductSurface(
        model, playback, {}, frames, clock, [&clock] { return clock.now(); }, &tour);
    surface->setGeometry(20, 100, 640, 380);
    surface->setStep(TourStep::notes);
    tour.show();
    auto* window = qobject_cast<MeetingWindowView*>(surface->hostedView());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(732, 500));
    EXPECT_TRUE(window->isReadOnly());

    // No control or text of the real window keeps the focus or lets text
    // be selected (the window's own key sink may hold it; its keys are
    // eaten in this step).
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
        // Containers and hidden widgets are passed over; only visible buttons and text widgets are
        // put to the test.
        if (!widget->isVisible() || !control)
            continue;
        widget->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents(); // the window's activation gives its focus child the focus
        EXPECT_FALSE(widget->hasFocus()) << widget->metaObject()->className();
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            // Read-only text can still be selected, so the interaction flags have to be off as
            // well.
            EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);
        }
        if (auto* text = qobject_cast<QTextEdit*>(widget)) {
            EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);
        }
    }

    // A click on the window's first control reaches it only in the summary step.
    QAbstractButton* control = nullptr;
    // The first visible and enabled button is kept. A disabled one emits nothing in any step and
    // would make the zero below meaningless.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && !control)
            control = button;
    ASSERT_NE(control, nullptr);
    // One spy covers both steps, so the count must stay at 0 in the notes step and go to 1 in the
    // summary.
    QSignalSpy pressed(control, &QAbstractButton::pressed);
    QTest::mousePress(control, Qt::LeftButton);
    QTest::mouseRelease(control, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 0);
    surface->setStep(TourStep::summary);
    EXPECT_EQ(surface->hostedView(), window); // the same window, not rebuilt
    QTest::mousePress(control, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    // The press is already counted; the release keeps the button from being left held down.
    QTest::mouseRelease(control, Qt::LeftButton);
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace
} // namespace velm
