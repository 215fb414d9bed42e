/*
 * Owns at most one current panel and takes it through showing, revealing and closing. A panel
 * leaves in one of two ways: dismiss() fades it and lets it delete itself, with m_panel still
 * pointing to it meanwhile, while closeNow() detaches and hides it at once and deletes it later.
 * Callbacks can therefore arrive for a panel that has already been replaced, which is why they
 * hold guarded pointers and compare them with m_panel.
 */
#include "ui/meeting/share/FloatingNotePanelController.h"

#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/motion/ReducedMotion.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace velm {

FloatingNotePanelController::FloatingNotePanelController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // Fills in the services left empty, so that the other methods can use these three without
    // checking them.
    if (!m_services.scheduler)
        m_services.scheduler = &DelayScheduler::qtTimers();
    if (!m_services.screens)
        m_services.screens = [] { return FloatingNotePlacement::currentScreens(); };
    if (!m_services.reduceMotion)
        m_services.reduceMotion = [] { return ReducedMotion::shared().isOn(); };
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &FloatingNotePanelController::applicationStateChanged);
}

FloatingNotePanelController::~FloatingNotePanelController()
{
    // The waiting callback uses this controller, so it must not fire after destruction.
    if (m_revealWait)
        m_revealWait->cancel();
    delete m_panel.data();
}

void FloatingNotePanelController::show(const MeetingNoteExport& note, const QString& destinationName,
                                       const std::optional<QRectF>& anchorFrame, std::function<void()> onDropAccepted,
                                       bool onlyIfHidden, MeetingNoteTransferStyle transferStyle)
{
    // A panel that is still fading out counts as visible. On this return the new note and its drop
    // action are discarded.
    if (onlyIfHidden && m_panel && m_panel->isVisible())
        return;
    closeNow();

    FloatingNotePanel::Setup setup;
    setup.note = note;
    setup.destinationName = destinationName;
    setup.transferStyle = transferStyle;
    setup.drag = m_services.drag;
    setup.bitmaps = m_services.bitmaps;
    setup.compositing = m_services.compositing;
    auto* panel = new FloatingNotePanel(std::move(setup));
    m_panel = panel;
    m_revealStarted = false;
    m_dismissing = false;

    const QPointer<FloatingNotePanelController> self(this);
    connect(panel, &FloatingNotePanel::closeRequested, this, [self] {
        if (self)
            self->dismiss();
    });
    // The caller's action runs even when this controller is gone.
    connect(panel, &FloatingNotePanel::dropAccepted, panel, [self, onDropAccepted = std::move(onDropAccepted)] {
        // dismiss() only starts the fade, so the panel still exists while the action runs, and the
        // action may itself call show().
        if (self)
            self->dismiss();
        if (onDropAccepted)
            onDropAccepted();
    });
    // A late close of an earlier panel leaves the current one alone.
    connect(panel, &QObject::destroyed, this, [this, panel] {
        // When a panel has closed itself, the guarded pointer is already null at this signal, so
        // null has to count as a match. If a newer panel is current, neither test holds and its
        // state is kept.
        if (m_panel == nullptr || m_panel.data() == panel) {
            m_dismissing = false;
            emit panelChanged();
        }
    });

    // Without any screen there is no frame, and the panel keeps the size from its constructor.
    if (const auto frame = FloatingNotePlacement::frame(anchorFrame, m_services.screens()))
        panel->setGeometry(*frame);
    // Asking for the id creates the native window, so the workspace call below finds one that
    // exists but is not yet shown.
    panel->winId();
    showOnAllWorkspaces(*panel);
    panel->show();
    panel->raise();
    emit panelChanged();
}

void FloatingNotePanelController::reveal()
{
    if (!m_panel || m_revealStarted)
        return;
    m_revealStarted = true;
    m_panel->setChromeOpacity(0.55);
    const QPointer<FloatingNotePanel> panel = m_panel;
    m_revealWait = m_services.scheduler->schedule(kRevealDelaySeconds, [this, panel] {
        // The wait is over, so the handle is dropped and closeNow() has nothing to cancel.
        m_revealWait.reset();
        if (!panel || panel != m_panel)
            return;
        auto* rise = new QVariantAnimation(panel);
        // Starts from the opacity at this moment, not from 0.55: if an export error has set it to
        // 1 during the wait, the caption does not dim again.
        rise->setStartValue(panel->chromeOpacity());
        rise->setEndValue(1.0);
        rise->setDuration(kRevealMilliseconds);
        rise->setEasingCurve(TimingCurves::easeOut());
        connect(rise, &QVariantAnimation::valueChanged, panel,
                [panel](const QVariant& value) { panel->setChromeOpacity(value.toReal()); });
        rise->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void FloatingNotePanelController::dismiss()
{
    if (!m_panel || m_dismissing)
        return;
    m_dismissing = true;
    FloatingNotePanel* panel = m_panel;
    // A panel that is fading out takes no more clicks or drags.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* group = new QParallelAnimationGroup(panel);
    auto* fade = new QPropertyAnimation(panel, "windowOpacity", group);
    // No start value is set, so the animation begins at the property's current value.
    fade->setEndValue(0.0);
    fade->setDuration(kDismissMilliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(fade);
    if (!m_services.reduceMotion()) {
        auto* shrink = new QPropertyAnimation(panel, "geometry", group);
        // A panel of 224 by 240 ends as 218 by 234 around the same centre.
        shrink->setEndValue(panel->geometry().adjusted(3, 3, -3, -3));
        shrink->setDuration(kDismissMilliseconds);
        shrink->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(shrink);
    }
    const QPointer<FloatingNotePanel> guarded(panel);
    connect(group, &QAbstractAnimation::finished, panel, [guarded] {
        if (guarded)
            guarded->close(); // deletes itself
    });
    group->start();
}

void FloatingNotePanelController::applicationStateChanged(Qt::ApplicationState state)
{
    // Called for every state change, but only activation counts; closing during a drag would
    // destroy the drag's source.
    if (state != Qt::ApplicationActive || !m_panel || m_panel->isDraggingNote())
        return;
    closeNow();
}

void FloatingNotePanelController::closeNow()
{
    if (!m_panel)
        return;
    if (m_revealWait) {
        m_revealWait->cancel();
        m_revealWait.reset();
    }
    FloatingNotePanel* panel = m_panel;
    // Cleared before the deferred deletion, so that a panel shown next is not confused with this
    // one. Deletion waits for the event loop because the call can come from within the old panel's
    // own signal, as when a drop action calls show().
    m_panel = nullptr;
    m_revealStarted = false;
    m_dismissing = false;
    panel->hide();
    panel->deleteLater();
    emit panelChanged();
}

} // namespace velm
