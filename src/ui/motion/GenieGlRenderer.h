#pragma once

#include "ui/motion/GenieRenderer.h"

#include <QOpenGLFunctions>
#include <QOpenGLWindow>

#include <memory>

class QOpenGLShaderProgram;
class QTimer;

namespace velm {

/// What the process learnt, once, about OpenGL: whether a context and the
/// genie's shader program can be made, and the largest texture side.
struct GenieGlSupport {
    bool available = false;
    int maxTextureSize = 0;

    /// Probed on first use with an off-screen context; a failure is logged
    /// once ("[Genie] ...") and remembered. Main thread only.
    static const GenieGlSupport& shared();
};

/// The genie drawn with OpenGL (Mesa's software renderer where there is no
/// GPU) straight into its own translucent window: a shadow ring, the
/// snapshot over the material as one indexed mesh, and a rim line, blended
/// with premultiplied alpha. A window of its own rather than a widget, so
/// that no widget backing store is composed on every frame.
class GenieGlRenderer final : public QOpenGLWindow, public GenieRenderer, protected QOpenGLFunctions {
public:
    /// Null when OpenGL is not available (GenieGlSupport).
    static std::unique_ptr<GenieGlRenderer> create(GenieRenderInputs inputs);
    ~GenieGlRenderer() override;

    QWindow* window() override { return this; }
    bool loadTexture(const QImage& image) override;
    bool loadLaunchTexture(const QImage& image) override;
    bool hasTexture() const override { return !m_snapshot.isNull(); }
    bool hasLaunchTexture() const override { return !m_launch.isNull(); }
    void setPaused(bool paused) override;
    bool isPaused() const override { return m_paused; }
    void drawNow() override;
    void setOpacity(double opacity) override;

    /// Tint of the material under the snapshot (premultiplied on use).
    void setMaterialColor(const QColor& color);

    /// The frame a draw now would show, rendered off screen at the window's
    /// size and pixel ratio (premultiplied RGBA). Null before the window's
    /// OpenGL context exists (it is made when the window first shows).
    QImage renderFrame();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    explicit GenieGlRenderer(GenieRenderInputs inputs);

    struct Texture;
    bool upload(Texture& texture, const QImage& image);
    void releaseGl();

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<Texture> m_snapshotTexture;
    std::unique_ptr<Texture> m_launchTexture;
    QImage m_snapshot;
    QImage m_launch;
    bool m_snapshotDirty = false;
    bool m_launchDirty = false;
    bool m_paused = true;
    double m_opacity = 1;
    QColor m_material;
    QTimer* m_frameTimer = nullptr;
};

} // namespace velm
