/*
 * Holds the scroll bar's value to the range the document height allows, after wheel events and
 * once a run of resizes has settled. Both paths end in clampScrollPosition(), which works in
 * content offsets that offset() and setOffset() convert to and from bar values. A resize saves the
 * offset first and restarts a delayed call that puts it back.
 */
#include "ui/markdown/ClampedScrollArea.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace velm {

ClampedScrollArea::ClampedScrollArea(QWidget* parent, DelayScheduler* scheduler)
    : QScrollArea(parent), m_scheduler(scheduler ? scheduler : &DelayScheduler::qtTimers())
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

ClampedScrollArea::~ClampedScrollArea()
{
    // The pending call captures `this`, so it must not outlive the widget.
    if (m_settle) {
        m_settle->cancel();
    }
}

double ClampedScrollArea::height() const
{
    if (documentHeight) {
        return std::max(0.0, documentHeight());
    }
    return widget() ? widget()->height() : 0;
}

// The scroll bar counts from 0 at the inset's top; the Parts count from the
// content's top, so the inset is -topInset.
double ClampedScrollArea::offset() const
{
    return verticalScrollBar()->value() - topInset;
}

void ClampedScrollArea::setOffset(double y)
{
    verticalScrollBar()->setValue(int(std::round(y + topInset)));
}

void ClampedScrollArea::clampScrollPosition()
{
    if (fitsContent || !widget()) {
        return;
    }
    const double minY = -topInset;
    const double y = offset();
    double h = viewport()->height();
    double H = height();
    // Measuring may change the document's height and the viewport's, so both are read again before
    // the limit is computed.
    if (y > H - h && remeasure) {
        remeasure();
        H = height();
        h = viewport()->height();
    }
    const double maxY = H - h;
    // A document shorter than the viewport rests at its top: with an inset of 20, H 300 and h 500,
    // maxY is -200, so -20 wins.
    const double target = std::min(std::max(minY, maxY), std::max(y, minY));
    if (target != y) {
        setOffset(target);
    }
}

QSize ClampedScrollArea::sizeHint() const
{
    if (fitsContent) {
        return QSize(QScrollArea::sizeHint().width(), int(std::ceil(height())));
    }
    return QScrollArea::sizeHint();
}

void ClampedScrollArea::wheelEvent(QWheelEvent* event)
{
    if (fitsContent) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
    clampScrollPosition();
}

void ClampedScrollArea::resizeEvent(QResizeEvent* event)
{
    // Saved before the base class handles the resize, which can move the bar; later resizes in the
    // burst keep this first value.
    if (!fitsContent && !m_offsetBeforeResize && event->oldSize().isValid()) {
        m_offsetBeforeResize = offset();
    }
    QScrollArea::resizeEvent(event);
    if (fitsContent || !m_offsetBeforeResize) {
        return;
    }
    if (m_settle) {
        m_settle->cancel();
    }
    m_settle = m_scheduler->schedule(kResizeSettleSeconds, [this] {
        m_settle.reset();
        // Emptying the saved offset lets the next burst save its own.
        if (const auto saved = std::exchange(m_offsetBeforeResize, std::nullopt)) {
            setOffset(*saved);
            clampScrollPosition();
        }
    });
}

} // namespace velm
