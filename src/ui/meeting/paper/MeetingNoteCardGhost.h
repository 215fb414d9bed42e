#pragma once

#include "ui/meeting/paper/CardGhost.h"
#include "ui/meeting/paper/PaperGhostMotion.h"

#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWindow>

#include <array>
#include <functional>
#include <memory>

class QTimer;

namespace velm {

class PaperRenderer;
class PointerQuery;

/// The dragged note as a sheet of paper: a frameless, translucent,
/// click-through OpenGL window, a square around the hand that moves only
/// when the hand nears its edge. It draws one frame per refresh and drops a
/// frame rather than queue it when the GPU is three frames behind.
/// Rectangles are global, in Qt's screen coordinates; `grab` is in unit
/// card coordinates with y from the bottom. Main thread only.
class MeetingNoteCardGhost final : public QOpenGLWindow, public CardGhost {
public:
    /// Null when the card lies on no screen.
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
    int framesDropped() const { return m_framesDropped; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    MeetingNoteCardGhost(const QImage& snapshot, const QRectF& card, QPointF grab, std::function<double()> clock,
                         PointerQuery* pointer, const QRectF& desktop, double ratio);
    void placeWindow();
    void end();
    void paperFailed();
    QRectF flipped(const QRectF& rect) const;

    QImage m_snapshot;
    double m_desktopBottom;
    PaperGhostMotion m_motion;
    QTimer* m_timer;
    std::unique_ptr<PaperRenderer> m_renderer;
    QOpenGLExtraFunctions* m_gl = nullptr;
    std::array<void*, 3> m_fences{};
    int m_fenceIndex = 0;
    bool m_fencesWork = false;
    bool m_darkPaper = false;
    bool m_paperWorks = true;
    int m_framesDrawn = 0;
    int m_framesDropped = 0;
};

} // namespace velm
