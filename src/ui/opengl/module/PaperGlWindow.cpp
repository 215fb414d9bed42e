#include "ui/opengl/module/PaperGlWindow.h"

#include "ui/opengl/module/PaperRenderer.h"

#include <QOpenGLContext>

namespace velm {

PaperGlWindow::PaperGlWindow(const QImage& snapshot, Events events)
    // Sharing with the global context lets the programs the warm-up
    // compiled serve this window (when the application shares contexts).
    : QOpenGLWindow(QOpenGLContext::globalShareContext(), QOpenGLWindow::NoPartialUpdate), m_snapshot(snapshot),
      m_events(std::move(events))
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
}

PaperGlWindow::~PaperGlWindow()
{
    if (context() && m_gl) {
        makeCurrent();
        for (void*& fence : m_fences)
            if (fence)
                m_gl->glDeleteSync(static_cast<GLsync>(fence));
        m_renderer.reset();
        doneCurrent();
    }
}

void PaperGlWindow::initializeGL()
{
    m_gl = context()->extraFunctions();
    m_renderer = PaperRenderer::create();
    if (!m_renderer || !m_renderer->loadPaper(m_snapshot)) {
        m_renderer.reset();
        if (m_events.failed)
            m_events.failed();
        return;
    }
    // Fences need OpenGL 3.2 or OpenGL ES 3; without them no frame is dropped.
    const QSurfaceFormat f = context()->format();
    m_fencesWork =
        f.renderableType() == QSurfaceFormat::OpenGLES ? f.majorVersion() >= 3 : f.version() >= qMakePair(3, 2);
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (isVisible() && m_events.failed)
            m_events.failed();
    });
}

void PaperGlWindow::paintGL()
{
    if (!m_renderer || !m_events.frame)
        return;
    if (m_fencesWork) {
        // The frame three back must be done before a fourth goes to the GPU;
        // otherwise this one is dropped instead of queued behind it.
        void*& slot = m_fences[std::size_t(m_fenceIndex)];
        if (slot) {
            const GLenum state = m_gl->glClientWaitSync(static_cast<GLsync>(slot), 0, 0);
            if (state == GL_TIMEOUT_EXPIRED) {
                ++m_framesDropped;
                return;
            }
            m_gl->glDeleteSync(static_cast<GLsync>(slot));
            slot = nullptr;
        }
    }
    const Frame frame = m_events.frame();
    if (!frame.sheet)
        return;
    m_renderer->draw(*frame.sheet, frame.look, defaultFramebufferObject(), int(frame.look.pixelWidth),
                     int(frame.look.pixelHeight));
    if (m_events.drawn)
        m_events.drawn();
    if (m_fencesWork) {
        m_fences[std::size_t(m_fenceIndex)] = m_gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        m_fenceIndex = (m_fenceIndex + 1) % 3;
    }
}

} // namespace velm
