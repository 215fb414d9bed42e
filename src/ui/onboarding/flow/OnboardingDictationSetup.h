#pragma once

#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingDictationPreparation.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QVBoxLayout;

namespace velm {

class ModelDownloadProgressLogo;

/// The last step: the Default mode gets its voice model (the rules are the
/// preparation's), then the practice follows in its place. While it
/// prepares it shows "Preparing dictation", with the local model's download
/// row when one downloads; a failed download offers "Try again"; without a
/// voice model it shows the speech-engine choice (the model form), whose
/// "Continue" ends the onboarding without the practice, as the blocked
/// state of an organisation that requires local processing does.
class OnboardingDictationSetup : public WidgetBase {
    Q_OBJECT
public:
    using State = OnboardingDictationPreparation::State;

    OnboardingDictationSetup(const OnboardingServices& services, std::function<void()> onComplete,
                             std::function<void()> onBack, QWidget* parent = nullptr);
    ~OnboardingDictationSetup() override;

    State state() const { return m_preparation->state(); }
    OnboardingDictationPreparation& preparation() const { return *m_preparation; }
    DictationPage* practice() const { return m_practice.data(); }
    QWidget* choice() const { return m_choice.data(); }
    QLabel* title() const { return m_title.data(); }
    QLabel* body() const { return m_body.data(); }
    QList<ModelDownloadProgressLogo*> downloadLogos() const;

    /// "Back": stops the local downloads, then goes to the previous step.
    void back();

signals:
    void stateChanged();

private:
    void rebuild();
    QWidget* makeStatusPage();
    QWidget* makeChoicePage();
    QWidget* makePractice();
    void addBackButton(QWidget* page, QVBoxLayout* column);
    void refreshProgress();

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    std::function<void()> m_onBack;
    OnboardingDictationPreparation* m_preparation;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_choice;
    QPointer<DictationPage> m_practice;
    QPointer<QLabel> m_title;
    QPointer<QLabel> m_body;
    QList<QPointer<ModelDownloadProgressLogo>> m_logos;
};

} // namespace velm
