#pragma once

#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class CursorExclusionZone;
class KitFocusTrap;
class MeetingModalBackdrop;
class MeetingViewModel;

/// The layer of the share card over the meeting window: while the model
/// holds a share draft, a backdrop (a click on it drops the draft, unless
/// the card holds it open) and the card made for that draft, centred and
/// at most 40 points smaller than the layer. A draft with another id gets a
/// fresh card. The card grows in from the control that opened it.
/// Main thread only.
class MeetingShareLayer final : public WidgetBase {
    Q_OBJECT
public:
    /// Makes the card for the model's draft, with what closes it.
    using CardFactory = std::function<QWidget*(QWidget* parent, MeetingViewModel& model, std::function<void()> close)>;
    /// A card sets this dynamic property to true while a click beside it
    /// must not close it (it is busy with something of its own).
    static constexpr auto kOutsideDismissalSuspended = "outsideDismissalSuspended";
    static constexpr int kEntranceMs = 260;

    MeetingShareLayer(MeetingViewModel& model, CardFactory makeCard, std::shared_ptr<CursorExclusionZone> zone,
                      QWidget* parent = nullptr);
    ~MeetingShareLayer() override;

    /// Follows the model's draft; `allowed` false shows nothing.
    void sync(bool allowed);
    /// The frame, in global coordinates, of the control that opens the next
    /// card; an empty frame: it grows from the top centre.
    /// Where the card comes from; what has the focus then is where the focus
    /// goes back when the card closes.
    void setLaunchFrame(const QRectF& frame);
    QWidget* card() const { return m_card; }
    MeetingModalBackdrop* backdrop() const { return m_backdrop; }
    bool isShowingCard() const { return m_card != nullptr; }
    /// Where the card on screen grew from, as a unit point of the card.
    QPointF launchAnchor() const { return m_anchor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Tab and Shift+Tab go round the card's stops while it is up.
    bool focusNextPrevChild(bool next) override;

private:
    QRect cardRect() const;
    void dropCard();
    void backdropClicked();

    MeetingViewModel& m_model;
    CardFactory m_makeCard;
    MeetingModalBackdrop* m_backdrop;
    QPointer<QWidget> m_card;
    std::optional<QUuid> m_cardDraft;
    QRectF m_launchFrame;
    QPointF m_anchor{0.5, 0};
    QPointer<QVariantAnimation> m_entrance;
    std::unique_ptr<KitFocusTrap> m_focusTrap;
};

} // namespace velm
