#pragma once

#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velm {



/// The last step: the Default mode gets a voice model, then the practice
/// follows. Without a voice model and without a local engine in this build
/// it shows the speech-engine choice (the model form for a model of the
/// user's own); once one is saved the practice follows, and "Continue"
/// under the choice ends the onboarding without the practice.
class OnboardingDictationSetup : public QWidget {
    Q_OBJECT
public:
    enum class State { speechEngineChoice, practice };

    OnboardingDictationSetup(const OnboardingServices& services, std::function<void()> onComplete,
                             std::function<void()> onBack, QWidget* parent = nullptr);

    State state() const { return m_state; }
    DictationPage* practice() const { return m_practice.data(); }
    QWidget* choice() const { return m_choice.data(); }

signals:
    void stateChanged();

private:
    void showChoice();
    void showPractice();

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    std::function<void()> m_onBack;
    State m_state = State::speechEngineChoice;
    QPointer<QWidget> m_choice;
    QPointer<DictationPage> m_practice;
};

} // namespace velm
