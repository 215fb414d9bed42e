#pragma once

#include "meeting/share/MeetingNoteDestination.h"
#include "meeting/share/MeetingNoteExport.h"
#include "ui/meeting/paper/CardGhostChoice.h"
#include "ui/meeting/paper/MeetingNoteDragFlow.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QDrag;
class QTimer;

namespace velm {

class CardGhost;
class PointerQuery;
class WindowCompositing;

/// The note card as a drag source: a press and a move of 3 points starts a
/// system drag that carries the note as Markdown text or as a Markdown
/// file, while a ghost of the card (paper, or the tilting card) follows the
/// pointer; when the drag ends the ghost vanishes (taken) or flies home
/// (refused). The owner hears hover, press, dragging and taken drops through
/// the signals. Main thread only.
class MeetingNoteDragSource : public WidgetBase {
    Q_OBJECT
public:
    /// What the source needs from the desktop; tests hand in stand-ins.
    struct Services {
        std::function<double()> clock;
        PointerQuery* pointer = nullptr;
        WindowCompositing* compositing = nullptr;
        /// Where note files are written (`findExportRoot` when empty).
        QString exportRoot;
        /// Finds (and makes) that folder, throwing when it cannot be ours;
        /// empty: MeetingNoteExport::exportRoot().
        std::function<QString()> findExportRoot;
        /// Runs the system drag and returns what the target did.
        std::function<Qt::DropAction(QDrag&)> runDrag;
        /// Makes the ghost of the chosen kind; empty: the real windows.
        std::function<std::unique_ptr<CardGhost>(CardGhostKind, const QImage&, const QRectF&, QPointF)> makeGhost;
        /// Whether the desktop has asked for less motion; empty: ReducedMotion.
        std::function<bool()> reduceMotion;
    };

    explicit MeetingNoteDragSource(Services services, QWidget* parent = nullptr);
    ~MeetingNoteDragSource() override;

    void setNote(const MeetingNoteExport& note) { m_note = note; }
    void setTransferStyle(MeetingNoteTransferStyle style) { m_style = style; }
    void setLiftScale(double scale) { m_liftScale = scale; }
    void setDarkPaper(bool dark) { m_darkPaper = dark; }
    /// Renders the card at a device pixel ratio; without it, or when it
    /// returns a null image, no drag starts.
    void setPaper(std::function<QImage(double)> paper) { m_paper = std::move(paper); }

    bool isDragging() const { return m_dragging; }

signals:
    void hoverChanged(bool inside);
    void pressChanged(bool pressed);
    void draggingChanged(bool dragging);
    void dropAccepted();
    /// The note could not be handed to a drag (no file could be written for
    /// it): the owner shows `message` in its error line.
    void exportFailed(const QString& message);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag(QPointF at, QPointF globalAt);
    void tellExportFailed(const QString& reason);
    void watch();
    std::unique_ptr<CardGhost> makeGhost(const QImage& snapshot, const QRectF& card, QPointF grab);

    Services m_services;
    MeetingNoteExport m_note;
    MeetingNoteTransferStyle m_style = MeetingNoteTransferStyle::file;
    double m_liftScale = 1;
    bool m_darkPaper = false;
    std::function<QImage(double)> m_paper;
    bool m_dragging = false;
    QPointF m_grabOffset;
    QSizeF m_liftedSize;
    QTimer* m_watch;
    std::unique_ptr<MeetingNoteDragFlow> m_flow;
};

} // namespace velm
