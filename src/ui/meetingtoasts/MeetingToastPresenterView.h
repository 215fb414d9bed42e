#pragma once

#include "ui/meetingtoasts/MeetingToastEntrance.h"
#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace velm {

class MeetingToastCloseButton;
class MeetingToastModel;
class MeetingToastView;

/// The toast as a whole: the card with its close button (shown while the
/// card is hovered, when closing is allowed), the hover region 12 points
/// around the card, and the entrance and exit that follow the model's
/// `isVisible`. The card sits in the top-right corner, 40 points in.
/// Usable without the window controller (the meetings tour draws toasts in
/// its own pages with `allowsClose` false). Main thread only.
class MeetingToastPresenterView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHoverPadding = 12;
    static constexpr int kOuterPadding = 40;
    static constexpr int kEnterMilliseconds = 350;
    static constexpr int kExitMilliseconds = 200;

    MeetingToastPresenterView(MeetingToastModel& model, bool allowsClose, MeetingToastEnvironment environment,
                              QWidget* parent = nullptr);

    MeetingToastView& card() const { return *m_card; }
    MeetingToastCloseButton& closeButton() const { return *m_close; }
    /// The hover region: the card and 12 points around it.
    QWidget& hoverRegion() const { return *m_stage; }
    /// Draws the card opaque and without shadows (nothing composes windows).
    void setOpaqueSurface(bool opaque);
    /// 0 hidden, 1 shown; animated on changes of the model's `isVisible`.
    qreal entranceProgress() const;
    /// Jumps the entrance to a point (pictures, tests).
    void setEntranceProgress(qreal progress);
    bool isCloseShown() const { return m_closeShown; }
    /// Where the card goes for the view's current width, in view coordinates.
    QRect cardFrame() const;
    /// The card is at most this wide (a scene narrower than a screen); its
    /// text keeps all the room the button leaves it.
    void setMaximumCardWidth(int width);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void updateCloseShown();
    void animateVisible(bool visible);
    void applyProgress(qreal progress);
    void takeSnapshot();

    MeetingToastModel& m_model;
    bool m_allowsClose;
    bool m_opaque = false;
    QWidget* m_stage;
    MeetingToastView* m_card;
    MeetingToastCloseButton* m_close;
    MeetingToastEntrance m_entranceLayer;
    QGraphicsOpacityEffect* m_hideLive;
    QVariantAnimation* m_entrance;
    QVariantAnimation* m_closeReveal;
    bool m_closeShown = false;
    int m_maximumCardWidth = QWIDGETSIZE_MAX;
    QSize cardSize() const;
};

} // namespace velm
