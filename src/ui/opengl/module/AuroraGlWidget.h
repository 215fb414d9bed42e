#pragma once

#include "ui/opengl/OpenGlRenderingInterface.h"

#include <QColor>
#include <QOpenGLWidget>

#include <memory>

class QOpenGLFramebufferObject;
class QOpenGLTextureBlitter;

namespace velm {

class AuroraGlProgram;
class AuroraPipelineBuilder;

/// The OpenGL face of an aurora view: clears to the underlay colour and
/// draws the frame whose uniforms `frameSource` gives for its pixel size.
/// Below a render scale of 1 the glow is drawn into a smaller picture that
/// is then scaled up smoothly over the underlay. Takes no pointer events.
/// Reports `failed` when the program does not build in its context (logged
/// with `logTag`), so the owner can fall back to the processor.
class AuroraGlWidget final : public QOpenGLWidget, public AuroraGlLayer {
public:
    AuroraGlWidget(Events events, QWidget* parent = nullptr, AuroraMask mask = AuroraMask::halo);
    ~AuroraGlWidget() override;

    QWidget* widget() override { return this; }
    void setUnderlay(const QColor& color) override;
    void setRenderScale(qreal scale) override;
    void setPipelineBuilder(AuroraPipelineBuilder* builder) override { m_builder = builder; }
    void setLogTag(const QString& tag) override { m_logTag = tag; }

    /// Where a frame of `u` can light pixels of its picture, in the
    /// picture's pixels with y up as OpenGL counts them: the band along the
    /// bottom edge (widened by the bloom while it completes), the whole
    /// picture for the other shapes.
    static QRect litBounds(const AuroraUniforms& u, AuroraMask mask);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGl();
    void drawScaled(QSize full);

    Events m_events;
    AuroraMask m_mask;
    AuroraPipelineBuilder* m_builder = nullptr;
    QString m_logTag = QStringLiteral("OnboardingAurora");
    std::unique_ptr<AuroraGlProgram> m_program;
    std::unique_ptr<QOpenGLFramebufferObject> m_small;
    std::unique_ptr<QOpenGLTextureBlitter> m_blitter;
    QColor m_underlay = Qt::transparent;
    qreal m_renderScale = 1;
    bool m_composedOver = false; ///< blended over the window's widgets
    bool m_failed = false;
};

} // namespace velm
