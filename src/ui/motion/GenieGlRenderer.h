#pragma once

#include "ui/motion/GenieRenderer.h"

#include <QColor>

#include <memory>

class QTimer;

namespace velm {

class GenieGlSurface;

/// What the process learnt, once, about OpenGL: whether a context and the
/// genie's shader program can be made, and the largest texture side.
struct GenieGlSupport {
    bool available = false;
    int maxTextureSize = 0;

    /// From the process's one OpenGL probe (OpenGlProbe); unavailable
    /// without the OpenGL module. Main thread only.
    static GenieGlSupport shared();
};

/// The genie drawn with OpenGL, in a translucent window of the OpenGL
/// module's (GenieGlSurface): this side holds the run's clock, checks the
/// pictures against the largest texture and paces the frames at the
/// screen's rate. Main thread only.
class GenieGlRenderer final : public GenieRenderer {
public:
    /// Null when OpenGL is not available (GenieGlSupport).
    static std::unique_ptr<GenieGlRenderer> create(GenieRenderInputs inputs);
    ~GenieGlRenderer() override;

    QWindow* window() override;
    bool loadTexture(const QImage& image) override;
    bool loadLaunchTexture(const QImage& image) override;
    bool hasTexture() const override;
    bool hasLaunchTexture() const override;
    void setPaused(bool paused) override;
    bool isPaused() const override { return m_paused; }
    void drawNow() override;
    void setOpacity(double opacity) override;

    /// Whether the window's OpenGL context exists (made when it first shows).
    bool hasContext() const;
    /// Tint of the material under the snapshot (premultiplied on use).
    void setMaterialColor(const QColor& color);

    /// The frame a draw now would show, rendered off screen at the window's
    /// size and pixel ratio (premultiplied RGBA). Null before the window's
    /// OpenGL context exists (it is made when the window first shows).
    QImage renderFrame();

private:
    GenieGlRenderer(GenieRenderInputs inputs, int maxTextureSize);
    bool fits(const QImage& image) const;

    std::unique_ptr<GenieGlSurface> m_surface;
    int m_maxTextureSize = 0;
    bool m_paused = true;
    QTimer* m_frameTimer = nullptr;
};

} // namespace velm
