#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QGraphicsProxyWidget;
class QGraphicsView;
class QLabel;

namespace velm {

class MacKeyboardView;
class OnboardingContinueButton;
class OnboardingSecondaryButton;

/// The push-to-talk step: the drawn keyboard shows the shortcut's keys; the
/// user holds the shortcut for half a second to pass, or changes it by
/// pressing a combination or clicking a highlighted key. While the page
/// shows, the shortcut manager rehearses: held shortcuts fire nothing.
/// Held keys are read from the display server every 50 ms.
class OnboardingShortcutPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 50;
    static constexpr double kHoldSeconds = 0.5;

    OnboardingShortcutPage(const OnboardingServices& services, std::function<void()> onComplete,
                           QWidget* parent = nullptr);
    ~OnboardingShortcutPage() override;

    bool passed() const { return m_passed; }
    bool isCapturing() const;
    QString heading() const;
    QString message() const;
    OnboardingContinueButton* continueButton() const { return m_continue; }
    OnboardingSecondaryButton* secondaryButton() const { return m_secondary; }
    MacKeyboardView* keyboard() const { return m_keyboard; }

    /// One pass of the held-key poll.
    void pollHeldKeys();
    /// A highlighted key was clicked while choosing.
    void selectKey(int keyCode);
    void changeOrCancel();

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeKeyboard();
    void endRehearsal();
    QString fingerprint() const;

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    QLabel* m_heading;
    QGraphicsView* m_keyboardArea;
    QGraphicsProxyWidget* m_keyboardProxy;
    MacKeyboardView* m_keyboard;
    OnboardingSecondaryButton* m_secondary;
    QLabel* m_message;
    OnboardingContinueButton* m_continue;
    QTimer m_poll;
    std::shared_ptr<DelayScheduler::Handle> m_holdTest;
    bool m_rehearsing = false;
    bool m_passed = false;
    bool m_held = false;
    bool m_wasCapturing = false;
    int m_captureStartGeneration = 0;
    int m_lockInGeneration = 0;
    QString m_fingerprint;
};

} // namespace velm
