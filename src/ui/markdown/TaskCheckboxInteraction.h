#pragma once

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <optional>

namespace velm {

/// The task boxes' pointer state: where each box was last drawn, which box
/// the pointer is over, and the toggle animations, all keyed by the offset of
/// the box's line start. One 16 ms timer runs only while a toggle runs; time
/// comes from the motion clock, and with reduced motion a toggle lands at
/// once. Main thread only.
class TaskCheckboxInteraction : public QObject {
    Q_OBJECT
public:
    static constexpr double kDuration = 0.16;

    explicit TaskCheckboxInteraction(QObject* parent = nullptr);

    /// Fill progress 0...1 of the box on `line` whose text says `checked`.
    double progress(int line, bool checked) const;
    /// Records a toggle towards `checked`; the caller then changes the text.
    void beginToggleAnimation(int line, bool checked);
    void invalidateLine(std::optional<int> line);
    /// One timer step; public for tests that step time themselves.
    void advanceAnimations();

    std::optional<int> hoveredLine;
    QHash<int, QRectF> boxes;
    bool isAnimating() const { return m_timer.isActive(); }

    /// Redraw requests: a box's rectangle (grown by 4 points), or else the
    /// text range of its line.
    std::function<void(const QRectF&)> invalidateRect;
    std::function<void(int location, int length)> invalidateRange;

private:
    struct Toggle {
        bool target = false;
        std::optional<double> startedAt;
    };
    QHash<int, Toggle> m_toggles;
    QTimer m_timer;
};

} // namespace velm
