/*
 * Decides whether a feature announcement is offered and runs its window from entrance to removal.
 * `presentIfNeeded` applies the rules, records the announcement as seen and hands over to `show`,
 * which applies no rule itself; the two scheduling methods only move these calls to a later turn
 * of the event loop. `m_window` is both the handle to the window and the sign that one is up, so
 * it is set before the entrance starts and cleared before `closed` is emitted.
 */
#include "ui/announcements/FeatureAnnouncementWindowController.h"

#include "catalog/OrganizationPolicySource.h"
#include "modes/FeatureAnnouncementActions.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/TimingCurves.h"
#include "ui/windows/WindowActivationGuard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace velm {

namespace {

/// The borderless floating window; it may take the keyboard.
QWidget* makeAnnouncementWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("FeatureAnnouncementWindow"));
    window->setAttribute(Qt::WA_TranslucentBackground);
    // A close by the window system only hides the window; its deletion stays with the controller.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setFixedSize(FeatureAnnouncementView::kPanelSize);
    return window;
}

} // namespace

FeatureAnnouncementWindowController::FeatureAnnouncementWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

FeatureAnnouncementWindowController::~FeatureAnnouncementWindowController()
{
    // The window has no parent, so nothing else deletes it with the controller. The pointer is
    // null if it is already gone, and deleting null does nothing.
    delete m_window.data();
}

bool FeatureAnnouncementWindowController::onboardingWindowVisible()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->objectName() == QLatin1String("OnboardingWindow") && window->isVisible();
    });
}

bool FeatureAnnouncementWindowController::presentIfNeeded(const FeatureAnnouncement& announcement)
{
    // Refusals come before the seen flag is written, so an announcement held back by policy,
    // onboarding or another window stays eligible for a later call.
    if (announcement.primaryAction.kind == FeatureAnnouncement::PrimaryAction::Kind::activateK4Mode &&
        !cloudModelsAllowed(m_deps.organizationPolicy))
        return false;
    if (announcement.isSeen(m_deps.defaults))
        return false;
    const bool onboarding =
        m_deps.isOnboardingWindowVisible ? m_deps.isOnboardingWindowVisible() : onboardingWindowVisible();
    if (m_window || onboarding)
        return false;
    // Seen before shown: one the user never answers is not offered again.
    announcement.markSeen(m_deps.defaults);
    show(announcement);
    return true;
}

void FeatureAnnouncementWindowController::schedulePresentIfNeeded(const FeatureAnnouncement& announcement)
{
    // The announcement is captured by copy because the caller's reference may be gone by then. The
    // rules run at delivery: of two calls queued in one turn, the second finds the first one's
    // window up and is refused.
    QPointer<FeatureAnnouncementWindowController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, announcement] {
            if (self)
                self->presentIfNeeded(announcement);
        },
        Qt::QueuedConnection);
}

void FeatureAnnouncementWindowController::scheduleShow(const FeatureAnnouncement& announcement)
{
    QPointer<FeatureAnnouncementWindowController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, announcement] {
            if (self)
                self->show(announcement);
        },
        Qt::QueuedConnection);
}

void FeatureAnnouncementWindowController::show(const FeatureAnnouncement& announcement)
{
    if (QWidget* old = m_window.data()) {
        m_window = nullptr;
        old->hide();
        // Deferred deletion keeps the old window valid if this call came from one of its own
        // handlers.
        old->deleteLater();
    }
    QWidget* window = makeAnnouncementWindow();
    FeatureAnnouncementActions& actions = m_deps.actions;
    const FeatureAnnouncement::PrimaryAction action = announcement.primaryAction;
    auto* view = new FeatureAnnouncementView(
        announcement, [&actions, action] { return actions.perform(action); }, m_deps.view, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    QPointer<FeatureAnnouncementWindowController> self(this);
    connect(view, &FeatureAnnouncementView::closeRequested, this, [self] {
        if (self)
            self->close();
    });

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), FeatureAnnouncementView::kPanelSize);
        // An available area of 1920 × 1040 at the origin puts a 514 × 378 window at (703, 331).
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_window = window;
    m_view = view;
    animateEntrance(*window);
    view->setFocus(Qt::ActiveWindowFocusReason);
    emit shown();
}

void FeatureAnnouncementWindowController::animateEntrance(QWidget& window)
{
    // Read before the window is displaced: with a target y of 331 it starts at 343 and rises to
    // 331 in 240 ms.
    const QPoint target = window.pos();
    window.setWindowOpacity(0);
    window.move(target + QPoint(0, kEntranceRise));
    // The window is still fully transparent here, so it cannot flash at its starting place.
    WindowActivationGuard::orUnheld(m_activation).bringForward(window);
    auto* group = new QParallelAnimationGroup(&window);
    auto* fade = new QPropertyAnimation(&window, "windowOpacity", group);
    fade->setDuration(int(kEntranceDuration * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(TimingCurves::easeOut());
    auto* rise = new QPropertyAnimation(&window, "pos", group);
    rise->setDuration(int(kEntranceDuration * 1000));
    rise->setStartValue(target + QPoint(0, kEntranceRise));
    rise->setEndValue(target);
    rise->setEasingCurve(TimingCurves::easeOut());
    group->addAnimation(fade);
    group->addAnimation(rise);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void FeatureAnnouncementWindowController::close()
{
    QWidget* old = m_window.data();
    if (!old)
        return;
    // Cleared before the signal, so a handler of `closed` can present the next announcement at
    // once, and a second `close` returns early.
    m_window = nullptr;
    m_view = nullptr;
    emit closed();
    // Taken down on the next turn: the click that closed it is still running.
    QMetaObject::invokeMethod(
        old,
        [old] {
            // Works on the captured window, since `m_window` may already hold a new one. With
            // `old` as context, the call is dropped if that window is destroyed first.
            old->hide();
            old->deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace velm
