// Which box the Zuruve callout shows, and the box on screen driving the set-up.
#include "ui/settings/general/RevealingCallout.h"
#include "ui/settings/general/TapMixerCallout.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"

#include "ui/kit/ManualScheduler.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velm {
namespace {

using Box = TapMixerCallout::Box;

// A case may meet several rules at once, and its expected box shows which rule comes first. Muffle
// being off hides even a conflict, and a conflict with a mixer comes before the untested apps.
TEST(TapMixerCalloutTest, ChoosesTheBoxByTheFirstRuleThatApplies)
{
    struct Case {
        const char* name;
        bool muffle;
        TapMixerStatus status;
        std::vector<UnverifiedAudioApp> untested;
        Box expected;
    };
    // soundSource and fineTune lead to the set-up box, while eqMac leads to the unsupported one,
    // so the mixer inside the conflict matters as well as the conflict itself.
    const Case cases[] = {
        {"muffle off", false, TapMixerStatus::conflict(TapMixer::soundSource), {UnverifiedAudioApp::fader}, Box::none},
        {"nothing running", true, {}, {}, Box::none},
        {"auto set-up mixer", true, TapMixerStatus::conflict(TapMixer::fineTune), {}, Box::setUp},
        {"conflict wins", true, TapMixerStatus::conflict(TapMixer::soundSource), {UnverifiedAudioApp::fader},
         Box::setUp},
        {"unsupported mixer", true, TapMixerStatus::conflict(TapMixer::eqMac), {UnverifiedAudioApp::fader},
         Box::unsupportedApp},
        {"untested apps", true, TapMixerStatus::chained({1}), {UnverifiedAudioApp::fader}, Box::untestedApps},
    };
    for (const Case& c : cases) {
        // Each case gets its own objects, so no reading carries over. The readings and the clock
        // come before the set-up because it holds pointers to both and must be destroyed first.
        TapMixerReadings readings;
        test::ManualScheduler clock;
        TapMixerSetup setup({&readings, &clock, {}, {}});
        readings.setMuffleSelected(c.muffle);
        readings.setStatus(c.status);
        readings.setUnverifiedApps(c.untested);
        // The clock is not advanced, so the choice has to follow from what the readings hold now
        // and not from a change delivered later.
        EXPECT_EQ(TapMixerCallout::chooseBox(setup).first, c.expected) << c.name;
    }
}

TEST(TapMixerCalloutTest, SetUpRowShowsTheButtonThenTheSpinnerThenTheConfirmation)
{
    TapMixerReadings readings;
    test::ManualScheduler clock;
    // Keeps the callback of the automatic set-up, so the test decides when the set-up reports its
    // end and can look at the row while it is still running.
    std::function<void(std::optional<QString>)> finish;
    TapMixerSetup setup({&readings, &clock,
                         [&finish](TapMixer, std::function<void(std::optional<QString>)> finished) {
                             finish = std::move(finished);
                         },
                         {}});
    readings.setMuffleSelected(true);
    readings.setStatus(TapMixerStatus::conflict(TapMixer::soundSource));
    TapMixerCallout callout(setup, {});
    EXPECT_EQ(callout.box(), Box::setUp);
    EXPECT_EQ(setup.phase(), TapMixerSetup::Phase::showing) << "the row on screen calls show";
    ASSERT_TRUE(callout.setUpButton());
    EXPECT_TRUE(callout.setUpButton()->isEnabled());

    callout.setUpButton()->click();
    EXPECT_EQ(setup.phase(), TapMixerSetup::Phase::settingUp);
    // The button is asked for again after the click, so the check does not depend on the same
    // button object surviving the change of phase.
    ASSERT_TRUE(callout.setUpButton());
    EXPECT_FALSE(callout.setUpButton()->isEnabled());
    EXPECT_TRUE(callout.callout()->isContentShown()) << "the same row does not replay its reveal";

    // nullopt reports a run without an error. The chained status is what confirms it, and
    // advancing by 0 delivers that status without letting time pass.
    finish(std::nullopt);
    readings.setStatus(TapMixerStatus::chained({5}));
    clock.advance(0);
    EXPECT_EQ(callout.box(), Box::done);
    const auto labels = callout.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.front()->text().contains(QStringLiteral("SoundSource")));
    // The test never calls doneBoxShown itself, so the callout has to start the countdown when its
    // done box appears. The extra 0.1 puts the clock clearly past the limit.
    clock.advance(TapMixerSetup::kDoneSeconds + 0.1);
    EXPECT_EQ(setup.phase(), TapMixerSetup::Phase::idle);
    EXPECT_EQ(callout.box(), Box::none);
}

TEST(TapMixerCalloutTest, FailureSentenceLinksToTheManualSteps)
{
    TapMixerReadings readings;
    test::ManualScheduler clock;
    TapMixerSetup setup({&readings, &clock,
                         [](TapMixer, std::function<void(std::optional<QString>)> finished) {
                             // The callback runs inside the click, so the failure is already known
                             // when click() returns and the phase can be checked without advancing
                             // the clock.
                             finished(QStringLiteral("unsupported"));
                         },
                         {}});
    readings.setMuffleSelected(true);
    readings.setStatus(TapMixerStatus::conflict(TapMixer::soundSource));
    TapMixerCallout callout(setup, {QUrl(QStringLiteral("https://example.invalid/manual")), {}, {}});
    callout.setUpButton()->click();
    EXPECT_EQ(setup.phase(), TapMixerSetup::Phase::showing);
    // The label is looked up by its object name, so renaming it in the callout breaks this test.
    auto* subtitle = callout.findChild<QLabel*>(QStringLiteral("TapMixerCalloutSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_TRUE(subtitle->text().contains(QStringLiteral("Couldn't set it up automatically.")));
    EXPECT_TRUE(subtitle->text().contains(QStringLiteral("href=\"https://example.invalid/manual\"")));
}

TEST(RevealingCalloutTest, OpensToTheContentHeightAndFollowsItsChanges)
{
    auto* label = new QLabel(QStringLiteral("One line"));
    RevealingCallout callout(label);
    callout.resize(300, 0);
    EXPECT_EQ(callout.heightForWidth(300), 0) << "a new box starts closed";
    // Jumps to the open state, so the height can be measured without waiting for the reveal to
    // play.
    callout.finishReveal();
    const int oneLine = callout.heightForWidth(300);
    // The padding counts twice, once above and once below the content.
    EXPECT_EQ(oneLine, label->sizeHint().height() + 2 * RevealingCallout::kPadding);
    label->setWordWrap(true);
    label->setText(QStringLiteral("A much longer text that has to wrap onto more than one line at this width, "
                                  "and then onto a third one as well"));
    // The box is already open, so the new height must show without a second finishReveal.
    EXPECT_GT(callout.heightForWidth(300), oneLine);

    RevealingCallout empty(new QWidget);
    // Content without any height gives a box of height 0, not one made of two bare paddings.
    empty.finishReveal();
    EXPECT_EQ(empty.heightForWidth(300), 0);
}

} // namespace
} // namespace velm
