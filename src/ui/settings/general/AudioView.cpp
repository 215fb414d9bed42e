/*
 * Builds the page for recording sounds and keeps its controls in step with the stored settings. A
 * user's choice is written to the store first and then, for the sound effects, previewed through
 * optional callbacks. Observers on the store bring changes back into the theme, volume and
 * playback controls, so the store, not the widgets, holds the state. syncEffects() does this for
 * the effects card and blocks the slider's signals meanwhile, which keeps a shown value from being
 * taken for a user's change.
 */
#include "ui/settings/general/AudioView.h"

#include "audio/SoundEffectManager.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/modes/PlaybackSuppressionPicker.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/StoredSettingValues.h"
#include "ui/settings/TopBar.h"
#include "ui/settings/general/TapMixerSetup.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// A plain button showing one symbol at 75 % opacity.
class SpeakerPreviewButton final : public ButtonBase {
public:
    SpeakerPreviewButton(QString symbol, const QString& help, QWidget* parent)
        : ButtonBase(parent), m_symbol(std::move(symbol))
    {
        setToolTip(help);
        setAccessibleName(help);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(18, 18);
        KitFocusRing::attach(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 0.75 : 0.3);
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), m_symbol,
                           palette().color(QPalette::WindowText));
    }

private:
    QString m_symbol;
};

/// A row: the title, a flexible gap and the control.
QHBoxLayout* soundRowLayout(const QString& title, QWidget* row)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row));
    return line;
}

// Turns a volume into a slider step from 1 to 10: 0.25 gives 2.5 and rounds to 3, while 0 is
// raised to 0.1 and gives 1. The value must not be NaN, which would pass through the clamp and
// cannot be rounded to an integer; shownVolume() filters it out first.
int volumeStep(double volume)
{
    return int(std::lround(std::clamp(volume, 0.1, 1.0) * 10));
}

} // namespace

