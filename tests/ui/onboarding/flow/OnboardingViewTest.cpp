/*
 * Drives the onboarding view through its stored step number and checks what follows: the page
 * shown, how moving on or back rewrites the number, what completion records and in which order,
 * and whether the steps can be read and worked by keyboard and screen reader. The view's tests
 * share a fixture that keeps settings in memory and writes tracked events and the close call into
 * one journal, so their order can be compared as a list. The step must be stored before the view
 * is built, since construction picks the page. The welcome page's entrance is tested on its own.
 * Palette, motion clock and motion source outlive a test, so the tests that set them reset them at
 * the end.
 */
#include "ui/onboarding/flow/OnboardingView.h"
#include "ManualDelays.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"
#include "support/GlyphContrast.h"
#include "ui/aurora/AuroraView.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/ManualAnimationDriver.h"
#include "ui/onboarding/flow/AccessibilityPage.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/OnboardingDictationSetup.h"
#include "ui/onboarding/flow/OnboardingShortcutPage.h"
#include "ui/onboarding/flow/WelcomePage.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::ManualDelays;
using Page = OnboardingSteps::Page;

class OnboardingViewTest : public ::testing::Test {
protected:
    OnboardingServices services()
    {
        OnboardingServices parts{defaults, bus, knobs};
        parts.delays = &delays;
        // Reads the completion flag at the moment of the call, so a journal line also shows
        // whether the flag was stored before the event was sent.
        parts.track = [this](const QString& event, const QJsonObject& properties) {
            // The two-string arg() fills %1 and %2 in one pass, the number then takes %3 and the
            // flag, printed as 0 or 1, takes %4.
            journal << QStringLiteral("%1 %2 %3 completed=%4")
                           .arg(event, properties.value("step").toString())
                           .arg(properties.value("value").toInteger())
                           .arg(defaults.boolValue("completedOnboarding"));
        };
        return parts;
    }
    // The close action just writes to the journal, so the view stays alive and can be examined
    // after completion. The view is returned unshown; tests that need focus, exposure or drawn
    // frames show it themselves.
    std::unique_ptr<OnboardingView> makeView()
    {
        auto view = std::make_unique<OnboardingView>(services(), [this] { journal << "close"; });
        view->resize(480, 600);
        return view;
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    ManualDelays delays;
    QStringList journal;
};

// The page alone does not settle the look of the glow. A stored 0 and an unusable value both lead
// to the welcome page, but the fallback has the toned glow of the later steps, so text such as
// "seven" must not be read as 0.
TEST_F(OnboardingViewTest, StoredProgressChoosesThePage)
{
    struct Case {
        QVariant stored;
        Page page;
        const char* pageName;
        bool toned;
    };
    const Case cases[] = {
        {0, Page::welcome, "WelcomePage", false},
        {1, Page::permissions, "AccessibilityPage", true},
        {2, Page::audioDevice, "AudioDevicePage", true},
        {3, Page::shortcut, "OnboardingShortcutPage", true},
        {4, Page::dictationSetup, "OnboardingDictationSetup", true},
        {"3", Page::shortcut, "OnboardingShortcutPage", true}, // the settings file keeps numbers as text
        {7, Page::welcome, "WelcomePage", true},
        {-1, Page::welcome, "WelcomePage", true},
        {"seven", Page::welcome, "WelcomePage", true},
    };
    for (const Case& c : cases) {
        defaults.setValue("onboardingProgress", c.stored);
        auto view = makeView();
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(view->page(), c.page);
        ASSERT_TRUE(view->currentPage());
        EXPECT_EQ(view->currentPage()->objectName(), QString::fromLatin1(c.pageName));
        EXPECT_EQ(view->glow().isToned(), c.toned);
        // Hover is the exact opposite of the tone: the glow follows the pointer on the real first
        // step and on none of the others, the fallback included.
        EXPECT_EQ(view->glow().respondsToHover(), !c.toned);
    }
}

// Each case starts from a fresh view, so one step's result does not feed the next. The last case
// is the lower bound: going back from 0 stays at 0 and must not store -1, which would bring up the
// fallback page.
TEST_F(OnboardingViewTest, AdvanceAndBackFollowTheStoredValue)
{
    struct Case {
        QVariant stored;
        bool forward;
        qint64 after;
    };
    const Case cases[] = {
        {0, true, 1}, {1, true, 2}, {3, true, 4}, {2, false, 1}, {4, false, 3}, {0, false, 0},
    };
    for (const Case& c : cases) {
        defaults.setValue("onboardingProgress", c.stored);
        auto view = makeView();
        c.forward ? view->advance() : view->goBack();
        EXPECT_EQ(defaults.intValue("onboardingProgress"), c.after) << c.stored.toInt() << c.forward;
        // The casts rely on the Page enumerators having the numbers of the stored steps, 0 to 4.
        EXPECT_EQ(int(view->page()), int(c.after));
    }
}

// The button must store 1 whatever was there before. Adding one to the stored value would give 8
// from 7 and 0 from -1, and the user would stay on a welcome page.
TEST_F(OnboardingViewTest, TheFallbackWelcomeGoesToThePermissionsStep)
{
    for (const QVariant& stored : {QVariant(7), QVariant(-1), QVariant("x")}) {
        defaults.setValue("onboardingProgress", stored);
        auto view = makeView();
        auto* welcome = qobject_cast<WelcomePage*>(view->currentPage());
        ASSERT_TRUE(welcome);
        welcome->getStartedButton()->click();
        EXPECT_EQ(defaults.intValue("onboardingProgress"), 1);
        EXPECT_EQ(view->page(), Page::permissions);
    }
}

TEST_F(OnboardingViewTest, CompletionMarksReportsClosesThenOpensTheSettings)
{
    bus.addObserver(QString(notifications::openSettingsWindow), nullptr,
                    [this](const Notification&) { journal << "settings"; });
    defaults.setValue("onboardingProgress", 4);
    auto view = makeView();
    view->completeOnboarding();
    // Compared as a whole list before the event loop runs: a settings request posted inside
    // completeOnboarding() would add a third entry and fail. The `completed=1` in the first entry
    // shows that the flag is stored before the event is tracked.
    EXPECT_EQ(journal, QStringList({"onboarding_completed completed 4 completed=1", "close"}))
        << "the settings window must open only after the close";
    // The settings request comes through the event loop, so it needs this turn to arrive.
    test::spinFor(20);
    EXPECT_EQ(journal.last(), "settings");
    EXPECT_TRUE(defaults.boolValue("completedOnboarding"));
    EXPECT_EQ(defaults.intValue("onboardingProgress"), 4) << "the step is kept";
}

TEST_F(OnboardingViewTest, CompletionWithoutACloseActionStillRecordsAndOpensTheSettings)
{
    int settings = 0;
    bus.addObserver(QString(notifications::openSettingsWindow), nullptr, [&](const Notification&) { ++settings; });
    // The close action is an empty std::function here. Calling one throws, so the view has to test
    // it first and still carry on with the rest of the completion.
    OnboardingView view(services(), {});
    view.completeOnboarding();
    test::spinFor(20);
    EXPECT_TRUE(defaults.boolValue("completedOnboarding"));
    // An exact count: a second request would fail as well.
    EXPECT_EQ(settings, 1);
}

TEST_F(OnboardingViewTest, TheSetUpStepOffersTheSpeechEngineChoiceWithoutAVoiceModel)
{
    defaults.setValue("onboardingProgress", 4);
    // Keeps the callback that the view passes to the form, so the test can report a save without a
    // real form.
    std::function<void()> announceSave;
    OnboardingServices parts = services();
    parts.speechEngineChoice = [&](QWidget* parent, std::function<void()> onSaved) {
        announceSave = onSaved;
        return new QWidget(parent);
    };
    OnboardingView view(parts, [this] { journal << "close"; });
    auto* setup = qobject_cast<OnboardingDictationSetup*>(view.currentPage());
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->state(), OnboardingDictationSetup::State::speechEngineChoice);
    // Set while the view was constructed, which shows that the factory was called for this step
    // without the view being shown.
    ASSERT_TRUE(announceSave);
    // Plays the part of a form that has just saved an engine: the step must leave the choice and
    // offer the practice by itself.
    announceSave();
    test::spinFor(20);
    EXPECT_EQ(setup->state(), OnboardingDictationSetup::State::ready);
    EXPECT_TRUE(setup->practice());
}

