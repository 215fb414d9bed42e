/*
 * Follows one press, drag and release and reports them through the owner's callbacks. press() and
 * shouldStart() lead up to begin(); after that tick() and sessionEnded() may notice the end in
 * either order, and both lead to finishDrag(), which m_ended lets through once per drag. A ghost
 * that vanishes or flies home reports back before the owner hears that dragging is over. Waiting
 * times are stored as clock values and checked in tick(), so they pass only while somebody calls
 * it.
 */
#include "ui/meeting/paper/MeetingNoteDragFlow.h"

#include "ui/meeting/paper/CardGhost.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

namespace velm {

namespace {

void call(const std::function<void(bool)>& f, bool value)
{
    if (f)
        f(value);
}

} // namespace

MeetingNoteDragFlow::MeetingNoteDragFlow(std::function<double()> clock, Owner owner, Surroundings surroundings)
    : m_clock(std::move(clock))
    , m_owner(std::move(owner))
    , m_surroundings(std::move(surroundings))
{
}

MeetingNoteDragFlow::~MeetingNoteDragFlow() { abandon(); }

void MeetingNoteDragFlow::press(QPointF at)
{
    m_pressPoint = at;
    call(m_owner.onPress, true);
}

void MeetingNoteDragFlow::mouseUp()
{
    // During a drag the release is handled by handleRelease(), and the press point stays until
    // sessionEnded() clears it.
    if (m_dragging)
        return;
    m_pressPoint.reset();
    syncHover();
}

bool MeetingNoteDragFlow::shouldStart(QPointF at) const
{
    if (m_dragging || !m_pressPoint)
        return false;
    // A press at (10, 10) moved to (12, 12) has gone about 2.83 and starts nothing; at (13, 10) it
    // has gone exactly 3 and starts.
    return std::hypot(at.x() - m_pressPoint->x(), at.y() - m_pressPoint->y()) >= kStartDistance;
}

void MeetingNoteDragFlow::begin(std::unique_ptr<CardGhost> ghost)
{
    ++m_generation;
    m_dragging = true;
    m_released = false;
    m_ended = false;
    m_dropAccepted.reset();
    m_finishAt.reset();
    // The last drag's ghost may still be flying home; its completion no longer matches the
    // generation raised above.
    if (m_ghost)
        m_ghost->close();
    dropGhost();
    m_ghost = std::move(ghost);
    m_withoutGhost = !m_ghost;
    if (m_ghost) {
        const std::weak_ptr<int> alive = m_alive;
        const int generation = m_generation;
        m_ghost->onStranded = [this, alive, generation] {
            if (alive.expired() || generation != m_generation)
                return;
            // The ghost has closed itself; let it go once its callback is over.
            dropGhost();
            // Counting as released stops moved() and the release check in tick(). When the session
            // ends later, finishDrag() finds no ghost and does not report the end of dragging
            // again.
            m_released = true;
            m_revealAt.reset();
            call(m_owner.onDragging, false);
        };
    }
    m_revealAt = m_clock() + kRevealDelay;
}

void MeetingNoteDragFlow::moved(const QRectF& card)
{
    if (m_released || !m_ghost)
        return;
    m_ghost->move(card);
}

bool MeetingNoteDragFlow::needsTicks() const
{
    return (m_dragging && !m_released) || m_revealAt || m_finishAt;
}

void MeetingNoteDragFlow::tick(std::optional<bool> primaryDown)
{
    const double now = m_clock();
    if (m_revealAt && now >= *m_revealAt) {
        m_revealAt.reset();
        if (m_dragging && !m_released) {
            call(m_owner.onDragging, true);
            call(m_owner.onHover, false);
        }
    }
    // An empty primaryDown is not equal to false, so an unknown button state never counts as a
    // release.
    if (m_dragging && !m_released && primaryDown == false)
        handleRelease();
    if (m_finishAt && now >= *m_finishAt) {
        m_finishAt.reset();
        finishDrag();
    }
}

void MeetingNoteDragFlow::handleRelease()
{
    if (m_released)
        return;
    m_released = true;
    // The session's answer chooses between vanish and fly-back, so an early release waits for it:
    // released at 20.00, the first tick from 20.15 on finishes the drag as not accepted.
    if (m_dropAccepted)
        finishDrag();
    else
        m_finishAt = m_clock() + kReleaseGrace;
}

void MeetingNoteDragFlow::sessionEnded(bool accepted)
{
    m_dragging = false;
    m_pressPoint.reset();
    // Set before the branches, so that handleRelease() finishes at once instead of starting the
    // grace wait. An answer after the grace time no longer changes the ghost's exit, but
    // onDropAccepted is still called.
    m_dropAccepted = accepted;
    if (m_released) {
        m_finishAt.reset();
        finishDrag();
    } else {
        handleRelease();
    }
    if (accepted && m_owner.onDropAccepted)
        m_owner.onDropAccepted();
}

void MeetingNoteDragFlow::finishDrag()
{
    if (m_ended)
        return;
    m_ended = true;
    m_revealAt.reset();
    if (!m_ghost) {
        // A drag that carried its own picture is over now; a stranded
        // ghost has already told the owner.
        if (m_withoutGhost) {
            call(m_owner.onDragging, false);
            syncHover();
        }
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    const int generation = m_generation;
    // Only the first report of the ghost that is still ours counts.
    auto done = [this, alive, generation, ghost = m_ghost.get()] {
        if (!alive.expired() && generation == m_generation && m_ghost.get() == ghost)
            ghostDidFinish();
    };
    const bool reduceMotion = m_surroundings.reduceMotion && m_surroundings.reduceMotion();
    if (m_dropAccepted.value_or(false)) {
        if (reduceMotion) {
            m_ghost->close();
            ghostDidFinish();
        } else {
            m_ghost->vanish(done);
        }
        return;
    }
    // A fly-back needs a shown card to land on; without an inWindow callback the card is taken to
    // be there.
    const bool inWindow = !m_surroundings.inWindow || m_surroundings.inWindow();
    if (!inWindow) {
        m_ghost->close();
        dropGhost();
        call(m_owner.onDragging, false);
    } else if (reduceMotion) {
        m_ghost->close();
        ghostDidFinish();
    } else {
        m_ghost->flyBack(m_surroundings.homeRect ? m_surroundings.homeRect() : QRectF(), done);
    }
}

void MeetingNoteDragFlow::ghostDidFinish()
{
    dropGhost();
    call(m_owner.onDragging, false);
    syncHover();
}

void MeetingNoteDragFlow::dropGhost()
{
    if (!m_ghost)
        return;
    // The ghost may be the caller (its completion or stranded callback):
    // destroy it once control is back in the event loop.
    std::shared_ptr<CardGhost> retired(std::move(m_ghost));
    // The queued empty lambda holds the last reference, while m_ghost is already null. Without an
    // application object the ghost is destroyed on return from here.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [retired] {}, Qt::QueuedConnection);
}

void MeetingNoteDragFlow::syncHover()
{
    call(m_owner.onPress, false);
    // tick() reported hover as false during the drag, so it is worked out anew from where the
    // pointer is now.
    call(m_owner.onHover, m_surroundings.pointerInside && m_surroundings.pointerInside());
}

void MeetingNoteDragFlow::abandon()
{
    // A second call, as from the destructor, finds no ghost and does nothing. The owner is told
    // nothing here.
    if (!m_ghost)
        return;
    m_ghost->close();
    dropGhost();
}

} // namespace velm
