/*
 * Turns a left-button press and move on the widget into a system drag that copies a note as text
 * or as a file. Mouse events feed the MeetingNoteDragFlow, which judges when a drag starts and
 * reports back through callbacks that become this widget's signals. startDrag() takes the
 * snapshot, builds the data, picks a ghost and then stays in runDrag() until the drag is over.
 * Meanwhile the m_watch timer calls watch(), which moves the ghost and passes the button's state
 * to the flow.
 */
#include "ui/meeting/paper/MeetingNoteDragSource.h"

#include "platform/PointerQuery.h"
#include "platform/WindowCompositing.h"
#include "ui/meeting/paper/CardGhost.h"
#include "ui/meeting/paper/LegacyCardGhost.h"
#include "ui/meeting/paper/MeetingNoteCardGhost.h"
#include "ui/meeting/paper/MeetingNoteDragData.h"
#include "ui/meeting/paper/MeetingNotePendingFile.h"
#include "ui/motion/GenieGlRenderer.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "util/Error.h"

#include <QDrag>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace velm {

namespace {

// Characters of Markdown above which the note file is written off the main
// thread (about a millisecond's writing).
constexpr qsizetype kLargeNote = 64 * 1024;

} // namespace

MeetingNoteDragSource::MeetingNoteDragSource(Services services, QWidget* parent)
    : WidgetBase(parent), m_services(std::move(services)), m_watch(new QTimer(this))
{
    // Defaults fill only the empty slots. The clock and runDrag are later called without a check,
    // so both must be set here.
    if (!m_services.clock)
        m_services.clock = [] { return motionClockNow(); };
    if (!m_services.reduceMotion)
        m_services.reduceMotion = [] { return ReducedMotion::shared().isOn(); };
    if (!m_services.runDrag)
        m_services.runDrag = [](QDrag& drag) { return drag.exec(Qt::CopyAction); };
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
    m_watch->setTimerType(Qt::PreciseTimer);
    m_watch->setInterval(8); // 120 a second, only while a drag runs
    connect(m_watch, &QTimer::timeout, this, &MeetingNoteDragSource::watch);

    // The callbacks are matched to the struct's fields by position. The first three share one
    // type, so swapping them would still compile.
    MeetingNoteDragFlow::Owner owner{
        [this](bool inside) { emit hoverChanged(inside); },
        [this](bool pressed) {
            // The flow also sends false after a drag, which brings the open hand back.
            setCursor(pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            emit pressChanged(pressed);
        },
        [this](bool dragging) {
            m_dragging = dragging;
            emit draggingChanged(dragging);
        },
        [this] { emit dropAccepted(); },
    };
    // These are asked when the drag finishes, not stored at its start, so the ghost flies to where
    // the card is by then.
    MeetingNoteDragFlow::Surroundings surroundings{
        [this] { return window() && window()->isVisible(); },
        [this] { return m_services.reduceMotion && m_services.reduceMotion(); },
        [this] { return QRectF(mapToGlobal(QPoint(0, 0)), QSizeF(size())); },
        [this] { return rect().contains(mapFromGlobal(QCursor::pos())); },
    };
    m_flow = std::make_unique<MeetingNoteDragFlow>(m_services.clock, std::move(owner), std::move(surroundings));
}

MeetingNoteDragSource::~MeetingNoteDragSource()
{
    m_watch->stop();
    m_flow->abandon();
}

void MeetingNoteDragSource::enterEvent(QEnterEvent*)
{
    emit hoverChanged(true);
    // The snapshot is drawn once on hover so the drag itself starts at once.
    if (m_paper)
        m_paper(devicePixelRatioF());
}

void MeetingNoteDragSource::leaveEvent(QEvent*)
{
    emit hoverChanged(false);
}

void MeetingNoteDragSource::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_flow->press(event->position());
}

void MeetingNoteDragSource::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_flow->mouseUp();
}

void MeetingNoteDragSource::mouseMoveEvent(QMouseEvent* event)
{
    // Once a drag has begun, shouldStart() stays false until the next press, so further moves
    // start no second drag.
    if (!(event->buttons() & Qt::LeftButton) || !m_flow->shouldStart(event->position()) || !window())
        return;
    startDrag(event->position(), event->globalPosition());
}

std::unique_ptr<CardGhost> MeetingNoteDragSource::makeGhost(const QImage& snapshot, const QRectF& card, QPointF grab)
{
    CardGhostConditions conditions;
    conditions.x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    conditions.composited = m_services.compositing && m_services.compositing->isComposited();
    // A paper window that failed earlier in this process counts as having no OpenGL.
    conditions.openGl = !MeetingNoteCardGhost::paperFailedBefore() && GenieGlSupport::shared().available;
    conditions.paperLoaded = !snapshot.isNull();
    const CardGhostKind kind = chooseCardGhost(conditions);
    // An injected factory has the last word: if it returns null, the drag carries its own picture.
    if (m_services.makeGhost)
        return m_services.makeGhost(kind, snapshot, card, grab);
    if (kind == CardGhostKind::Paper) {
        // create() can still return null, for instance without a screen; the tilting card below
        // then takes over.
        if (auto paper = MeetingNoteCardGhost::create(snapshot, card, grab, m_services.clock, m_services.pointer)) {
            paper->setDarkPaper(m_darkPaper);
            return paper;
        }
    }
    // Null is a valid choice here: startDrag() then gives the snapshot to QDrag as its pixmap.
    if (kind == CardGhostKind::DragPixmap)
        return nullptr;
    return std::make_unique<LegacyCardGhost>(snapshot, card, grab, m_services.clock, m_services.pointer);
}

