#pragma once

#include "ui/settings/SettingsPage.h"
#include "ui/settings/general/TapMixerCallout.h"

#include <functional>

class QAbstractButton;
class QSlider;

namespace velm {

class ConfigurationToggle;
class PlaybackSuppressionPicker;
class SettingsScrollView;
class TapMixerSetup;
class TopBar;
class UserDefaults;
class VelmoSegmentedPicker;

/// The "Sound" page: the start and stop sounds (theme, volume, preview),
/// what other audio does while the user records (the global default), the
/// Zuruve set-up callout, and whether the microphone volume is raised when
/// a recording starts. Every value is a stored setting that the sound
/// effects, the recorder and the playback suppression read when they need it.
class AudioView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr auto kAdjustInputVolumeKey = "adjustInputVolume";
    static constexpr auto kDefaultPlaybackBehaviorKey = "defaultPlaybackBehavior";
    static constexpr auto kSoundEffectOffTag = "off";

    struct Dependencies {
        UserDefaults& defaults;
        TapMixerSetup& tapMixerSetup;
        TapMixerCallout::GuideLinks guideLinks;
        /// The sound effects: previews and the volume applied to what plays.
        std::function<void()> playStart;
        std::function<void()> playStop;
        std::function<void(double)> applyVolume;
        /// Whether this computer can run Zuruve at all.
        bool muffleAvailable = false;
        /// The microphone button of the top bar; may be empty.
        std::function<QWidget*(QWidget* parent)> microphoneButton;
    };

    explicit AudioView(Dependencies dependencies, QWidget* parent = nullptr);

    QString title() const override;

    /// The theme segments' selection: the stored theme, "off" while effects
    /// are off; an unknown stored theme selects nothing.
    static QVariant themeSelection(const UserDefaults& defaults);
    /// The stored volume as the slider shows it: 0.1 to 1.0, 1.0 when unreadable.
    static double shownVolume(const UserDefaults& defaults);

    VelmoSegmentedPicker* themePicker() const { return m_theme; }
    QSlider* volumeSlider() const { return m_volume; }
    QAbstractButton* startPreviewButton() const { return m_startPreview; }
    QAbstractButton* stopPreviewButton() const { return m_stopPreview; }
    PlaybackSuppressionPicker* playbackPicker() const { return m_playback; }
    TapMixerCallout* callout() const { return m_callout; }
    ConfigurationToggle* adjustInputVolumeToggle() const { return m_adjustInputVolume; }
    TopBar* topBar() const { return m_topBar; }

private:
    QWidget* buildEffectsCard(QWidget* parent);
    QWidget* buildRecordingGroup(QWidget* parent);
    void chooseTheme(const QVariant& value);
    void volumeMoved(int step);
    void syncEffects();

    Dependencies m_deps;
    TopBar* m_topBar = nullptr;
    SettingsScrollView* m_scroll = nullptr;
    VelmoSegmentedPicker* m_theme = nullptr;
    QSlider* m_volume = nullptr;
    QAbstractButton* m_startPreview = nullptr;
    QAbstractButton* m_stopPreview = nullptr;
    PlaybackSuppressionPicker* m_playback = nullptr;
    TapMixerCallout* m_callout = nullptr;
    ConfigurationToggle* m_adjustInputVolume = nullptr;
};

} // namespace velm
