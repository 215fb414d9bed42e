#pragma once

#include "ui/meeting/paper/CardGhost.h"
#include "ui/meeting/paper/PaperGhostMotion.h"

#include <QImage>

#include <functional>
#include <memory>

class QTimer;
class QWindow;

namespace velm {

class PaperGlSurface;
class PointerQuery;

/// The dragged note as a sheet of paper: a frameless, translucent,
/// click-through OpenGL window (the OpenGL module's PaperGlSurface), a
/// square around the hand that moves only when the hand nears its edge. It
/// draws one frame per refresh and drops a frame rather than queue it when
/// the GPU is three frames behind. Rectangles are global, in Qt's screen
/// coordinates; `grab` is in unit card coordinates with y from the bottom.
/// Main thread only.
class MeetingNoteCardGhost final : public CardGhost {
public:
    /// Null when the card lies on no screen or the OpenGL module is missing.
    static std::unique_ptr<MeetingNoteCardGhost> create(const QImage& snapshot, const QRectF& card, QPointF grab,
                                                        std::function<double()> clock, PointerQuery* pointer);
    ~MeetingNoteCardGhost() override;

    void setDarkPaper(bool dark) { m_darkPaper = dark; }

    void move(const QRectF& card) override;
    void flyBack(const QRectF& home, std::function<void()> completion) override;
    void vanish(std::function<void()> completion) override;
    void close() override;

    /// One refresh: steps the sheet and draws; the ghost's timer calls it.
    void tick();

    const PaperGhostMotion& motion() const { return m_motion; }
    /// False once OpenGL failed in this window (the paper could not start
    /// or the context was lost): the next drag should use the tilting card.
    bool paperWorks() const { return m_paperWorks; }
    int framesDrawn() const { return m_framesDrawn; }
    /// Whether a paper window of this process lost or never got its
    /// OpenGL: later drags then use the tilting card.
    static bool paperFailedBefore();
    int framesDropped() const;
    /// The paper's window (shown while the ghost draws).
    QWindow* window() const;
    /// The picture of the frame drawn last, read back from the window.
    QImage grabFrame();

private:
    MeetingNoteCardGhost(const QImage& snapshot, const QRectF& card, QPointF grab, std::function<double()> clock,
                         PointerQuery* pointer, const QRectF& desktop, double ratio);
    void placeWindow();
    void end();
    void paperFailed();
    QRectF flipped(const QRectF& rect) const;

    void drawn();

    double m_desktopBottom;
    PaperGhostMotion m_motion;
    std::unique_ptr<PaperGlSurface> m_surface;
    QWindow* m_window = nullptr;
    QTimer* m_timer = nullptr;
    bool m_darkPaper = false;
    bool m_paperWorks = true;
    int m_framesDrawn = 0;
};

} // namespace velm
