#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace velm {

class OnboardingContinueButton;
class OnboardingDictationChatWindow;
class OnboardingSecondaryButton;

/// The practice: a real push-to-talk dictation into the practice chat's
/// field. Each "recordingComplete" counts an attempt; a dictation whose
/// text reached the field lands, and "Continue" then ends the onboarding.
/// "Skip" is offered after a first attempt that did not land, or after 20 s.
class DictationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSkipSeconds = 20;

    DictationPage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
    ~DictationPage() override;

    int attempts() const { return m_attempts; }
    bool landed() const { return m_landed; }
    bool showsSkip() const;
    OnboardingDictationChatWindow* chat() const { return m_chat; }
    OnboardingContinueButton* continueButton() const { return m_continue; }
    OnboardingSecondaryButton* skipButton() const { return m_skip; }

    /// A dictation's result reached the application.
    void recordingCompleted();

signals:
    void stateChanged();

private:
    void checkLanding();
    void update();

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    QLabel* m_heading;
    OnboardingDictationChatWindow* m_chat;
    OnboardingContinueButton* m_continue;
    OnboardingSecondaryButton* m_skip;
    std::shared_ptr<DelayScheduler::Handle> m_skipDelay;
    QString m_draftBefore;
    int m_attempts = 0;
    int m_beat = 0;
    bool m_landed = false;
    bool m_skipOffered = false;
};

} // namespace velm
