// The Sound page off screen, on in-memory settings and counting sound effects.
#include "ui/settings/general/AudioView.h"
#include "ui/settings/general/TapMixerReadings.h"
#include "ui/settings/general/TapMixerSetup.h"

#include "audio/SoundEffectManager.h"
#include "modes/PlaybackSuppression.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/modes/PlaybackSuppressionPicker.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "util/UserDefaults.h"

#include "support/ReadingOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Drives a real AudioView through its widgets and signals, then checks what reached the in-memory
// settings and which sound callbacks ran. Starting values have to be stored before page() is
// called, because the tests compare them with the state the page opens in. The callbacks append to
// plays and volumes, so both the order and the number of calls can be compared. The view refers to
// the fixture's objects and its callbacks capture the fixture, so each test keeps it as a local
// that is destroyed first.
struct AudioViewFixture : ::testing::Test {
    std::unique_ptr<AudioView> page()
    {
        AudioView::Dependencies dependencies{defaults, setup, {}, {}, {}, {}, false, {}};
        // Reads the theme when the callback runs, not when the page is built, so a recorded
        // start:classic proves the choice was stored before the preview was asked for.
        dependencies.playStart = [this] { plays << QStringLiteral("start:") + defaults.stringValue(QStringLiteral("soundEffectTheme")); };
        dependencies.playStop = [this] { plays << QStringLiteral("stop"); };
        dependencies.applyVolume = [this](double volume) { volumes << volume; };
        auto view = std::make_unique<AudioView>(std::move(dependencies));
        view->resize(640, 700);
        return view;
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    TapMixerReadings readings;
    test::ManualScheduler clock;
    // Holds pointers to readings and clock, so both are declared above it: they are built before
    // it and destroyed after it.
    TapMixerSetup setup{{&readings, &clock, {}, {}}};
    QStringList plays;
    QList<double> volumes;
};

TEST_F(AudioViewFixture, ChoosingAThemeStoresItAndPreviewsItOnce)
{
    defaults.setValue(QStringLiteral("enableSoundEffects"), false);
    auto view = page();
    EXPECT_EQ(view->themePicker()->selection().toString(), QStringLiteral("off"));
    EXPECT_FALSE(view->volumeSlider()->isEnabled());
    EXPECT_FALSE(view->startPreviewButton()->isEnabled());
    EXPECT_FALSE(view->stopPreviewButton()->isEnabled());

    // One signal has to do three things: turn the switch on, store the theme and start a single
    // preview.
    emit view->themePicker()->selectionChosen(QStringLiteral("classic"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("enableSoundEffects")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("soundEffectTheme")), QStringLiteral("classic"));
    EXPECT_EQ(plays, QStringList{QStringLiteral("start:classic")});
    EXPECT_TRUE(view->volumeSlider()->isEnabled());
    EXPECT_TRUE(view->startPreviewButton()->isEnabled());

    // Off keeps the theme, so choosing it again restores it.
    emit view->themePicker()->selectionChosen(QStringLiteral("off"));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("enableSoundEffects")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("soundEffectTheme")), QStringLiteral("classic"));
    EXPECT_EQ(plays.size(), 1);
    // An invalid QVariant stands for no selection. The count stays at the one preview from
    // choosing classic.
    emit view->themePicker()->selectionChosen(QVariant());
    EXPECT_EQ(plays.size(), 1) << "an empty selection is ignored";
}

TEST_F(AudioViewFixture, SliderPlaysNothingWhileDraggedAndOnceAtRelease)
{
    auto view = page();
    QSlider* slider = view->volumeSlider();
    // The slider counts in tenths: position 10 is volume 1.0, which is shown here with nothing
    // stored.
    EXPECT_EQ(slider->value(), 10);
    // Marking the handle as held turns the moves below into a drag, during which the volume is
    // applied but no sound plays.
    slider->setSliderDown(true);
    for (int step = 9; step >= 3; --step)
        slider->setSliderPosition(step);
    EXPECT_TRUE(plays.isEmpty());
    EXPECT_FALSE(volumes.isEmpty());
    // The loop ends on position 3, and 3 / 10 gives 0.3.
    EXPECT_DOUBLE_EQ(volumes.last(), 0.3);
    // Releasing the handle is what plays the stop sound. Comparing the whole list also rules out a
    // start sound or a second stop.
    slider->setSliderDown(false);
    EXPECT_EQ(plays, QStringList{QStringLiteral("stop")});
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("soundEffectVolume")), 0.3);
    EXPECT_EQ(slider->minimum(), 1) << "never below 0.1";
}

