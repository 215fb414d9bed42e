#pragma once

#include "ui/recording/RecordingViewModel.h"
#include "ui/windows/FloatingPanel.h"

#include <QPointer>

#include <memory>

namespace velm {

class ApplicationState;
class AudioDeviceManager;
class DictationEngine;
class FrontmostApplicationSource;
class InputDeviceMenuModel;
class InputDevicePickerPresenter;
class ModeManager;
class NotificationCenter;
class RecordingView;
class ShortcutManager;
class StatusMenuAudioDevices;
class WaveFormHolder;

/// The recording window's content and what feeds it: publishes the engine's
/// state and text, the application's display state, the active mode, the
/// shortcut labels and the live levels to the window's view model, and hands
/// the view's waveform flag back to the level holder; the bottom bar's
/// clicks go out as the same notifications the shortcuts post. Main thread only.
class RecordingWindowContent : public QObject, public WindowContentProvider {
    Q_OBJECT
public:
    RecordingWindowContent(ApplicationState& state, ShortcutManager& shortcuts, ModeManager& modes,
                           WaveFormHolder& waveForm, NotificationCenter& bus, QObject* parent = nullptr);
    ~RecordingWindowContent() override;

    /// The engine comes after the windows: its state and text from now on.
    void followEngine(DictationEngine& engine);
    /// The microphones the no-audio warning's device button offers; a choice
    /// in its menu switches the recording device, and the menu excludes,
    /// takes back and stars devices.
    void useAudioDevices(AudioDeviceManager& devices, StatusMenuAudioDevices& choices);
    /// The picture of the application the text goes to, for modes that type
    /// into it; read when the mode changes and as a dictation starts.
    void useFrontmostApplication(FrontmostApplicationSource& frontmost);
    InputDevicePickerPresenter* devicePicker() const { return m_devicePicker.get(); }

    QWidget* createContent(QWidget* parent) override;

    RecordingViewModel& model() { return m_model; }
    RecordingView* view() const;

signals:
    /// The window's content was built (once per window).
    void contentCreated(velm::RecordingView* view);

private:
    void publishDisplayRequest();
    void publishKeyLabels();
    void publishActiveMode();
    void publishCancelArmed();
    void publishCapturedContext();
    void publishActiveAppIcon();
    void observeWindowNotifications();
    void chooseMode(const QString& key);
    void publishAudioDevice();
    void toggleDeviceMenu(QRectF buttonRect);

    ApplicationState& m_state;
    ShortcutManager& m_shortcuts;
    ModeManager& m_modes;
    WaveFormHolder& m_waveForm;
    NotificationCenter& m_bus;
    RecordingViewModel m_model;
    QPointer<RecordingView> m_view;
    FrontmostApplicationSource* m_frontmost = nullptr;
    std::unique_ptr<InputDeviceMenuModel> m_deviceMenu;
    std::unique_ptr<InputDevicePickerPresenter> m_devicePicker;
};

} // namespace velm
