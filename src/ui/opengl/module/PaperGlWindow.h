#pragma once

#include "ui/opengl/OpenGlRenderingInterface.h"

#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWindow>

#include <array>
#include <memory>

namespace velm {

class PaperRenderer;

/// The dragged note's sheet of paper in an OpenGL window of its own, sharing
/// the global share context so that the programs the warm-up compiled serve
/// it. Draws what `frame` gives on each update; the frame three back must be
/// done on the GPU before a fourth is sent, else this one is dropped. The
/// program's MeetingNoteCardGhost moves and shows it. Main thread only.
class PaperGlWindow final : public QOpenGLWindow, public PaperGlSurface {
public:
    PaperGlWindow(const QImage& snapshot, Events events);
    ~PaperGlWindow() override;

    QWindow* window() override { return this; }
    void update() override { QOpenGLWindow::update(); }
    int framesDropped() const override { return m_framesDropped; }
    QImage grabFrame() override { return grabFramebuffer(); }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QImage m_snapshot;
    Events m_events;
    std::unique_ptr<PaperRenderer> m_renderer;
    QOpenGLExtraFunctions* m_gl = nullptr;
    std::array<void*, 3> m_fences{};
    int m_fenceIndex = 0;
    bool m_fencesWork = false;
    int m_framesDropped = 0;
};

} // namespace velm
