#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace velm {

/// The hover emphasis of the toolbar's buttons: full at once when the
/// pointer enters, fading out along the meeting style's hover curve
/// (0.16 s) when it leaves, and at once under reduced motion. It reads the
/// motion clock and ticks only while it fades; the owner repaints on
/// `changed`. Main thread only.
class MeetingHoverFade : public QObject {
    Q_OBJECT
public:
    explicit MeetingHoverFade(QObject* parent = nullptr, std::function<double()> clock = {});

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    /// 1 while hovered, easing to 0 after the pointer left.
    qreal value() const;
    bool isFading() const;

signals:
    void changed();

private:
    double now() const;

    std::function<double()> m_clock;
    QTimer m_frames;
    bool m_hovered = false;
    double m_leftAt = -1;
};

} // namespace velm
