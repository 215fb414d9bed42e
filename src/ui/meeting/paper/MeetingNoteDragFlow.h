#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class CardGhost;

/// The bookkeeping of one note card's press, drag and release, apart from
/// the widget and the system drag: when the owner hears of hover, press
/// and dragging, when the ghost goes and how. The system drag and the
/// release watch can each be the first to tell that the drag is over; both
/// lead to one finish. Times come from `clock` (seconds); the widget calls
/// tick() from its 120 Hz release watch while a drag runs. Main thread only.
class MeetingNoteDragFlow {
public:
    struct Owner {
        std::function<void(bool)> onHover;
        std::function<void(bool)> onPress;
        std::function<void(bool)> onDragging;
        std::function<void()> onDropAccepted;
    };
    /// What the widget knows about its place at the end of a drag.
    struct Surroundings {
        std::function<bool()> inWindow;        // the card is still in a shown window
        std::function<bool()> reduceMotion;    // the user asked for less motion
        std::function<QRectF()> homeRect;      // the card's place, global
        std::function<bool()> pointerInside;   // the pointer is over the card
    };

    static constexpr double kStartDistance = 3;
    static constexpr double kRevealDelay = 0.04;
    static constexpr double kReleaseGrace = 0.15;

    MeetingNoteDragFlow(std::function<double()> clock, Owner owner, Surroundings surroundings);
    ~MeetingNoteDragFlow();

    void press(QPointF at);
    /// A release seen by the widget itself; ignored while dragging.
    void mouseUp();
    /// Whether a move to `at` of the pressed button should start a drag.
    bool shouldStart(QPointF at) const;

    /// The drag has begun with `ghost` (none when the drag carries its own picture).
    void begin(std::unique_ptr<CardGhost> ghost);
    /// The card's place under the pointer while dragging.
    void moved(const QRectF& card);
    /// The release watch: `primaryDown` as the display server tells it
    /// (empty when it cannot); also runs what waits on the clock.
    void tick(std::optional<bool> primaryDown);
    /// The system drag ended, a target having taken the note or not.
    void sessionEnded(bool accepted);
    /// The widget goes away mid-drag: the ghost is closed.
    void abandon();

    bool isDragging() const { return m_dragging; }
    bool isPressed() const { return m_pressPoint.has_value(); }
    bool hasGhost() const { return m_ghost != nullptr; }
    /// Whether the drag still needs tick() calls.
    bool needsTicks() const;

private:
    void handleRelease();
    void finishDrag();
    void ghostDidFinish();
    void dropGhost();
    void syncHover();

    std::function<double()> m_clock;
    Owner m_owner;
    Surroundings m_surroundings;
    std::optional<QPointF> m_pressPoint;
    bool m_dragging = false;
    bool m_released = false;
    bool m_ended = false;
    bool m_withoutGhost = false;
    std::optional<bool> m_dropAccepted;
    std::optional<double> m_revealAt;
    std::optional<double> m_finishAt;
    std::unique_ptr<CardGhost> m_ghost;
    // Each drag gets a generation so that a ghost's late callback from an
    // earlier drag cannot end the current one.
    int m_generation = 0;
    // Ghost callbacks may outlive the flow (a fly-back fallback runs after
    // close()); they hold this weakly.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velm
