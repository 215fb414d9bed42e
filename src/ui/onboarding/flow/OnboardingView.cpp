/*
 * Shows one onboarding page at a time and moves between them through the stored progress. Each
 * move writes the new number to the defaults, then showStoredStep() reads it back, deletes the old
 * page and builds the new one. Pages get callbacks that lead to advance(), goBack() or
 * completeOnboarding(). The last step calls the completion, which records it, closes the view and
 * asks for the settings window.
 */
#include "ui/onboarding/flow/OnboardingView.h"

#include "ui/motion/EndWhenHidden.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/flow/AccessibilityPage.h"
#include "ui/onboarding/flow/AudioDevicePage.h"
#include "ui/onboarding/flow/OnboardingDictationSetup.h"
#include "ui/onboarding/flow/OnboardingPageLayout.h"
#include "ui/onboarding/flow/OnboardingShortcutPage.h"
#include "ui/onboarding/flow/WelcomePage.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace velm {

OnboardingView::OnboardingView(OnboardingServices services, std::function<void()> close, QWidget* parent)
    : WidgetBase(parent), m_services(std::move(services)), m_close(std::move(close)),
      m_glow(new AuroraEdgeGlow(m_services.knobs, this))
{
    setObjectName(QStringLiteral("OnboardingView"));
    m_services.defaults.registerDefaults({{QString::fromLatin1(OnboardingSteps::kProgressKey), 0},
                                          {QString::fromLatin1(OnboardingSteps::kCompletedKey), false}});
    showStoredStep(false);
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout holds the glow and the page, so both are fitted here; a new page gets its size in
    // showStoredStep().
    m_glow->setGeometry(rect());
    if (m_current)
        m_current->setGeometry(rect());
}

void OnboardingView::setProgress(qint64 progress, bool animated)
{
    m_services.defaults.setValue(QString::fromLatin1(OnboardingSteps::kProgressKey), progress);
    showStoredStep(animated);
}

void OnboardingView::advance()
{
    // The stored value decides, not the page's own index.
    const auto progress = OnboardingSteps::storedProgress(m_services.defaults);
    // A stored value that is no number counts as 0 and leads to 1.
    setProgress(progress.value_or(0) + 1, true);
}

void OnboardingView::goBack()
{
    const auto progress = OnboardingSteps::storedProgress(m_services.defaults);
    if (!progress || *progress <= 0)
        return;
    setProgress(*progress - 1, true);
}

void OnboardingView::completeOnboarding()
{
    UserDefaults& defaults = m_services.defaults;
    defaults.setValue(QString::fromLatin1(OnboardingSteps::kCompletedKey), true);
    const qint64 progress = OnboardingSteps::storedProgress(defaults).value_or(0);
    if (m_services.track)
        m_services.track(QString::fromLatin1(kCompletedEvent),
                         {{QStringLiteral("step"), QStringLiteral("completed")}, {QStringLiteral("value"), progress}});
    // The bus reference and the close function are taken into locals, since close() may destroy
    // the members. Storing the completion and sending the event come before it for the same
    // reason.
    NotificationCenter& bus = m_services.bus;
    const std::function<void()> close = m_close;
    if (close)
        close(); // may delete this view
    bus.postOnMain(QString(notifications::openSettingsWindow));
}

void OnboardingView::showStoredStep(bool animated)
{
    const auto progress = OnboardingSteps::storedProgress(m_services.defaults);
    const bool fallback = OnboardingSteps::isOutOfRange(progress);
    m_page = OnboardingSteps::pageFor(progress);
    // The welcome page shown for an unusable value does not count, so the glow is toned and
    // ignores hovering there.
    const bool welcome = !fallback && m_page == OnboardingSteps::Page::welcome;
    m_glow->setToned(!welcome);
    m_glow->setRespondsToHover(welcome);

    // The old page goes before the new one is made, so a shortcut page ends its rehearsal first.
    delete m_current.data();
    QWidget* page = makePage(m_page, fallback);
    page->setParent(this);
    page->setGeometry(rect());
    m_current = page;
    if (animated && !ReducedMotion::shared().isOn()) {
        auto* fade = new QGraphicsOpacityEffect(page);
        fade->setOpacity(0);
        page->setGraphicsEffect(fade);
        // The page owns the animation, so deleting the page in mid-fade removes both.
        auto* animation = new QPropertyAnimation(fade, "opacity", page);
        animation->setDuration(kStepMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment({0.215, 0.61}, {0.355, 1.0}, {1, 1});
        animation->setEasingCurve(curve);
        // Dropping the effect once opaque also deletes it and lets the page paint directly again.
        connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        EndWhenHidden::attach(animation, page);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    page->show();
    focusStep(page);
    emit pageChanged();
}

void OnboardingView::focusStep(QWidget* page)
{
    // The keyboard starts on the new step (the old one's focus went with
    // it); while none of its controls is ready (the microphone test waits
    // for sound), on its first text.
    OnboardingPageLayout::focusStart(page);
}

QWidget* OnboardingView::makePage(OnboardingSteps::Page page, bool fallback)
{
    using OnboardingSteps::Page;
    // A weak pointer, so a callback that runs after the view is gone does nothing.
    QPointer<OnboardingView> self(this);
    auto advance = [self] {
        if (self)
            self->advance();
    };
    auto back = [self] {
        if (self)
            self->goBack();
    };
    switch (page) {
    case Page::welcome:
        // For a stored 7, advance() would write 8 and land here again, so this callback sets 1
        // outright.
        if (fallback)
            return new WelcomePage(m_services, [self] {
                if (self)
                    self->setProgress(1, false);
            });
        return new WelcomePage(m_services, advance);
    case Page::permissions: return new AccessibilityPage(m_services, advance);
    case Page::audioDevice: return new AudioDevicePage(m_services, advance, back);
    case Page::shortcut: return new OnboardingShortcutPage(m_services, advance);
    case Page::dictationSetup:
        return new OnboardingDictationSetup(
            m_services,
            [self] {
                if (self)
                    self->completeOnboarding();
            },
            back);
    }
    // Keeps the result non-null for a value outside the enum, as the caller uses it unchecked.
    return new QWidget;
}

} // namespace velm