// Walked by Tab, the engine step stops only at controls a screen reader can
// name: its scrolling pane is no stop of its own.
TEST_F(OnboardingViewTest, TheEngineStepsTabStopsAreAllNamed)
{
    defaults.setValue("onboardingProgress", 4);
    OnboardingServices parts = services();
    // Two named fields give the walk known stops inside the pane. The save callback is ignored, so
    // the step stays on the choice throughout.
    parts.speechEngineChoice = [](QWidget* parent, std::function<void()>) {
        auto* form = new QWidget(parent);
        auto* column = new QVBoxLayout(form);
        for (const char* name : {"Provider", "API Key"}) {
            auto* field = new QLineEdit(form);
            field->setAccessibleName(QString::fromLatin1(name));
            column->addWidget(field);
        }
        return form;
    };
    OnboardingView view(parts, [] {});
    view.show();
    view.activateWindow();
    // Without an active window QApplication::focusWidget() is null and the walk would end at its
    // first press.
    ASSERT_TRUE(test::waitUntil([&] { return view.isActiveWindow(); }));
    QStringList unnamed;
    QList<QWidget*> seen;
    // Ends when Tab reaches a widget already seen or loses the focus: with three stops the fourth
    // press is back on the first one. The 30 is a bound for a chain that does not come round.
    for (int press = 0; press < 30; ++press) {
        // Before the first press nothing may have the focus yet, so the key then goes to the
        // window itself.
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* to = QApplication::focusWidget();
        if (!to || seen.contains(to))
            break;
        seen << to;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(to);
        // A name of blanks counts as no name, since a screen reader has nothing to say for it.
        if (!node || node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(to->metaObject()->className());
    }
    // The two fields alone make two stops. This keeps a walk that broke off at once from passing
    // with an empty list of unnamed controls.
    EXPECT_GE(seen.size(), 2);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

// The line under the engine step's heading stands where the glow drifts: it
// reads at 4.5:1 on every frame of it, light and dark, not only on the
// window's grey.
TEST_F(OnboardingViewTest, TheEngineChoicesLineReadsOnEveryFrameOfTheGlow)
{
    double now = 0;
    // The clock reads the local `now` by reference, so it has to be taken out again before this
    // test returns.
    setMotionClockForTesting([&now] { return now; });
    test::ManualAnimationDriver driver;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the view is built, so its widgets start with the colours being measured.
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        defaults.setValue("onboardingProgress", 4);
        auto view = makeView();
        view->show();
        AuroraView& aurora = view->glow().aurora();
        // Both are needed before stepping: a window that is not exposed is not painted, and the
        // frame count waited for below would stand still.
        ASSERT_TRUE(test::waitUntil([&] { return view->windowHandle()->isExposed() && aurora.isRunning(); }));
        auto* line = view->findChild<QLabel*>("speechEngineChoiceDetail");
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->text().startsWith("Use a cloud provider"));
        // Above 21, the highest contrast ratio WCAG's formula can give, so the first picture
        // replaces it.
        double worst = 100;
        int worstShot = -1;
        QImage previous;
        int changes = 0;
        // Two minutes of the drift, a picture every second. The glow's time
        // moves only with the frames it draws (a fifteenth of a second at
        // most each): a frame per step.
        for (int shot = 0; shot < 120; ++shot) {
            // Fifteen frames of 1/15 s make the one second between pictures, so 120 pictures take
            // 1800 frames for each palette.
            for (int frame = 0; frame < 15; ++frame) {
                // Read before time moves, so the wait below accepts a frame drawn for this step
                // and not an earlier one. Moving on without it could merge two steps into one
                // frame, and the glow would fall behind the clock.
                const int drawn = aurora.framesDrawn();
                now += 1.0 / 15;
                // 67 ms is the 1/15 s just added to the clock, rounded to whole milliseconds; both
                // must move by the same amount.
                driver.advanceBy(67);
                ASSERT_TRUE(test::waitUntil([&] { return aurora.framesDrawn() > drawn; }));
            }
            const QImage picture = view->grab().toImage();
            // The label's place in the window's coordinates, because the picture is of the whole
            // window.
            const QRect area(line->mapTo(view.get(), QPoint()), line->size());
            const QImage under = picture.copy(area);
            // The first picture differs from the empty image and counts as a change, so 120 is the
            // most there can be.
            if (under != previous)
                ++changes;
            previous = under;
            const double ratio = test::glyphContrast(picture, area);
            if (ratio < worst) {
                worst = ratio;
                worstShot = shot;
            }
        }
        // More than half of the pictures must differ. A glow that stood still would otherwise pass
        // the contrast check on a single frame.
        EXPECT_GT(changes, 60) << "the glow drifts under the line";
        // Shot 0 is taken after a full second of drift, hence the one added.
        EXPECT_GE(worst, 4.5) << "at second " << worstShot + 1 << " of the drift";
    }
    QApplication::setPalette(AppearanceService::lightPalette());
    // An empty function takes out the clock that refers to `now`, which ends with this test.
    setMotionClockForTesting({});
}

