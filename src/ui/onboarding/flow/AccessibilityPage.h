#pragma once

#include "platform/PermissionProbes.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <QMessageBox>
#include "ui/kit/WidgetBase.h"

namespace velm {

class OnboardingContinueButton;
class OnboardingPermissionCard;
struct OnboardingPermissionRow;

/// The permissions step: cards for the microphone, the accessibility layer
/// and the optional system audio, re-read every half second off the main
/// thread; "Continue" moves on when the two required ones are granted, and
/// otherwise asks through the "Permissions Required" alert.
class AccessibilityPage : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;

    AccessibilityPage(const OnboardingServices& services, std::function<void()> onComplete,
                      QWidget* parent = nullptr);
    ~AccessibilityPage() override;

    /// The flags of the cards, as last read.
    bool microphoneGranted() const { return m_snapshot.microphone == MicrophoneAccess::granted; }
    bool microphoneDenied() const;
    bool accessibilityGranted() const { return m_snapshot.accessibility; }
    bool systemAudioGranted() const { return m_snapshot.systemAudio; }
    bool systemAudioDenied() const { return m_requestedSystemAudio && !m_snapshot.systemAudio; }
    int refreshCount() const { return m_refreshes; }

    OnboardingPermissionCard* card(int index) const { return m_cards[index]; }
    OnboardingContinueButton* continueButton() const { return m_continue; }
    /// The alert while it shows.
    QMessageBox* alert() const { return m_alert.data(); }

    void requestMicrophonePermission();
    void requestAccessibilityPermission();
    void requestSystemAudioPermission();
    void continueTapped();
    /// Reads the permissions once more (off the main thread).
    void refreshPermissions();

signals:
    /// The cards show a new reading.
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(const PermissionSnapshot& snapshot);
    void updateCards();
    /// False, and remembered, when no settings program for the panel exists.
    bool openSettings(int panel);

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    OnboardingPermissionCard* m_cards[3] = {};
    OnboardingContinueButton* m_continue;
    QTimer m_poll;
    QPointer<QMessageBox> m_alert;
    PermissionSnapshot m_snapshot;
    bool m_probing = false;
    bool m_refreshAgain = false;
    bool m_requestedAccessibility = false;
    bool m_requestedSystemAudio = false;
    bool m_microphoneRefused = false;
    bool m_checkMicrophoneAnswer = false;
    bool m_soundSettingsMissing = false;
    bool m_accessibilitySettingsMissing = false;
    int m_refreshes = 0;
};

} // namespace velm