void MeetingNoteDragSource::startDrag(QPointF at, QPointF globalAt)
{
    const QImage snapshot = m_paper ? m_paper(devicePixelRatioF()) : QImage();
    // Checked before the data is built, so a card without a picture writes no file.
    if (snapshot.isNull())
        return;
    std::unique_ptr<QMimeData> data;
    if (m_style == MeetingNoteTransferStyle::markdownText) {
        data = MeetingNoteDragData::forText(m_note.markdownDocument());
    } else {
        // Nothing may throw out of the mouse handler: a note without a file
        // starts no drag, and the owner's error line says why.
        QString root = m_services.exportRoot;
        try {
            // Looked up inside the try, so a standard exception from the search also ends in
            // tellExportFailed().
            if (root.isEmpty())
                root = m_services.findExportRoot ? m_services.findExportRoot() : MeetingNoteExport::exportRoot();
            // A note of exactly 65,536 characters is still written here; one more character takes
            // the pending file. That gets its own copies of the note and root, so a later change
            // to m_note does not reach it.
            if (m_note.markdown.size() > kLargeNote) {
                // A long note takes milliseconds to write; the drag offers the
                // file at once and the target reads it at the drop.
                data = std::make_unique<MeetingNotePendingFile>(
                    [note = m_note, root] { return note.writeTemporaryFile(root); },
                    [self = QPointer(this)](const QString& reason) {
                        if (self)
                            self->tellExportFailed(reason);
                    });
            } else {
                data = MeetingNoteDragData::forFile(m_note.writeTemporaryFile(root));
            }
        } catch (const std::exception& error) {
            tellExportFailed(localizedDescriptionOf(error));
            return;
        }
    }

    m_liftedSize = QSizeF(width() * m_liftScale, height() * m_liftScale);
    // The card grows about its middle. At 201 by 101 with a lift of 1.1 it becomes 221.1 by 111.1
    // with its top-left at (-10.05, -5.05), which is rounded to (-10, -5) before it is mapped to
    // the screen.
    const QRectF lifted(QPointF(rect().center()) + QPointF(0.5, 0.5) -
                            QPointF(m_liftedSize.width(), m_liftedSize.height()) / 2,
                        m_liftedSize);
    const QRectF card(QPointF(mapToGlobal(lifted.topLeft().toPoint())), m_liftedSize);
    // The way from the pointer to the card's top-left corner. watch() adds it to each new pointer
    // position, so the card stays held at the same spot.
    m_grabOffset = card.topLeft() - globalAt;
    // Unit card coordinates with y from the bottom.
    const QPointF grab((at.x() - lifted.left()) / lifted.width(), (lifted.bottom() - at.y()) / lifted.height());

    std::unique_ptr<CardGhost> ghost = makeGhost(snapshot, card, grab);
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the data.
    drag->setMimeData(data.release());
    if (ghost) {
        // The ghost is the card's picture; the system draws nothing.
        QPixmap blank(1, 1);
        blank.fill(Qt::transparent);
        drag->setPixmap(blank);
    } else {
        QPixmap picture = QPixmap::fromImage(snapshot);
        drag->setPixmap(picture);
        drag->setHotSpot((at - lifted.topLeft()).toPoint() * snapshot.devicePixelRatio());
    }
    // The flow and the watch must be running before runDrag(), since the default one returns only
    // when the drag is over.
    m_flow->begin(std::move(ghost));
    m_watch->start();
    const Qt::DropAction action = m_services.runDrag(*drag);
    // Qt deletes the drag itself once the drop is finished. On X11 the
    // target reads the note after exec() has returned here, so deleting it
    // now would leave the other application an empty drop.
    m_flow->sessionEnded(action == Qt::CopyAction);
    // A ghost still flying or vanishing does not keep the watch alive; both ghost classes step on
    // their own timers.
    if (!m_flow->needsTicks())
        m_watch->stop();
}

void MeetingNoteDragSource::tellExportFailed(const QString& reason)
{
    const QString message = tr("The note could not be prepared for dragging.");
    emit exportFailed(reason.isEmpty() ? message : message + u' ' + reason);
}

void MeetingNoteDragSource::watch()
{
    // Stays empty without a pointer service or an answer from it; the card is then not moved and
    // the release is learned from sessionEnded(). tick() runs all the same, because the reveal and
    // grace times depend on it.
    std::optional<bool> primaryDown;
    if (m_services.pointer) {
        if (const auto state = m_services.pointer->query()) {
            primaryDown = state->primaryDown;
            const double ratio = screen() ? screen()->devicePixelRatio() : 1.0;
            const QPointF pointer = QPointF(state->position) / ratio;
            m_flow->moved(QRectF(pointer + m_grabOffset, m_liftedSize));
        }
    }
    m_flow->tick(primaryDown);
    if (!m_flow->needsTicks())
        m_watch->stop();
}

} // namespace velm
