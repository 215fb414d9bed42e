#include "ui/opengl/module/AuroraGlWidget.h"

#include "ui/aurora/AuroraPipelineBuilder.h"
#include "ui/opengl/module/AuroraGlProgram.h"
#include "ui/opengl/module/OpenGlModuleLog.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>

#include <algorithm>
#include <cmath>

namespace velm {

AuroraGlWidget::AuroraGlWidget(Events events, QWidget* parent, AuroraMask mask)
    : QOpenGLWidget(parent), m_events(std::move(events)), m_mask(mask)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The meeting glows lie over other views: the window composes their
    // picture last, blended, so what lies beneath shows through.
    m_composedOver = mask != AuroraMask::halo;
    if (m_composedOver)
        setAttribute(Qt::WA_AlwaysStackOnTop);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
}

AuroraGlWidget::~AuroraGlWidget()
{
    releaseGl();
    // The base class destroys the context after this part is gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

void AuroraGlWidget::releaseGl()
{
    if (!context() || (!m_program && !m_small && !m_blitter))
        return;
    makeCurrent();
    m_program.reset();
    m_small.reset();
    if (m_blitter)
        m_blitter->destroy();
    m_blitter.reset();
    doneCurrent();
}

void AuroraGlWidget::setUnderlay(const QColor& color)
{
    m_underlay = color;
    update();
}

void AuroraGlWidget::setRenderScale(qreal scale)
{
    m_renderScale = std::clamp(scale, 0.05, 1.0);
    update();
}

void AuroraGlWidget::initializeGL()
{
    // A new context (first show, or the widget moved to another window).
    m_small.reset();
    m_blitter.reset();
    m_program = std::make_unique<AuroraGlProgram>();
    QString error;
    AuroraPipelineBuilder& builder = m_builder ? *m_builder : AuroraPipelineBuilder::driver();
    if (!builder.build(*m_program, m_mask, &error)) {
        m_program.reset();
        if (!m_failed) {
            m_failed = true;
            OpenGlModuleLog::error(QStringLiteral("[%1] pipeline build failed: ").arg(m_logTag) + error);
            if (m_events.failed)
                m_events.failed();
        }
        return;
    }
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
    if (m_composedOver && under.alpha() == 0) {
        // Composed over the window's widgets: only the glow itself.
        gl->glClearColor(0, 0, 0, 0);
    } else {
        const QColor window = palette().color(QPalette::Window).toRgb();
        const float a = float(under.alphaF());
        const auto mixed = [a](float over, float behind) { return over * a + behind * (1 - a); };
        gl->glClearColor(mixed(float(under.redF()), float(window.redF())),
                         mixed(float(under.greenF()), float(window.greenF())),
                         mixed(float(under.blueF()), float(window.blueF())), 1);
    }
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!m_program)
        return;
    const qreal dpr = devicePixelRatioF();
    const QSize full(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    if (m_renderScale < 1) {
        drawScaled(full);
    } else {
        gl->glViewport(0, 0, full.width(), full.height());
        m_program->draw(m_events.frameSource(float(full.width()), float(full.height())));
    }
}

QRect AuroraGlWidget::litBounds(const AuroraUniforms& u, AuroraMask mask)
{
    const int width = std::max(1, int(std::ceil(u.resolution[0])));
    const int height = std::max(1, int(std::ceil(u.resolution[1])));
    const QRect whole(0, 0, width, height);
    if (mask != AuroraMask::bottomEdge)
        return whole;
    // The halo fades out at `reach` from the light's edge; the bloom of a
    // completion reaches further.
    const float bloomReach = std::max(1.15f * u.edgeReach, 1.75f);
    const float fraction = u.completion > 0 ? std::max(u.edgeReach, bloomReach) : u.edgeReach;
    const float reach = std::max(fraction * u.resolution[1], 1.f);
    const float centreX = u.pillCenter[0] * u.resolution[0], halfX = u.pillHalf[0] * u.resolution[0];
    const float top = (u.pillCenter[1] - u.pillHalf[1]) * u.resolution[1] + reach;
    const int left = int(std::floor(centreX - halfX - reach)) - 1;
    const int right = int(std::ceil(centreX + halfX + reach)) + 1;
    return QRect(QPoint(left, 0), QPoint(right, int(std::ceil(top)) + 1)).intersected(whole);
}

void AuroraGlWidget::drawScaled(QSize full)
{
    QOpenGLFunctions* gl = context()->functions();
    const QSize small(std::max(1, int(std::lround(full.width() * m_renderScale))),
                      std::max(1, int(std::lround(full.height() * m_renderScale))));
    if (!m_small || m_small->size() != small) {
        m_small = std::make_unique<QOpenGLFramebufferObject>(small);
        // Scaled up with linear filtering: the glow is soft, the picture smooth.
        gl->glBindTexture(GL_TEXTURE_2D, m_small->texture());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (!m_blitter) {
        m_blitter = std::make_unique<QOpenGLTextureBlitter>();
        m_blitter->create();
    }
    m_small->bind();
    gl->glViewport(0, 0, small.width(), small.height());
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // The noise is the costly part of a frame: it runs only where the glow
    // can show, the rest of the picture stays clear.
    const AuroraUniforms u = m_events.frameSource(float(small.width()), float(small.height()));
    const QRect lit = litBounds(u, m_mask);
    if (lit.isEmpty()) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        return;
    }
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(lit.x(), lit.y(), lit.width(), lit.height());
    m_program->draw(u);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    gl->glViewport(0, 0, full.width(), full.height());
    // Scaled up, the lit band and a pixel more for the smooth filter.
    const qreal up = qreal(full.width()) / small.width(), upY = qreal(full.height()) / small.height();
    const QRect shown =
        QRect(QPoint(int(std::floor(lit.left() * up)) - 2, int(std::floor(lit.top() * upY)) - 2),
              QPoint(int(std::ceil((lit.right() + 1) * up)) + 2, int(std::ceil((lit.bottom() + 1) * upY)) + 2))
            .intersected(QRect(QPoint(0, 0), full));
    gl->glScissor(shown.x(), shown.y(), shown.width(), shown.height());
    // The small picture is premultiplied: laid over the underlay as such.
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_blitter->bind();
    const QRect target(QPoint(0, 0), full);
    m_blitter->blit(m_small->texture(), QOpenGLTextureBlitter::targetTransform(target, target),
                    QOpenGLTextureBlitter::OriginBottomLeft);
    m_blitter->release();
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_SCISSOR_TEST);
}

} // namespace velm
