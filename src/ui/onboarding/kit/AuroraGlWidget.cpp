/*
 * Draws the aurora through OpenGL, with a program that belongs to the widget's current context.
 * initializeGL builds it for each new context, paintGL clears to an opaque backdrop and draws one
 * frame over it, and releaseGl frees it before the context goes. If the build fails, the widget
 * still paints the plain backdrop and the owner hears of it through failed.
 */
#include "ui/onboarding/kit/AuroraGlWidget.h"

#include "ui/onboarding/kit/AuroraGlProgram.h"
#include "util/Logger.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace velm {

AuroraGlWidget::AuroraGlWidget(FrameSource frameSource, QWidget* parent)
    : QOpenGLWidget(parent), m_frameSource(std::move(frameSource))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The format has to be set before the widget is first shown, since the context is created from
    // it.
    format.setAlphaBufferSize(8);
    setFormat(format);
}

AuroraGlWidget::~AuroraGlWidget()
{
    // Done here, while the base class still has its context to make current.
    releaseGl();
}

void AuroraGlWidget::releaseGl()
{
    if (!m_program || !context())
        return;
    // The program's OpenGL objects can be freed only with their own context current.
    makeCurrent();
    m_program.reset();
    doneCurrent();
}

void AuroraGlWidget::setUnderlay(const QColor& color)
{
    m_underlay = color;
    update();
}

void AuroraGlWidget::initializeGL()
{
    // A new context (first show, or the widget moved to another window).
    m_program = std::make_unique<AuroraGlProgram>();
    QString error;
    if (!m_program->build(&error)) {
        m_program.reset();
        // A later context may fail as well, but the log entry and the signal come once per widget.
        if (!m_failed) {
            m_failed = true;
            Logger::shared().write(LogLevel::error,
                                   QStringLiteral("[OnboardingAurora] pipeline build failed: ") + error);
            emit failed();
        }
        return;
    }
    // The signal arrives while the context is still usable. The unique connection keeps a repeated
    // initialisation from adding a second one, and works only with a member function, not a
    // lambda.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &AuroraGlWidget::releaseGl, Qt::UniqueConnection);
}

void AuroraGlWidget::paintGL()
{
    if (!context())
        return;
    QOpenGLFunctions* gl = context()->functions();
    // The window composes this picture without blending: what a see-through
    // underlay would let through (the window's own fill, as under the
    // processor's picture) is put in here, else it shows black.
    const QColor under = m_underlay.toRgb();
    const QColor window = palette().color(QPalette::Window).toRgb();
    const float a = float(under.alphaF());
    // For example, an underlay channel of 1.0 at alpha 0.5 over a window channel of 0.2 gives 0.6;
    // at alpha 0 the window's colour remains.
    const auto mixed = [a](float over, float behind) { return over * a + behind * (1 - a); };
    gl->glClearColor(mixed(float(under.redF()), float(window.redF())),
                     mixed(float(under.greenF()), float(window.greenF())),
                     mixed(float(under.blueF()), float(window.blueF())), 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!m_program)
        return;
    // OpenGL counts device pixels: 400 x 300 points at a ratio of 1.5 make a 600 x 450 viewport.
    const qreal dpr = devicePixelRatioF();
    const float w = float(width() * dpr), h = float(height() * dpr);
    gl->glViewport(0, 0, GLsizei(w), GLsizei(h));
    // The frame source must not be empty, as calling an empty std::function throws.
    m_program->draw(m_frameSource(w, h));
    emit frameDrawn();
}

} // namespace velm
