#include "ui/onboarding/flow/DictationPage.h"

#include "input/ShortcutManager.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/flow/OnboardingShortcutKey.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velm {

DictationPage::DictationPage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), m_services(services), m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("DictationPage"));
    auto* layout = OnboardingPageLayout::column(this);
    layout->addStretch(1);
    const QString key =
        services.shortcuts ? OnboardingShortcutKey::pushToTalkDisplayName(*services.shortcuts) : QString();
    m_heading = OnboardingPageLayout::heading(
        tr("Click the message field, hold %1 and say something. Let go to paste it.").arg(key), 340, this);
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    OnboardingStepEntrance::stepEntrance(m_heading, 0);
    layout->addSpacing(20);
    m_chat = new OnboardingDictationChatWindow(services.knobs, services.delayScheduler(), PracticeTexts(), this);
    m_chat->setDictationKeyName(key);
    m_chat->setFixedHeight(OnboardingDictationChatWindow::kCardHeight);
    layout->addWidget(m_chat);
    OnboardingStepEntrance::stepEntrance(m_chat, 1);
    layout->addStretch(1);
    m_continue = new OnboardingContinueButton(services.knobs, tr("Continue"), this);
    m_continue->setBoostsAurora(true);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_continue);
    OnboardingStepEntrance::stepEntrance(m_continue, 4);
    layout->addSpacing(14);
    auto* skipSlot = new QWidget(this);
    skipSlot->setFixedHeight(16);
    auto* skipLayout = new QHBoxLayout(skipSlot);
    skipLayout->setContentsMargins(0, 0, 0, 0);
    m_skip = new OnboardingSecondaryButton(tr("Skip practice"), skipSlot);
    m_skip->setObjectName(QStringLiteral("skipPractice"));
    skipLayout->addWidget(m_skip, 0, Qt::AlignHCenter);
    layout->addWidget(skipSlot);

    auto finish = [this] {
        if (m_onComplete)
            m_onComplete();
    };
    connect(m_continue, &QAbstractButton::clicked, this, [this, finish] {
        if (m_landed)
            finish();
    });
    connect(m_skip, &QAbstractButton::clicked, this, finish);
    connect(m_chat, &OnboardingDictationChatWindow::draftChanged, this, [this](const QString&) { checkLanding(); });
    services.bus.addObserver(QString(notifications::recordingComplete), this,
                             [this](const Notification&) { recordingCompleted(); });
    QPointer<DictationPage> self(this);
    m_skipDelay = services.delayScheduler().schedule(kSkipSeconds, [self] {
        if (!self)
            return;
        self->m_skipOffered = true;
        self->update();
    });
    update();
}

DictationPage::~DictationPage()
{
    if (m_skipDelay)
        m_skipDelay->cancel();
}

bool DictationPage::showsSkip() const
{
    return !m_landed && m_skipOffered;
}

void DictationPage::recordingCompleted()
{
    ++m_attempts;
    m_draftBefore = m_chat->draft();
    // The paste may arrive after the notification: look again shortly.
    QPointer<DictationPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->checkLanding();
    });
    QTimer::singleShot(750, this, [self] {
        if (!self)
            return;
        self->checkLanding();
        if (!self->m_landed) {
            self->m_skipOffered = true;
            self->update();
        }
    });
}

void DictationPage::checkLanding()
{
    if (m_attempts == 0 || m_landed)
        return;
    // Only text that arrived in the field counts; a blank paste does not.
    if (m_chat->draft().trimmed().isEmpty() || !m_chat->isFieldFocused())
        return;
    m_landed = true;
    m_chat->setDictationLanded(true);
    m_chat->setDictationBeat(++m_beat);
    update();
}

void DictationPage::update()
{
    m_continue->setEnabled(m_landed);
    m_skip->setVisible(showsSkip());
    emit stateChanged();
}

} // namespace velm
