#pragma once

#include "ui/opengl/OpenGlRenderingInterface.h"

#include <QOpenGLFunctions>
#include <QOpenGLWindow>

#include <memory>

class QOpenGLShaderProgram;

namespace velm {

/// The genie drawn with OpenGL (Mesa's software renderer where there is no
/// GPU) straight into its own translucent window: a shadow ring, the
/// snapshot over the material as one indexed mesh, and a rim line, blended
/// with premultiplied alpha. A window of its own rather than a widget, so
/// that no widget backing store is composed on every frame. The program's
/// GenieGlRenderer holds the run's clock and paces the frames.
class GenieGlWindow final : public QOpenGLWindow, public GenieGlSurface, protected QOpenGLFunctions {
public:
    GenieGlWindow(const GenieRenderInputs& inputs, Events events);
    ~GenieGlWindow() override;

    /// Compiles and links the genie's program in the current context; false
    /// with the driver's log in `error` when it fails.
    static bool programBuilds(QString* error);

    QWindow* window() override { return this; }
    bool loadTexture(const QImage& image) override;
    bool loadLaunchTexture(const QImage& image) override;
    bool hasTexture() const override { return !m_snapshot.isNull(); }
    bool hasLaunchTexture() const override { return !m_launch.isNull(); }
    bool hasContext() const override { return isValid(); }
    void drawNow() override;
    void setOpacity(double opacity) override;
    void setMaterialColor(const QColor& color) override;
    QImage renderFrame() override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    struct Texture;
    bool upload(Texture& texture, const QImage& image);
    void releaseGl();

    GenieRenderInputs m_inputs;
    Events m_events;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<Texture> m_snapshotTexture;
    std::unique_ptr<Texture> m_launchTexture;
    QImage m_snapshot;
    QImage m_launch;
    bool m_snapshotDirty = false;
    bool m_launchDirty = false;
    double m_opacity = 1;
    QColor m_material;
};

} // namespace velm
