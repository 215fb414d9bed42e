#pragma once

#include "ui/aurora/AuroraConfig.h"
#include "ui/meeting/paper/PaperUniforms.h"
#include "ui/motion/GenieRenderer.h"
#include "ui/motion/OpenGlProbe.h"

#include <QImage>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;
class QWindow;

namespace velm {

class AuroraPipelineBuilder;
class PaperSheet;

/// An aurora view's OpenGL face, a child widget of the view that made it
/// (and owned by it as such). Main thread only.
class AuroraGlLayer {
public:
    struct Events {
        /// The uniforms of the next frame for a picture of that many pixels.
        std::function<AuroraUniforms(float width, float height)> frameSource;
        /// The program did not build in the widget's context (logged with the
        /// log tag); called once, from the context's set-up.
        std::function<void()> failed;
    };

    virtual ~AuroraGlLayer() = default;
    virtual QWidget* widget() = 0;
    virtual void setUnderlay(const QColor& color) = 0;
    /// Fraction of the device pixels the glow is drawn at (0 < scale ≤ 1).
    virtual void setRenderScale(qreal scale) = 0;
    /// Where the program comes from (the driver's compiler when null); set
    /// before the first show.
    virtual void setPipelineBuilder(AuroraPipelineBuilder* builder) = 0;
    virtual void setLogTag(const QString& tag) = 0;
};

/// The genie's OpenGL window: draws the run whose inputs it was made with,
/// at the progress `beginFrame` gives for each frame. Main thread only.
class GenieGlSurface {
public:
    struct Events {
        /// Called at the start of every drawn frame; returns its progress.
        std::function<double()> beginFrame;
    };

    virtual ~GenieGlSurface() = default;
    /// The window the frames appear in, owned by the surface.
    virtual QWindow* window() = 0;
    /// Pictures the caller has checked against the largest texture side;
    /// false (and cleared) when the image is null.
    virtual bool loadTexture(const QImage& image) = 0;
    virtual bool loadLaunchTexture(const QImage& image) = 0;
    virtual bool hasTexture() const = 0;
    virtual bool hasLaunchTexture() const = 0;
    /// Whether the window's OpenGL context exists (made when it first shows).
    virtual bool hasContext() const = 0;
    /// Draws one frame on the next turn of the event loop.
    virtual void drawNow() = 0;
    virtual void setOpacity(double opacity) = 0;
    virtual void setMaterialColor(const QColor& color) = 0;
    /// The frame a draw now would show, rendered off screen (premultiplied
    /// RGBA); null before the window's context exists.
    virtual QImage renderFrame() = 0;
};

/// The dragged note's paper window: frameless and translucent, it draws the
/// sheet that `frame` describes on each update and drops a frame rather than
/// queue it when the GPU is three frames behind. Main thread only.
class PaperGlSurface {
public:
    struct Frame {
        const PaperSheet* sheet = nullptr;
        PaperFrameLook look;
    };
    struct Events {
        /// The sheet and look of the frame being drawn.
        std::function<Frame()> frame;
        /// After a frame was drawn, before its buffers are swapped.
        std::function<void()> drawn;
        /// OpenGL failed in the window: the paper could not start, or its
        /// context was lost while shown. May be called from the context's
        /// set-up: act on it later.
        std::function<void()> failed;
    };

    virtual ~PaperGlSurface() = default;
    /// The window, owned by the surface; its flags, size and place are the
    /// caller's.
    virtual QWindow* window() = 0;
    /// Asks for a frame.
    virtual void update() = 0;
    virtual int framesDropped() const = 0;
    /// The picture of the frame drawn last, read back from the window.
    virtual QImage grabFrame() = 0;
};

/// What the OpenGL module exports (its Qt plugin instance): every use of Qt's
/// OpenGL classes, so that a launch loads neither them nor the OpenGL
/// libraries before an animation or view first draws with OpenGL. Main
/// thread only.
class OpenGlRendering {
public:
    /// What the module needs of the program it is loaded into.
    struct Host {
        /// Where the module's log lines go: the application's logger.
        void (*log)(bool isError, const QString& line) = nullptr;
    };

    virtual ~OpenGlRendering() = default;
    /// Called once, before anything else.
    virtual void setHost(const Host& host) = 0;
    /// Makes an off-screen context and asks it what OpenGL offers here, with
    /// the aurora's ("aurora") and the genie's ("genie") programs compiled.
    virtual OpenGlProbe probe() = 0;

    /// The aurora's OpenGL widget inside `parent`, drawing `mask`'s shape.
    virtual AuroraGlLayer* createAuroraLayer(QWidget* parent, AuroraMask mask, AuroraGlLayer::Events events) = 0;
    virtual std::unique_ptr<GenieGlSurface> createGenieSurface(const GenieRenderInputs& inputs,
                                                               GenieGlSurface::Events events) = 0;
    /// A paper window for `snapshot` (shares the global share context).
    virtual std::unique_ptr<PaperGlSurface> createPaperSurface(const QImage& snapshot,
                                                               PaperGlSurface::Events events) = 0;
    /// Compiles the paper's programs for the global share group ahead of the
    /// first drag; the seconds it took, negative when nothing compiled.
    virtual double warmUpPaper() = 0;
};

} // namespace velm

#define VELM_OPENGL_RENDERING_IID "com.velmorandine.OpenGlRendering/1"
Q_DECLARE_INTERFACE(velm::OpenGlRendering, VELM_OPENGL_RENDERING_IID)
