/*
 * Shows one tooltip panel at a time, driven by the pointer entering and leaving views. A hover
 * either refills the open panel, when the owner matches, or closes it and asks for a new one, at
 * once when warm and after a delay when cold. Delayed work is not cancelled when the pointer
 * leaves: it compares the active id when it fires and drops out if that has moved on.
 */
#include "ui/kit/HoverTooltipController.h"

#include "ui/kit/TooltipPanel.h"
#include "ui/kit/TooltipWarmth.h"

#include <QGuiApplication>
#include <QScreen>

namespace velm {

HoverTooltipController::HoverTooltipController(DelayScheduler& scheduler, TooltipWarmth& warmth, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_warmth(warmth)
{
}

HoverTooltipController::~HoverTooltipController()
{
    closePanel();
}

HoverTooltipController& HoverTooltipController::shared()
{
    // Declared before the controller, which keeps a reference to it, so it is also destroyed after
    // it.
    static TooltipWarmth warmth;
    static HoverTooltipController controller(DelayScheduler::qtTimers(), warmth);
    return controller;
}

void HoverTooltipController::closePanel()
{
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    // deleteLater leaves the object alive until the event loop runs, so the pointer is cleared
    // here; otherwise a warm present() in the same call would still see a panel and return.
    m_panel.clear();
}

void HoverTooltipController::hoverBegan(const QUuid& id, HoverTooltipPlacement placement, const QString& owner,
                                        const ContentFactory& content, const QRectF& anchor)
{
    if (m_closeWork)
        m_closeWork->cancel();
    m_closeWork.reset();
    m_activeId = id;
    // An empty owner never matches, so such tooltips always get a new panel.
    if (m_panel && !m_activeOwner.isEmpty() && m_activeOwner == owner) {
        // Same window: swap the content and glide; no entrance, warmth untouched.
        m_panel->setContent(content(), placement);
        reposition(placement, anchor);
        return;
    }
    closePanel();
    show(id, placement, owner, content, anchor);
}

void HoverTooltipController::show(const QUuid& id, HoverTooltipPlacement placement, const QString& owner,
                                  const ContentFactory& content, const QRectF& anchor)
{
    const bool warm = m_warmth.isWarm();
    if (warm) {
        present(id, placement, owner, content, anchor, false);
        return;
    }
    // The weak pointer expires with the controller, so a timer firing later does not touch a dead
    // `this`.
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(kWarmUpSeconds, [this, alive, id, placement, owner, content, anchor, warm] {
        if (alive.lock())
            present(id, placement, owner, content, anchor, !warm);
    });
}

QPointF HoverTooltipController::centreFor(HoverTooltipPlacement placement, const QRectF& anchor) const
{
    const QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(-1e6, -1e6, 2e6, 2e6);
    const qreal gap = placement == HoverTooltipPlacement::above ? kAboveGap : kSideGap;
    return tooltipCentre(placement, anchor, QSizeF(TooltipPanel::kWidth, TooltipPanel::kHeight), gap,
                         TooltipPanel::kInset, visible);
}

void HoverTooltipController::present(const QUuid& id, HoverTooltipPlacement placement, const QString& owner,
                                     const ContentFactory& content, const QRectF& anchor, bool entranceAnimated)
{
    // Drops a request whose hover has ended or passed to another id, and a second pending request
    // once the first has opened the panel.
    if (m_activeId != id || m_panel)
        return;
    auto* panel = new TooltipPanel(owner);
    panel->setContent(content(), placement);
    const QPointF centre = centreFor(placement, anchor);
    panel->move(qRound(centre.x() - panel->width() / 2.0), qRound(centre.y() - panel->height() / 2.0));
    panel->show();
    panel->runEntrance(entranceAnimated);
    m_panel = panel;
    m_activeOwner = owner;
    m_warmth.warmUp();
}

void HoverTooltipController::reposition(HoverTooltipPlacement placement, const QRectF& anchor)
{
    if (m_panel)
        m_panel->moveCenter(centreFor(placement, anchor));
}

void HoverTooltipController::scheduleHide(const QUuid& id)
{
    if (m_activeId != id)
        return;
    // Cleared before the delay starts, so a warm-up still pending for this id shows nothing.
    m_activeId.reset();
    std::weak_ptr<bool> alive = m_alive;
    m_closeWork = m_scheduler.schedule(kCloseDelaySeconds, [this, alive] {
        if (!alive.lock() || m_activeId)
            return;
        closePanel();
        m_activeOwner.clear();
        m_warmth.startCooldown();
    });
}

} // namespace velm