// No voice model and no engine form are set up here, so the step starts on the choice, with the
// button that goes on without an engine.
TEST_F(OnboardingViewTest, ContinueUnderTheChoiceCompletesWithoutThePractice)
{
    defaults.setValue("onboardingProgress", 4);
    auto view = makeView();
    auto* setup = qobject_cast<OnboardingDictationSetup*>(view->currentPage());
    ASSERT_TRUE(setup);
    auto* finish = setup->findChild<OnboardingContinueButton*>("continueWithoutPractice");
    ASSERT_TRUE(finish);
    EXPECT_EQ(finish->title(), "Continue without an engine");
    // The first press says what going on without an engine means, and ends nothing.
    auto* consequence = setup->findChild<QLabel*>("noEngineConsequence");
    ASSERT_TRUE(consequence);
    // isHidden() and not isVisible(): the view is not shown in this test, so isVisible() would be
    // false both before and after the click.
    EXPECT_TRUE(consequence->isHidden());
    finish->click();
    EXPECT_FALSE(consequence->isHidden());
    EXPECT_TRUE(consequence->text().contains("Dictation will not work"));
    EXPECT_TRUE(consequence->text().contains("Settings \u2192 Models library"));
    EXPECT_FALSE(defaults.boolValue("completedOnboarding"));
    EXPECT_FALSE(journal.contains("close"));
    // The same button completes on the second press, once the consequence is on display.
    finish->click();
    EXPECT_TRUE(defaults.boolValue("completedOnboarding"));
    EXPECT_TRUE(journal.contains("close"));
}

} // namespace
} // namespace velm

