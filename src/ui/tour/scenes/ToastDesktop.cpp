#include "ui/tour/scenes/ToastDesktop.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/scenes/ToastDesktopAccessible.h"

#include <QAccessible>
#include <QHideEvent>
#include <QShowEvent>

#include <algorithm>

namespace velm {

ToastDesktop::ToastDesktop(MeetingToastModel& toast, bool animateEntrance, double entranceDelay, const QString& label,
                           MeetingToastEnvironment environment, QWidget* parent)
    : MockDesktop(parent), m_toast(toast), m_animateEntrance(animateEntrance), m_entranceDelay(entranceDelay),
      m_environment(environment), m_presenter(new MeetingToastPresenterView(toast, false, std::move(environment)))
{
    // Registered first: naming the scene may already ask for its interface.
    KitAccessibility::registerInterface("velm::ToastDesktop", [](QObject* object) -> QAccessibleInterface* {
        return new ToastDesktopAccessible(static_cast<QWidget*>(object));
    });
    setAccessibleName(label);
    setDesktopSize({1440, 900});
    setMenuBarHeight(24);
    // The card blends with the drawn desktop inside the tour window (plain
    // alpha painting), not with what lies behind the window.
    m_presenter->setParent(this);
    keepForegroundOnTop();
    toastVisibilityChanged(toast.isVisible());
    connect(&toast, &MeetingToastModel::visibleChanged, this, &ToastDesktop::toastVisibilityChanged);
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this] {
        if (isVisible())
            runEntrance();
    });
}

ToastDesktop::~ToastDesktop()
{
    cancelEntrance();
    // The views are going too: nothing animates the last write.
    disconnect(&m_toast, nullptr, m_presenter, nullptr);
    disconnect(&m_toast, nullptr, this, nullptr);
    m_toast.setVisible(false);
}

QRect ToastDesktop::presenterBox() const
{
    const QSizeF desktop = desktopSize();
    const qreal left = width() - desktop.width() - kOverhang;
    const qreal top = menuBarHeight() - kOverhang;
    return QRectF(left, top, desktop.width() + 2 * kOverhang, desktop.height()).toAlignedRect();
}

void ToastDesktop::placePresenter()
{
    // The scene is narrower than the screen it stands for: the card fits
    // inside it, 4 points from its leading edge, rather than running off it.
    const int trailing = presenterBox().right() + 1 - width() - MeetingToastPresenterView::kOuterPadding -
                         MeetingToastPresenterView::kHoverPadding;
    m_presenter->setMaximumCardWidth(std::max(1, width() - kLeadingInset + trailing));
    m_presenter->setGeometry(presenterBox());
}

void ToastDesktop::toastVisibilityChanged(bool visible)
{
    // Hidden, its place passes clicks to the desktop; shown, the pointer may
    // try it. For the keyboard and screen readers the scene is a picture
    // (ToastDesktopAccessible): its buttons are no Tab stops, the tour's own
    // buttons go on.
    m_presenter->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    for (QWidget* inside : m_presenter->findChildren<QWidget*>())
        inside->setFocusPolicy(Qt::NoFocus);
    m_presenter->setFocusPolicy(Qt::NoFocus);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ToastDesktop::cancelEntrance()
{
    if (m_entrance) {
        m_entrance->cancel();
        m_entrance.reset();
    }
}

void ToastDesktop::runEntrance()
{
    cancelEntrance();
    // Gone at once, without the exit animation.
    m_toast.setVisible(false);
    m_presenter->setEntranceProgress(0);
    if (m_animateEntrance && !ReducedMotion::shared().isOn()) {
        const double delay = m_entranceDelay * OnboardingStepEntrance::durationScale(this);
        m_entrance = m_environment.delays().schedule(delay, [this] {
            m_entrance.reset();
            m_toast.setVisible(true);
        });
        return;
    }
    m_toast.setVisible(true);
}

void ToastDesktop::showEvent(QShowEvent* event)
{
    MockDesktop::showEvent(event);
    if (!event->spontaneous())
        runEntrance();
}

void ToastDesktop::hideEvent(QHideEvent* event)
{
    MockDesktop::hideEvent(event);
    if (event->spontaneous())
        return;
    cancelEntrance();
    m_toast.setVisible(false);
}

void ToastDesktop::resizeEvent(QResizeEvent* event)
{
    MockDesktop::resizeEvent(event);
    placePresenter();
}

} // namespace velm
