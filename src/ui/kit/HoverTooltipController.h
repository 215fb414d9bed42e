#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/kit/TooltipPanel.h"
#include "ui/kit/TooltipPlacement.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velm {

class TooltipWarmth;

/// Owns the one tooltip panel of the application and decides when a card
/// shows, where, whether it animates in and when it goes: 0.2 s after the
/// hover began when cold (with an entrance), at once when warm; closing 0.1 s
/// after the pointer left unless another tooltip takes over first, in which
/// case an open panel of the same owner window is re-used and glides to the
/// new place. Main thread only.
class HoverTooltipController : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;

    HoverTooltipController(DelayScheduler& scheduler, TooltipWarmth& warmth, QObject* parent = nullptr);
    ~HoverTooltipController() override;

    /// The application's controller, on Qt timers.
    static HoverTooltipController& shared();

    /// The pointer entered the view of tooltip `id` (anchor in screen
    /// coordinates): re-use, replace or ask for the panel.
    void hoverBegan(const QUuid& id, HoverTooltipPlacement placement, const QString& owner,
                    const ContentFactory& content, const QRectF& anchor);
    /// Asks for the tooltip of `id`; `activeId` must already be `id`.
    void show(const QUuid& id, HoverTooltipPlacement placement, const QString& owner, const ContentFactory& content,
              const QRectF& anchor);
    /// The pointer left the tooltip of `id`.
    void scheduleHide(const QUuid& id);

    std::optional<QUuid> activeId() const { return m_activeId; }
    TooltipPanel* panel() const { return m_panel; }
    QString activeOwner() const { return m_activeOwner; }

    static constexpr double kWarmUpSeconds = 0.2;
    static constexpr double kCloseDelaySeconds = 0.1;
    static constexpr qreal kSideGap = 8;
    static constexpr qreal kAboveGap = 4;

private:
    void present(const QUuid& id, HoverTooltipPlacement placement, const QString& owner, const ContentFactory& content,
                 const QRectF& anchor, bool entranceAnimated);
    void reposition(HoverTooltipPlacement placement, const QRectF& anchor);
    QPointF centreFor(HoverTooltipPlacement placement, const QRectF& anchor) const;
    void closePanel();

    DelayScheduler& m_scheduler;
    TooltipWarmth& m_warmth;
    QPointer<TooltipPanel> m_panel;
    std::shared_ptr<DelayScheduler::Handle> m_closeWork;
    std::optional<QUuid> m_activeId;
    QString m_activeOwner;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