TEST_F(AudioViewFixture, StoredValuesOutsideTheTablesAreShownButNotRewritten)
{
    struct Case {
        QVariant volume;
        double shown;
    };
    // 5.0 is cut to the top of the range, 0.01 is raised to the lowest step, text that is no
    // number counts as full volume, and 0.44 goes to the nearest tenth, 0.4.
    const Case cases[] = {{5.0, 1.0}, {0.01, 0.1}, {QStringLiteral("loud"), 1.0}, {0.44, 0.4}};
    for (const Case& c : cases) {
        defaults.setValue(QStringLiteral("soundEffectVolume"), c.volume);
        EXPECT_DOUBLE_EQ(AudioView::shownVolume(defaults), c.shown) << c.volume.toString().toStdString();
    }
    // Stored again because the loop above left 0.44 behind.
    defaults.setValue(QStringLiteral("soundEffectVolume"), 5.0);
    defaults.setValue(QStringLiteral("soundEffectTheme"), QStringLiteral("disco"));
    defaults.setValue(QStringLiteral("defaultPlaybackBehavior"), QStringLiteral("loud"));
    auto view = page();
    EXPECT_FALSE(view->themePicker()->selection().isValid()) << "an unknown theme selects no segment";
    EXPECT_EQ(view->volumeSlider()->value(), 10);
    // An unknown behaviour falls back to pause, unlike an unknown theme, which leaves the picker
    // without a selection.
    EXPECT_EQ(view->playbackPicker()->selection(), PlaybackSuppression::pause);
    // Read raw, not through shownVolume(), which would turn 5.0 into 1.0 and hide whether the page
    // had rewritten it.
    EXPECT_EQ(defaults.value(QStringLiteral("soundEffectVolume")).toDouble(), 5.0);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("soundEffectTheme")), QStringLiteral("disco"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("defaultPlaybackBehavior")), QStringLiteral("loud"));
    // Opening the page must not apply a volume either; only moving the slider does so in these
    // tests.
    EXPECT_TRUE(volumes.isEmpty());
}

TEST_F(AudioViewFixture, PlaybackChoiceAndMicrophoneSwitchAreStored)
{
    auto view = page();
    EXPECT_EQ(view->playbackPicker()->selection(), PlaybackSuppression::pause);
    emit view->playbackPicker()->selectionChosen(PlaybackSuppression::duck);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("defaultPlaybackBehavior")), QStringLiteral("duck"));
    // An empty choice must leave the stored duck alone, not clear it or return to pause.
    emit view->playbackPicker()->selectionChosen(std::nullopt);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("defaultPlaybackBehavior")), QStringLiteral("duck"));

    EXPECT_TRUE(view->adjustInputVolumeToggle()->value());
    view->adjustInputVolumeToggle()->setValue(false);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("adjustInputVolume")));
}

TEST_F(AudioViewFixture, EveryControlHasAnAccessibleName)
{
    auto view = page();
    const QList<QWidget*> controls{view->themePicker(), view->volumeSlider(), view->startPreviewButton(),
                                   view->stopPreviewButton(), view->adjustInputVolumeToggle(),
                                   &view->playbackPicker()->picker()};
    for (QWidget* control : controls)
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
}

TEST_F(AudioViewFixture, TabFollowsTheReadingOrder)
{
    auto view = page();
    // Shown and laid out first, since widgets have no final positions to compare with the tab
    // order before that.
    view->show();
    QApplication::processEvents();
    const QList<QWidget*> chain = test::tabChain(view.get());
    // A chain that came back empty would have no breaks and pass the check below, so a minimum
    // length is required.
    EXPECT_GE(chain.size(), 3);
    const QStringList breaks = test::readingOrderBreaks(chain);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(u'\n').toStdString();
}

} // namespace
} // namespace velm
