#pragma once

#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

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
class MeetingToastWindow : public WidgetBase {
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

    struct Placement {
        /// The window's frame, inside the available area.
        QRect frame;
        /// Where the presenter's top-left corner sits in the window.
        QPoint contentOrigin;
    };
    /// Puts the card 8 points inside the top-right corner of `available`
    /// for a presenter of `contentSize` (it keeps 52 points around the
    /// card); the window is cut to the area, so the clear margin never
    /// reaches over panels at the screen's edges.
    static Placement placement(const QRect& available, const QSize& contentSize);
    /// Sizes the presenter to `contentSize` and the window as placement() says.
    void place(const QRect& available, const QSize& contentSize);
    /// The window's size for a measured fitting size; 420 × 168 when that
    /// is not finite or not positive.
    static QSize fittingSize(qreal width, qreal height);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MeetingToastModel& m_model;
    MeetingToastPresenterView* m_presenter = nullptr;
    GlassWindowShape* m_shape = nullptr;
    /// Set by place(); until then the presenter fills the window.
    std::optional<Placement> m_placement;
};

} // namespace velm