AudioView::AudioView(Dependencies dependencies, QWidget* parent) : SettingsPage(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("AudioView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll = new SettingsScrollView({16, 16, 20, 550}, true, this);
    stack->addWidget(m_scroll);
    QWidget* column = m_scroll->columnWidget();
    m_scroll->column()->setSpacing(18);
    // Both builders must run before the observers and syncEffects() below, which use the pickers,
    // the slider and the preview buttons without a null check.
    m_scroll->column()->addWidget(buildEffectsCard(column));
    m_scroll->column()->addWidget(buildRecordingGroup(column));
    m_scroll->column()->addStretch(1);

    m_topBar = new TopBar(title(), {}, false, this);
    // The function may be empty or return null. A placeholder of no width then takes the button's
    // place, so the top bar is given a trailing widget either way.
    QWidget* microphone = m_deps.microphoneButton ? m_deps.microphoneButton(m_topBar) : nullptr;
    if (!microphone) {
        microphone = new QWidget(m_topBar);
        microphone->setObjectName(QStringLiteral("AudioDeviceButtonSlot"));
        microphone->setFixedSize(0, 28);
    }
    m_topBar->setTrailing(microphone);

    // Another window (or the tray) may change the same settings.
    for (const char* key : {SoundEffectManager::kEnableSoundEffects, SoundEffectManager::kSoundEffectTheme,
                            SoundEffectManager::kSoundEffectVolume})
        m_deps.defaults.observe(QLatin1String(key), this, [this](const QVariant&) { syncEffects(); });
    // The picker takes the change in two parts: the raw text as its global default and the parsed
    // behaviour as its selection. Text that does not parse shows Pause, as it does when the page
    // is built.
    m_deps.defaults.observe(QLatin1String(kDefaultPlaybackBehaviorKey), this, [this](const QVariant& value) {
        const QString raw = value.toString();
        m_playback->setGlobalDefaultRaw(raw);
        m_playback->setSelection(parsePlaybackSuppression(raw).value_or(PlaybackSuppression::pause));
    });
    syncEffects();
}

QString AudioView::title() const
{
    return tr("Sound");
}

// The off switch wins over a stored theme. With effects on, a missing theme counts as simple and a
// known one is given in its raw form. An unknown one gives an invalid QVariant instead of falling
// back to simple.
QVariant AudioView::themeSelection(const UserDefaults& defaults)
{
    if (!storedSetting::boolOr(defaults, SoundEffectManager::kEnableSoundEffects, true))
        return QString::fromLatin1(kSoundEffectOffTag);
    const QVariant stored = defaults.value(QLatin1String(SoundEffectManager::kSoundEffectTheme));
    if (!stored.isValid())
        return soundEffectThemeRaw(SoundEffectTheme::simple);
    if (const auto theme = parseSoundEffectTheme(stored.toString()))
        return soundEffectThemeRaw(*theme);
    return {};
}

// Missing, non-numeric, infinite and NaN values read as full volume. Other numbers snap to the
// slider's tenths: 0.37 becomes step 4 and so 0.4, and 0 becomes 0.1.
double AudioView::shownVolume(const UserDefaults& defaults)
{
    const QVariant stored = defaults.value(QLatin1String(SoundEffectManager::kSoundEffectVolume));
    bool ok = false;
    const double volume = stored.toDouble(&ok);
    if (!stored.isValid() || !ok || !std::isfinite(volume))
        return 1.0;
    return volumeStep(volume) / 10.0;
}

QWidget* AudioView::buildEffectsCard(QWidget* parent)
{
    auto* card = new SettingsCard(18, std::nullopt, parent);
    card->setObjectName(QStringLiteral("SoundEffectsCard"));

    auto* themeRow = new QWidget(card);
    QHBoxLayout* themeLine = soundRowLayout(tr("Sound effects"), themeRow);
    themeLine->addStretch(1);
    m_theme = new VelmoSegmentedPicker(themeRow);
    QList<VelmoSegmentedPicker::Option> options;
    for (SoundEffectTheme theme : kSoundEffectThemes)
        options.append({soundEffectThemeRaw(theme), soundEffectThemeDisplayName(theme)});
    // Off is one more segment beside the themes, although it is stored under a different key;
    // chooseTheme() and themeSelection() translate between the one picker and the two settings.
    options.append({QString::fromLatin1(kSoundEffectOffTag), tr("Off")});
    m_theme->setOptions(options);
    m_theme->setAccessibleName(tr("Sound effects"));
    connect(m_theme, &VelmoSegmentedPicker::selectionChosen, this, &AudioView::chooseTheme);
    themeLine->addWidget(m_theme);
    card->rows()->addWidget(themeRow);
    card->rows()->addWidget(new ConfigurationDivider(card));

    auto* volumeRow = new QWidget(card);
    QHBoxLayout* volumeLine = soundRowLayout(tr("Volume"), volumeRow);
    volumeLine->setContentsMargins(0, 4, 0, 0);
    volumeLine->addStretch(1);
    auto* controls = new QWidget(volumeRow);
    controls->setFixedWidth(250);
    auto* controlLine = new QHBoxLayout(controls);
    controlLine->setContentsMargins(0, 0, 0, 0);
    m_startPreview = new SpeakerPreviewButton(QStringLiteral("speaker.fill"), tr("Click to play Start recording sound"),
                                              controls);
    connect(m_startPreview, &QAbstractButton::clicked, this, [this] {
        if (m_deps.playStart)
            m_deps.playStart();
    });
    m_volume = new QSlider(Qt::Horizontal, controls);
    // Whole steps stand for tenths of the volume. The range is set before valueChanged is
    // connected: lifting the slider's initial 0 to 1 emits that signal, and volumeMoved() would
    // then store 0.1 over the user's volume.
    m_volume->setRange(1, 10);
    m_volume->setSingleStep(1);
    m_volume->setPageStep(1);
    m_volume->setAccessibleName(tr("Volume"));
    connect(m_volume, &QSlider::valueChanged, this, &AudioView::volumeMoved);
    // The stop sound previews the new volume once the user lets go.
    connect(m_volume, &QSlider::sliderReleased, this, [this] {
        if (m_deps.playStop)
            m_deps.playStop();
    });
    m_stopPreview = new SpeakerPreviewButton(QStringLiteral("speaker.wave.2.fill"),
                                             tr("Click to play Stop recording sound"), controls);
    connect(m_stopPreview, &QAbstractButton::clicked, this, [this] {
        if (m_deps.playStop)
            m_deps.playStop();
    });
    controlLine->addWidget(m_startPreview);
    controlLine->addWidget(m_volume, 1);
    controlLine->addWidget(m_stopPreview);
    volumeLine->addWidget(controls);
    card->rows()->addWidget(volumeRow);
    return card;
}

QWidget* AudioView::buildRecordingGroup(QWidget* parent)
{
    auto* group = new SettingsGroup(tr("Recording"), {}, parent);
    SettingsCard* card = group->card();
    QVBoxLayout* rows = group->rows();

    auto* playbackRow = new QWidget(card);
    QHBoxLayout* playbackLine = soundRowLayout(tr("Sound while recording"), playbackRow);
    playbackLine->addStretch(1);
    const QString storedBehavior = m_deps.defaults.stringValue(QLatin1String(kDefaultPlaybackBehaviorKey));
    PlaybackSuppressionPicker::Options options;
    options.id = QStringLiteral("VelmoPickerPanel-defaultPlaybackBehavior");
    options.followsDefault = false;
    options.labelWidth = 145;
    options.panelWidth = 200;
    options.globalDefaultRaw = storedBehavior;
    options.muffleAvailable = m_deps.muffleAvailable;
    // Anything but the five raw values shows Pause; only a choice rewrites it.
    m_playback = new PlaybackSuppressionPicker(
        options, parsePlaybackSuppression(storedBehavior).value_or(PlaybackSuppression::pause), playbackRow);
    m_playback->setAccessibleName(tr("Sound while recording"));
    m_playback->picker().setAccessibleName(tr("Sound while recording"));
    connect(m_playback, &PlaybackSuppressionPicker::selectionChosen, this,
            [this](std::optional<PlaybackSuppression> selection) {
                // An empty selection names no behaviour to store, so the setting keeps its value.
                if (selection)
                    m_deps.defaults.setValue(QLatin1String(kDefaultPlaybackBehaviorKey),
                                             playbackSuppressionRaw(*selection));
            });
    playbackLine->addWidget(m_playback);
    rows->addWidget(playbackRow);

    m_callout = new TapMixerCallout(m_deps.tapMixerSetup, m_deps.guideLinks, card);
    rows->addWidget(m_callout);
    rows->addWidget(new ConfigurationDivider(card));

    auto* microphoneRow = new QWidget(card);
    QHBoxLayout* microphoneLine = soundRowLayout(tr("Automatically increase microphone volume"), microphoneRow);
    microphoneLine->addWidget(new InfoButton(tr("Sets microphone input volume to max when starting a recording. Only "
                                                "works if using system default device."),
                                             300, std::nullopt, microphoneRow));
    microphoneLine->addStretch(1);
    // With nothing stored the toggle starts on. The state goes in before toggled is connected, so
    // merely showing this default does not store it.
    m_adjustInputVolume = new ConfigurationToggle(
        storedSetting::boolOr(m_deps.defaults, kAdjustInputVolumeKey, true), microphoneRow);
    m_adjustInputVolume->setAccessibleName(tr("Automatically increase microphone volume"));
    m_adjustInputVolume->toggleSwitch()->setAccessibleName(tr("Automatically increase microphone volume"));
    connect(m_adjustInputVolume, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.defaults.setValue(QLatin1String(kAdjustInputVolumeKey), on); });
    microphoneLine->addWidget(m_adjustInputVolume);
    rows->addWidget(microphoneRow);
    return group;
}

