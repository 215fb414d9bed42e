#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <QColor>
#include <QOpenGLWidget>

#include <functional>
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
class AuroraGlWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    using FrameSource = std::function<AuroraUniforms(float width, float height)>;

    AuroraGlWidget(FrameSource frameSource, QWidget* parent = nullptr, AuroraMask mask = AuroraMask::halo);
    ~AuroraGlWidget() override;

    void setUnderlay(const QColor& color);
    /// Fraction of the device pixels the glow is drawn at (0 < scale ≤ 1).
    void setRenderScale(qreal scale);
    /// Where the program comes from (the driver's compiler when null); set
    /// before the first show.
    void setPipelineBuilder(AuroraPipelineBuilder* builder) { m_builder = builder; }
    void setLogTag(const QString& tag) { m_logTag = tag; }

    /// Where a frame of `u` can light pixels of its picture, in the
    /// picture's pixels with y up as OpenGL counts them: the band along the
    /// bottom edge (widened by the bloom while it completes), the whole
    /// picture for the other shapes.
    static QRect litBounds(const AuroraUniforms& u, AuroraMask mask);

signals:
    void failed();
    void frameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGl();
    void drawScaled(QSize full);

    FrameSource m_frameSource;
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
