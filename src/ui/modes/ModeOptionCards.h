#pragma once

#include "ui/modes/PlaybackSuppressionPicker.h"

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class ConfigurationToggle;
class InfoButton;
class ModeEditorSession;
class PlaybackSuppressionPicker;
class ResizingTextView;
class VelmoSegmentedPicker;

/// The two option cards of "Advanced settings": recording (sound while
/// recording, system audio, speakers) and output (autocapitalisation, auto
/// paste, script). Every control writes the editor's working copy, which
/// saves it. Main thread only.
class ModeOptionCards : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ModeEditorSession& editor;
        /// The stored "defaultPlaybackBehavior".
        QString globalPlaybackRaw = QStringLiteral("pause");
        /// The stored "autoPasteEnabled" (default true).
        bool globalAutoPasteEnabled = true;
        /// False when a stored organisation policy forbids recording system audio.
        std::function<bool()> systemAudioAllowed;
        /// Whether realtime output of the voice model excludes speaker separation.
        std::function<bool(const QString& voiceModelID)> realtimeExcludesSpeakers;
        /// Whether this computer can run Zuruve.
        bool muffleAvailable = false;
        /// The tap-mixer monitor's findings for the playback picker; null: none.
        std::function<PlaybackSuppressionPicker::TapMixerFindings()> tapMixers;
    };

    explicit ModeOptionCards(Dependencies dependencies, QWidget* parent = nullptr);

    /// Reads the working copy and the organisation rule again.
    void refresh();

    PlaybackSuppressionPicker* playbackPicker() const { return m_playback; }
    ConfigurationToggle* systemAudioToggle() const { return m_systemAudio; }
    ConfigurationToggle* speakersToggle() const { return m_speakers; }
    ConfigurationToggle* autocapitalizeToggle() const { return m_autocapitalize; }
    VelmoSegmentedPicker* autoPastePicker() const { return m_autoPaste; }
    ConfigurationToggle* scriptToggle() const { return m_scriptEnabled; }
    ResizingTextView* scriptEditor() const { return m_script; }
    QLabel* speakersCaption() const { return m_speakersCaption; }
    QLabel* systemAudioTitle() const { return m_systemAudioTitle; }
    InfoButton* systemAudioInfo() const { return m_systemAudioInfo; }

    static QString systemAudioHelp();
    static QString organizationDisabledText();
    static QString scriptPlaceholder();
    static QString autoPasteHelp(bool globalEnabled);

private:
    QWidget* buildRecordingCard();
    QWidget* buildOutputCard();

    Dependencies m_deps;
    PlaybackSuppressionPicker* m_playback = nullptr;
    ConfigurationToggle* m_systemAudio = nullptr;
    QLabel* m_systemAudioTitle = nullptr;
    InfoButton* m_systemAudioInfo = nullptr;
    ConfigurationToggle* m_speakers = nullptr;
    QLabel* m_speakersCaption = nullptr;
    ConfigurationToggle* m_autocapitalize = nullptr;
    VelmoSegmentedPicker* m_autoPaste = nullptr;
    ConfigurationToggle* m_scriptEnabled = nullptr;
    ResizingTextView* m_script = nullptr;
};

} // namespace velm
