#pragma once

#include <QAbstractButton>
#include <QPointer>
#include "ui/kit/WidgetBase.h"

namespace velm {

class MeetingWindowGenie;
class MeetingWindowSurface;

/// The meeting toolbar's minimise control, a 14-point round button in the
/// window buttons' yellow (grey while the window is inactive) with a minus
/// shown while hovered. With the genie it folds the live window into the
/// recorder pill, and resting on it makes that ready; without, it minimises
/// its window the window system's way. A button that is not interactive
/// (the tour's window) takes no clicks and no hovering. Main thread only.
class MeetingMinimizeButton final : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kDiameter = 14;

    /// `genie` null: the window system's minimise. `window` is the meeting
    /// window the genie acts on.
    MeetingMinimizeButton(MeetingWindowGenie* genie, MeetingWindowSurface* window, bool interactive,
                          QWidget* parent = nullptr);

    bool isInteractive() const { return m_interactive; }
    bool isHovered() const { return m_hovered; }
    /// The window's controls count as active (its window is the active one).
    bool isWindowActive() const;
    /// The fill the circle has now, and whether the minus shows.
    QColor circleColor() const;
    bool showsGlyph() const { return m_hovered && isWindowActive(); }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHovered(bool hovered);
    void minimise();

    QPointer<MeetingWindowGenie> m_genie;
    MeetingWindowSurface* m_window;
    bool m_interactive;
    bool m_hovered = false;
};

} // namespace velm