void AudioView::chooseTheme(const QVariant& value)
{
    if (!value.isValid())
        return;
    const QString raw = value.toString();
    if (raw == QLatin1String(kSoundEffectOffTag)) {
        // The theme keeps its value, so choosing it again restores it.
        m_deps.defaults.setValue(QLatin1String(SoundEffectManager::kEnableSoundEffects), false);
        return;
    }
    const auto theme = parseSoundEffectTheme(raw);
    if (!theme)
        return;
    // Both settings are written before the preview, so that a player which reads them on demand
    // finds the effects on and the new theme in place. Going from Off back to a theme needs the
    // first write even when the theme itself has not changed.
    m_deps.defaults.setValue(QLatin1String(SoundEffectManager::kEnableSoundEffects), true);
    m_deps.defaults.setValue(QLatin1String(SoundEffectManager::kSoundEffectTheme), soundEffectThemeRaw(*theme));
    if (m_deps.playStart)
        m_deps.playStart();
}

// Step 7 stores 0.7. During a drag each step is stored and applied at once, but the stop sound
// waits for the release, so it does not start again at every step the handle passes.
void AudioView::volumeMoved(int step)
{
    const double volume = step / 10.0;
    m_deps.defaults.setValue(QLatin1String(SoundEffectManager::kSoundEffectVolume), volume);
    if (m_deps.applyVolume)
        m_deps.applyVolume(volume);
    // A keyboard step has no drag: the change is complete at once.
    if (!m_volume->isSliderDown() && m_deps.playStop)
        m_deps.playStop();
}

// Shows the stored effect settings in the card. It runs once at the end of construction and then
// when one of the three observed keys changes, so it must not write those keys itself.
void AudioView::syncEffects()
{
    const bool enabled = storedSetting::boolOr(m_deps.defaults, SoundEffectManager::kEnableSoundEffects, true);
    m_theme->setSelection(themeSelection(m_deps.defaults));
    // While the user holds the handle the slider is left alone, or a value from the store could
    // pull it away from the pointer.
    if (!m_volume->isSliderDown()) {
        // Without the blocker a changed value would emit valueChanged, and volumeMoved() would
        // store it and play the stop sound although the user moved nothing.
        const QSignalBlocker quiet(m_volume);
        m_volume->setValue(volumeStep(shownVolume(m_deps.defaults)));
    }
    // Volume and previews are disabled while the effects are off. The theme picker stays enabled,
    // as choosing a theme there is how the page turns them on again.
    m_volume->setEnabled(enabled);
    m_startPreview->setEnabled(enabled);
    m_stopPreview->setEnabled(enabled);
}

} // namespace velm
