/*
 * Lays out the first step and runs its one-time entrance and music. The first show event sets
 * m_appeared, starts the two entrance animations and then the loop; later shows do nothing more.
 * Hiding the page, pressing the button and destroying the page all end in stopMusic, so the loop
 * does not outlast the page. The page keeps a plain pointer to the music manager and a reference
 * to the knobs, and both must outlive it.
 */
#include "ui/onboarding/flow/WelcomePage.h"

#include "audio/MusicManager.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"

#include "ui/motion/EndWhenHidden.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <QVBoxLayout>
#include <cmath>

namespace velm {

WelcomePage::WelcomePage(const OnboardingServices& services, std::function<void()> onComplete, QWidget* parent)
    : WidgetBase(parent), m_music(services.music), m_onComplete(std::move(onComplete)), m_knobs(services.knobs)
{
    setObjectName(QStringLiteral("WelcomePage"));
    auto* layout = OnboardingPageLayout::column(this, 0);
    // This stretch and the one after the tagline share the spare height equally, which centres the
    // wordmark and tagline in the space above the button.
    layout->addStretch(1);
    m_wordmark = new VelmorandineWordmark(services.knobs, WordmarkSpec{QStringLiteral("Velmorandine"), 4}, this);
    m_wordmark->setAccessibleName(QStringLiteral("Velmorandine"));
    layout->addWidget(m_wordmark, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    auto* tagline = OnboardingPageLayout::note(tr("Speak anywhere your keyboard works."), 15, this);
    tagline->setObjectName(QStringLiteral("tagline"));
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    m_tagline = tagline;
    layout->addStretch(1);
    m_button = new OnboardingContinueButton(services.knobs, tr("Get Started"), this);
    m_button->setBoostsAurora(true);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &WelcomePage::getStarted);
}

WelcomePage::~WelcomePage()
{
    // Needed for a page deleted while still visible: by the time the base destructor runs,
    // hideEvent of this class can no longer be reached.
    stopMusic();
}

void WelcomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page that is hidden and shown again, for example by minimising the window, neither replays
    // the entrance nor restarts the music.
    if (m_appeared)
        return;
    m_appeared = true;
    startEntrance();
    if (!m_music)
        return;
    AudioPlayerEngine& engine = m_music->audioEngine();
    // Set before play, so that the loop does not start at whatever volume the engine had.
    engine.setVolume(kMusicVolume);
    if (m_music->isPreloaded())
        engine.play(QString::fromLatin1(MusicManager::kLoopIdentifier));
    m_music->fadeOut(kFadeSeconds);
}

QWidget* WelcomePage::wordmark() const
{
    // Defined here because the header only forward-declares the wordmark's class, and the
    // conversion to QWidget* needs the full type.
    return m_wordmark;
}

void WelcomePage::startEntrance()
{
    const qreal rise = ReducedMotion::shared().isOn() ? 0 : m_knobs.entranceRise();
    // Seconds to whole milliseconds, at least 1: 0.6 gives 600, 0 gives 1.
    const int durationMs = std::max(1, int(std::lround(m_knobs.entranceDuration() * 1000)));
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A fast start that settles slowly; the segment has to end at (1, 1) for the curve to be
    // complete.
    curve.addCubicBezierSegment({0.215, 0.61}, {0.355, 1.0}, {1, 1});
    const auto enter = [&](QWidget* element, int delayMs) {
        auto* pose = new OnboardingPoseEffect({0, rise, 0, 0}, {}, element);
        // The element now owns the effect, so setting a null effect at the end also deletes it.
        element->setGraphicsEffect(pose);
        // The delay as part of the animation, so that a hidden page ends both at once.
        auto* entrance = new QSequentialAnimationGroup(element);
        if (delayMs > 0)
            entrance->addPause(delayMs);
        auto* animation = new QPropertyAnimation(pose, "progress", entrance);
        animation->setDuration(durationMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(curve);
        entrance->addAnimation(animation);
        // The resting element draws itself again (the wordmark blends onto
        // its background, which an effect's image cannot).
        connect(entrance, &QAbstractAnimation::finished, element, [element] { element->setGraphicsEffect(nullptr); });
        EndWhenHidden::attach(entrance, this);
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    };
    enter(m_wordmark, 0);
    // With a 600 ms duration the wordmark rests at 600 ms and the tagline at 700 ms.
    enter(m_tagline, kTaglineDelayMs);
}

void WelcomePage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopMusic();
}

void WelcomePage::stopMusic()
{
    // A page that was never shown did not start the loop, so it leaves the engine alone.
    if (m_music && m_appeared)
        m_music->audioEngine().stop(QString::fromLatin1(MusicManager::kLoopIdentifier));
}

void WelcomePage::getStarted()
{
    // Comes before the callback, which moves the flow on and may take this page away.
    stopMusic();
    if (m_onComplete)
        m_onComplete();
}

} // namespace velm
