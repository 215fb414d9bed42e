#include "ui/onboarding/flow/OnboardingDictationSetup.h"

#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velm {

OnboardingDictationSetup::OnboardingDictationSetup(const OnboardingServices& services,
                                                   std::function<void()> onComplete, std::function<void()> onBack,
                                                   QWidget* parent)
    : QWidget(parent), m_services(services), m_onComplete(std::move(onComplete)), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("OnboardingDictationSetup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (services.hasVoiceModel && services.hasVoiceModel())
        showPractice();
    else
        showChoice();
}

void OnboardingDictationSetup::showChoice()
{
    m_state = State::speechEngineChoice;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("speechEngineChoice"));
    auto* column = OnboardingPageLayout::column(page, 10);
    auto* heading = OnboardingPageLayout::heading(
        tr("Choose how Velmorandine turns your speech into text."), 340, page);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(heading, 0);
    column->addSpacing(6);
    auto* detail = OnboardingPageLayout::note(
        tr("Use a cloud provider with your own key, or an OpenAI-compatible endpoint such as a local server."), 12,
        page);
    column->addWidget(detail);
    column->addSpacing(12);
    QPointer<OnboardingDictationSetup> self(this);
    QWidget* form = nullptr;
    if (m_services.speechEngineChoice)
        form = m_services.speechEngineChoice(page, [self] {
            if (self && self->m_state == State::speechEngineChoice)
                QMetaObject::invokeMethod(self, [self] {
                    if (self)
                        self->showPractice();
                }, Qt::QueuedConnection);
        });
    if (form) {
        auto* scroll = new QScrollArea(page);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(form);
        column->addWidget(scroll, 1);
    } else {
        column->addStretch(1);
    }
    column->addSpacing(12);
    auto* finish = new OnboardingContinueButton(m_services.knobs, tr("Continue"), page);
    finish->setObjectName(QStringLiteral("continueWithoutPractice"));
    finish->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(finish);
    connect(finish, &QAbstractButton::clicked, this, [this] {
        if (m_onComplete)
            m_onComplete();
    });
    delete m_choice.data();
    m_choice = page;
    this->layout()->addWidget(page);
    emit stateChanged();
}

void OnboardingDictationSetup::showPractice()
{
    m_state = State::practice;
    if (m_choice) {
        m_choice->hide();
        m_choice->deleteLater();
    }
    auto* practice = new DictationPage(m_services, m_onComplete, this);
    m_practice = practice;
    layout()->addWidget(practice);
    practice->show();
    emit stateChanged();
}

} // namespace velm
