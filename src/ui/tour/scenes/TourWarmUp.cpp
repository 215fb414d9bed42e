/*
 * Runs a scene once, nearly transparent, so that its first-time costs are paid early. The first
 * show starts a wait, play() builds and shows the scene, and a second wait leads to finish(),
 * which deletes it. One handle serves both waits, since they never overlap, and hiding or
 * destroying the widget cancels the one pending.
 */
#include "ui/tour/scenes/TourWarmUp.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QShowEvent>

#include <algorithm>

namespace velm {

TourWarmUp::TourWarmUp(SceneFactory makeScene, DelayScheduler& delays, QWidget* parent)
    : WidgetBase(parent), m_makeScene(std::move(makeScene)), m_delays(delays)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    KitAccessibility::setDecorative(this);
    // Every entrance and delay inside runs four times as fast.
    setProperty(OnboardingStepEntrance::kDurationScaleProperty, kDurationScale);
}

TourWarmUp::~TourWarmUp()
{
    cancelWait();
}

void TourWarmUp::cancelWait()
{
    if (m_wait) {
        m_wait->cancel();
        m_wait.reset();
    }
}

void TourWarmUp::play()
{
    // This handle's delay has just fired; the field is emptied and then takes the delay that ends
    // the run.
    m_wait.reset();
    m_state = State::running;
    if (m_makeScene) {
        QWidget* scene = m_makeScene();
        if (scene) {
            scene->setParent(this);
            KitAccessibility::setDecorative(scene);
            auto* faint = new QGraphicsOpacityEffect(scene);
            // Low but not zero: a fully transparent effect would skip drawing the scene, and the
            // painting is part of what is being warmed up.
            faint->setOpacity(kOpacity);
            scene->setGraphicsEffect(faint);
            m_scene = scene;
            placeScene();
            scene->show();
        }
    }
    // Scheduled even when the factory is empty or returns null, so the state still reaches done.
    m_wait = m_delays.schedule(kWaitSeconds, [this] { finish(); });
}

void TourWarmUp::finish()
{
    m_wait.reset();
    m_state = State::done;
    // The QPointer clears itself on deletion, so scene() returns null and placeScene() does
    // nothing from here on.
    delete m_scene;
}

void TourWarmUp::placeScene()
{
    if (!m_scene)
        return;
    // Centred: the scene's own height (a desktop frame's is fixed) at the
    // warm-up's width.
    const int height = std::min(this->height(), std::max(m_scene->minimumHeight(), m_scene->sizeHint().height()));
    // In a warm-up 600 high, a scene 400 high sits at y = 100; in one only 300 high it is squeezed
    // to 300 at y = 0.
    m_scene->setGeometry(0, (this->height() - height) / 2, width(), height);
}

void TourWarmUp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A finished warm-up does not play again, and a wait already pending is not doubled.
    if (event->spontaneous() || m_state != State::idle || m_wait)
        return;
    m_wait = m_delays.schedule(kWaitSeconds, [this] { play(); });
}

void TourWarmUp::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    cancelWait();
    // An interrupted run goes back to idle, so the next show starts again from the first wait;
    // done is left as it is.
    if (m_state == State::running) {
        delete m_scene;
        m_state = State::idle;
    }
}

void TourWarmUp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeScene();
}

} // namespace velm
