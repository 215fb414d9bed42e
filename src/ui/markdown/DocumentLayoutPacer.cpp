#include "ui/markdown/DocumentLayoutPacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace {

// One step: units laid out between clock checks, and the time it may take.
constexpr int kStepUnits = 2048;
constexpr qint64 kStepMilliseconds = 8;
// After a step the thread is left to others for this many times as long: a
// peer asking one question at a time (the accessibility bus walking a new
// window) gets its answers between steps, not one answer per step.
constexpr qint64 kRestPerStep = 3;
// The owner's view follows the layout at this pace, not after every step:
// each report resizes the text edit and repaints the window.
constexpr qint64 kProgressMilliseconds = 100;
// Narrower than this, a text edit shows a few characters a line.
constexpr double kNarrowestLaidOutWidth = 64;
// A timer of the layout's held back comes due after this long, if still held.
constexpr qint64 kHeldTimerMilliseconds = 60'000;

} // namespace

DocumentLayoutPacer::DocumentLayoutPacer(QObject* parent) : QObject(parent) {}

DocumentLayoutPacer::~DocumentLayoutPacer()
{
    stop();
}

void DocumentLayoutPacer::start(QTextDocument* document)
{
    stop();
    m_document = document;
    m_layout = document->documentLayout();
    m_position = 0;
    m_restMilliseconds = 0;
    m_sinceProgress.invalidate();
    m_layout->installEventFilter(this);
    queueStep();
}

void DocumentLayoutPacer::stop()
{
    releaseTimers();
    if (m_layout) {
        m_layout->removeEventFilter(this);
    }
    m_document = nullptr;
    m_layout = nullptr;
}

bool DocumentLayoutPacer::eventFilter(QObject* watched, QEvent* event)
{
    // The layout's only timers are its background step and, once the layout
    // has finished (when this no longer watches), its size report.
    if (watched == m_layout && event->type() == QEvent::Timer) {
        holdTimer(static_cast<QTimerEvent*>(event)->timerId());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DocumentLayoutPacer::holdTimer(int timerId)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        return;
    }
    // Re-registered under its own id, so Qt stops or restarts it as ever.
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(m_layout)) {
        if (timer.timerId != timerId || timer.interval == kHeldTimerMilliseconds) {
            continue;
        }
        std::erase_if(m_heldTimers, [timerId](const HeldTimer& held) { return held.id == timerId; });
        m_heldTimers.push_back({timerId, timer.interval, timer.timerType});
        dispatcher->unregisterTimer(timerId);
        dispatcher->registerTimer(timerId, kHeldTimerMilliseconds, timer.timerType, m_layout);
        return;
    }
}

void DocumentLayoutPacer::releaseTimers()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (m_layout && dispatcher) {
        const QList<QAbstractEventDispatcher::TimerInfo> timers = dispatcher->registeredTimers(m_layout);
        for (const HeldTimer& held : m_heldTimers) {
            // Only one still as it was set: Qt may have stopped it, and its
            // id gone to another timer, meanwhile.
            const bool stillHeld = std::any_of(timers.begin(), timers.end(), [&held](const auto& timer) {
                return timer.timerId == held.id && timer.interval == kHeldTimerMilliseconds;
            });
            if (stillHeld) {
                dispatcher->unregisterTimer(held.id);
                dispatcher->registerTimer(held.id, held.interval, held.type, m_layout);
            }
        }
    }
    m_heldTimers.clear();
}

double DocumentLayoutPacer::laidOutHeight() const
{
    if (!m_document || !m_layout) {
        return 0;
    }
    const int length = std::max(1, m_document->characterCount());
    const QTextBlock block = m_document->findBlock(std::clamp(m_position, 0, length - 1));
    // Laid out already: asking costs nothing.
    return m_layout->blockBoundingRect(block).bottom();
}

void DocumentLayoutPacer::queueStep()
{
    if (m_stepQueued) {
        return;
    }
    m_stepQueued = true;
    QTimer::singleShot(m_restMilliseconds, Qt::PreciseTimer, this, [this] {
        m_stepQueued = false;
        step();
    });
}

void DocumentLayoutPacer::step()
{
    if (!m_document || !m_layout) {
        stop();
        return;
    }
    // A text edit too narrow to read (hidden, or a collapsed pane) would
    // break a large note into millions of lines: laying it out waits, Qt's
    // own steps held back too, until the edit's width changes and its owner
    // starts again.
    if (m_document->textWidth() >= 0 && m_document->textWidth() < kNarrowestLaidOutWidth) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const int end = m_document->characterCount();
    while (clock.elapsed() < kStepMilliseconds) {
        m_position = std::min(end, m_position + kStepUnits);
        if (m_position >= end) {
            QAbstractTextDocumentLayout* layout = m_layout;
            stop();
            (void)layout->documentSize();
            emit progressed();
            emit finished();
            return;
        }
        // Asking where a block is lays the document out up to it, and all of
        // that block: the next step starts after it (asking again within a
        // long paragraph would only measure its lines again).
        const QTextBlock block = m_document->findBlock(m_position);
        (void)m_layout->blockBoundingRect(block);
        if (block.isValid())
            m_position = std::max(m_position, block.position() + block.length() - 1);
    }
    m_restMilliseconds = int(std::max<qint64>(1, kRestPerStep * clock.elapsed()));
    if (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= kProgressMilliseconds) {
        m_sinceProgress.start();
        emit progressed();
    }
    queueStep();
}

} // namespace velm
