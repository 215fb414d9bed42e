#pragma once

#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QWidget>

namespace velm {

class MeetingToastModel;
class MeetingToastPresenterView;

/// The toast's own top-level window: frameless, above other windows, on
/// every workspace, out of the task bar, never taking the focus (clicks
/// still reach the toast). See-through around the card where windows are
/// composed; elsewhere the card is drawn opaque and the window is cut to its
/// outline. Main thread only.
class MeetingToastWindow : public QWidget {
    Q_OBJECT
public:
    MeetingToastWindow(MeetingToastModel& model, MeetingToastEnvironment environment, bool composited);

    MeetingToastPresenterView& presenter() const { return *m_presenter; }
    bool isComposited() const { return m_composited; }

    /// The top-left corner that puts the card 8 points inside the top-right
    /// corner of `available` (the presenter keeps 52 points around the card).
    static QPoint placement(const QRect& available, const QSize& size);
    /// The window's size for a measured fitting size; 420 × 168 when that
    /// is not finite or not positive.
    static QSize fittingSize(qreal width, qreal height);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();

    MeetingToastModel& m_model;
    MeetingToastPresenterView* m_presenter = nullptr;
    bool m_composited;
};

} // namespace velm
