#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class MicrophoneVolumeGuard;
class OnboardingContinueButton;
class OnboardingSecondaryButton;
class OnboardingWaveformBars;
class SerialExecutor;
class WaveFormNormalizer;

/// The microphone step: the input device picker over a live waveform;
/// "Continue" once the microphone delivered a clearly audible level, a
/// "Skip mic test" offer after 5 s of silence. The device under test runs
/// at full recording level while the test runs, and gets its own level back
/// afterwards. Device queries and tap registration never block the main thread.
class AudioDevicePage : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;
    static constexpr double kSkipSeconds = 5;
    static constexpr double kDeviceQuerySeconds = 3;
    static constexpr int kLevelCount = 192;
    static constexpr int kBarCount = 96;
    static constexpr int kHeardAbove = 30;
    static constexpr auto kSelectedDeviceKey = "selectedDeviceID";

    AudioDevicePage(const OnboardingServices& services, std::function<void()> onComplete, std::function<void()> onBack,
                    QWidget* parent = nullptr);
    ~AudioDevicePage() override;

    bool hasPermission() const { return m_hasPermission; }
    bool heardSignal() const { return m_heardSignal; }
    bool isRecording() const { return m_isRecording; }
    bool showsSkip() const { return m_showSkip && m_hasPermission && !m_heardSignal; }
    const std::vector<int>& audioLevels() const { return m_audioLevels; }
    OnboardingContinueButton* primaryButton() const { return m_primary; }
    OnboardingSecondaryButton* skipButton() const { return m_skip; }
    QString deviceLabel() const;

    /// The waveform's 96 values: the maximum of each pair of levels scaled
    /// to 0…40, doubled.
    static std::vector<int> bucketPeaks(const std::vector<int>& levels, int count, int maxHeight);

    void startMicTest();
    void stopMicTest();
    /// One timer firing: the newest buffer into levels; nothing without a new buffer.
    void refreshLevels();
    void requestMicrophoneAccess();

signals:
    /// A test started (tap registered) or stopped.
    void recordingChanged(bool recording);
    /// A test could not find a device or failed to start.
    void testFailed();
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> runMicTest(QUuid generation);
    void applyMicrophoneAccess(bool granted, bool fromRequest);
    void deviceChanged();
    void restartSkipDelay();
    void updateButtons();
    /// Where the keyboard goes when the control that has it is disabled or
    /// hidden, given the buttons' coming state.
    QWidget* focusFallback(bool primaryEnabled, bool skipShown) const;
    void onApplicationActive();
    void checkPermission(bool fromRequest);
    /// Keeps `work` until it ends: the services it calls are only known to
    /// outlive this page, so the page never ends before its work does.
    void keepUntilDone(QFuture<void> work);
    void removeTapInBackground(QUuid id);

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    std::function<void()> m_onBack;
    std::unique_ptr<WaveFormNormalizer> m_normalizer;
    std::unique_ptr<SerialExecutor> m_volumeStrand;
    std::shared_ptr<MicrophoneVolumeGuard> m_volumeGuard;
    QLabel* m_heading;
    QLabel* m_deviceLabel;
    QWidget* m_picker = nullptr;
    OnboardingWaveformBars* m_waveform;
    OnboardingContinueButton* m_primary;
    OnboardingSecondaryButton* m_skip;
    /// The keyboard focus came to the step's control from the user (Tab, a
    /// click, the chooser's menu), not from the step placing it.
    bool m_focusFromUser = false;
    QTimer m_updateTimer;
    std::shared_ptr<DelayScheduler::Handle> m_skipDelay;
    bool m_isViewActive = false;
    bool m_hasPermission = false;
    bool m_heardSignal = false;
    bool m_isRecording = false;
    bool m_showSkip = false;
    QUuid m_captureGeneration;
    std::optional<QUuid> m_micTapID;
    /// Probes, tap removals: work on other threads that calls the services.
    std::vector<QFuture<void>> m_backgroundWork;
    /// Taps being registered; `taken` once the test took the result, so
    /// that the page removes the others as it goes.
    struct Registration {
        QFuture<std::optional<QUuid>> tap;
        std::shared_ptr<bool> taken;
    };
    std::vector<Registration> m_registrations;
    std::vector<float> m_latestSamples;
    bool m_hasNewSamples = false;
    std::vector<int> m_audioLevels;
};

} // namespace velm
