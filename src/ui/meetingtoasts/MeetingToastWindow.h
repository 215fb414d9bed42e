#pragma once

#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QPainterPath>
#include <QWidget>

namespace velm {

class CompositorStatus;
class GlassWindowShape;
class MeetingToastModel;
class MeetingToastPresenterView;

/// The toast's own top-level window: frameless, above other windows, on
/// every workspace, out of the task bar, never taking the focus (clicks
/// still reach the toast). See-through around the card where windows are
/// composed; elsewhere the card is drawn opaque and the window is cut to its
/// outline, switching while shown when a compositor starts or stops. Main
/// thread only.
class MeetingToastWindow : public QWidget {
    Q_OBJECT
public:
    /// `compositing` null: CompositorStatus::shared().
    MeetingToastWindow(MeetingToastModel& model, MeetingToastEnvironment environment,
                       CompositorStatus* compositing = nullptr);

    MeetingToastPresenterView& presenter() const { return *m_presenter; }
    /// Opaque and cut to the card (no compositor).
    bool drawsOpaque() const;
    /// The card's outline, and the close button's circle while it shows, in
    /// window coordinates: what the window is cut to without a compositor.
    QPainterPath visibleShape() const;

    /// The top-left corner that puts the card 8 points inside the top-right
    /// corner of `available` (the presenter keeps 52 points around the card).
    static QPoint placement(const QRect& available, const QSize& size);
    /// The window's size for a measured fitting size; 420 × 168 when that
    /// is not finite or not positive.
    static QSize fittingSize(qreal width, qreal height);

protected:
    void showEvent(QShowEvent* event) override;

private:
    MeetingToastModel& m_model;
    MeetingToastPresenterView* m_presenter = nullptr;
    GlassWindowShape* m_shape = nullptr;
};

} // namespace velm