namespace velm {
namespace {

TEST(WelcomePageTest, TheWordmarkRisesInAndTheTaglineFollows)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        // The argument says that motion is wanted, the reverse of `reduced`.
        ScriptedMotionPreference motion(!reduced);
        // Shared by the whole process, and set before the page is built so that its entrance
        // starts in the mode under test.
        ReducedMotion::shared().setSource(&motion);
        UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
        NotificationCenter bus;
        OnboardingKnobs knobs;
        WelcomePage page(OnboardingServices{defaults, bus, knobs}, {});
        page.resize(480, 600);
        page.show();
        // Null when the element has no effect, which is how the test recognises an element that
        // has come to rest.
        auto poseOf = [](QWidget* element) { return qobject_cast<OnboardingPoseEffect*>(element->graphicsEffect()); };
        ASSERT_TRUE(poseOf(page.wordmark()));
        ASSERT_TRUE(poseOf(page.tagline()));
        // Read straight after show(), before the event loop can run a frame, so this is the
        // starting pose. Reduced motion keeps the fade from 0 and drops just the rise.
        EXPECT_DOUBLE_EQ(poseOf(page.wordmark())->pose().opacity, 0);
        EXPECT_DOUBLE_EQ(poseOf(page.wordmark())->pose().y, reduced ? 0 : knobs.entranceRise());
        // An element at rest has no effect and is fully drawn.
        auto opacityOf = [&](QWidget* element) {
            auto* pose = poseOf(element);
            return pose ? pose->pose().opacity : 1.0;
        };
        // The tagline runs the wordmark's curve 0.1 s later, so however late
        // the event loop gets to a frame, it is never ahead of the wordmark.
        bool taglineEverAhead = false;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // Both opacities are read in one call, with no event handled in between, so they
                // belong to the same moment.
                const qreal wordmark = opacityOf(page.wordmark());
                const qreal tagline = opacityOf(page.tagline());
                // Latched, so one bad frame is remembered however many good ones follow. Strictly
                // greater, because the two are equal at the start and again at rest.
                taglineEverAhead = taglineEverAhead || tagline > wordmark;
                return !poseOf(page.wordmark()) && !poseOf(page.tagline());
            },
            5000))
            << "the elements rest without an effect";
        EXPECT_FALSE(taglineEverAhead) << "the tagline follows the wordmark";
        // Taken out while `motion` still exists: it ends with this pass of the loop, and the
        // shared object would be left pointing to it.
        ReducedMotion::shared().setSource(nullptr);
    }
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// Each step, as the flow moves to it, leaves the keyboard somewhere on it:
// the old step's focus went with the old step.
TEST_F(OnboardingViewTest, EveryStepStartsWithTheFocusOnIt)
{
    // A single view is walked from 0 to 4, since the focus is at risk when one page replaces
    // another, not when a view is built on a step.
    defaults.setValue("onboardingProgress", 0);
    auto view = makeView();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return view->isActiveWindow(); }));
    for (int progress = 0; progress <= 4; ++progress) {
        SCOPED_TRACE(progress);
        // The view already stands on step 0; the other four take one advance each.
        if (progress > 0)
            view->advance();
        // Fetched again in every round, because advancing puts another page in place.
        QWidget* page = view->currentPage();
        ASSERT_NE(page, nullptr);
        // Polled, as the focus may arrive some events after the page. It counts on the page itself
        // or on anything inside it.
        EXPECT_TRUE(test::waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == page || page->isAncestorOf(focus));
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

TEST_F(OnboardingViewTest, EveryStepCanBeWorkedWithAScreenReader)
{
    // Controls the audit finds wanting that are not fixed yet, each with
    // what it lacks.
    const QStringList allowed = {};
    const struct Step {
        int progress;
        const char* name;
    } steps[] = {{0, "welcome"}, {1, "permissions"}, {2, "audio device"}, {3, "shortcut"}, {4, "dictation setup"}};
    // Five steps in two palettes make ten views, each built after its palette and step are set.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (dark ? ", dark" : ", light"));
            defaults.setValue("onboardingProgress", step.progress);
            auto view = makeView();
            // Lets show() lay out and polish the view as if visible, without putting a window on
            // the screen.
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->show();
            // Lets pending layout and paint work finish first, so the audits meet the step as a
            // user would.
            QApplication::processEvents();
            QStringList findings = test::auditAccessibleTree(view.get(), allowed);
            // Both audits go into one list, so a failure reports everything wrong with the step at
            // once.
            findings << test::auditLabelContrast(view.get());
            EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
        }
    }
    // The palette belongs to the application and would carry over as dark into the tests that
    // follow.
    QApplication::setPalette(AppearanceService::lightPalette());
}

} // namespace
} // namespace velm
