#include "ui/onboarding/flow/WelcomePage.h"

#include "audio/MusicManager.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velm {

WelcomePage::WelcomePage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), m_music(services.music), m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("WelcomePage"));
    auto* layout = OnboardingPageLayout::column(this, 0);
    layout->addStretch(1);
    m_wordmark = new VelmorandineWordmark(services.knobs, WordmarkSpec{QStringLiteral("Velmorandine"), 4}, this);
    m_wordmark->setAccessibleName(QStringLiteral("Velmorandine"));
    layout->addWidget(m_wordmark, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    auto* tagline = OnboardingPageLayout::note(tr("Speak anywhere your keyboard works."), 15, this);
    tagline->setObjectName(QStringLiteral("tagline"));
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_button = new OnboardingContinueButton(services.knobs, tr("Get Started"), this);
    m_button->setBoostsAurora(true);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &WelcomePage::getStarted);
}

WelcomePage::~WelcomePage()
{
    stopMusic();
}

void WelcomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (!m_music)
        return;
    AudioPlayerEngine& engine = m_music->audioEngine();
    engine.setVolume(kMusicVolume);
    if (m_music->isPreloaded())
        engine.play(QString::fromLatin1(MusicManager::kLoopIdentifier));
    m_music->fadeOut(kFadeSeconds);
}

void WelcomePage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopMusic();
}

void WelcomePage::stopMusic()
{
    if (m_music && m_appeared)
        m_music->audioEngine().stop(QString::fromLatin1(MusicManager::kLoopIdentifier));
}

void WelcomePage::getStarted()
{
    stopMusic();
    if (m_onComplete)
        m_onComplete();
}

} // namespace velm
