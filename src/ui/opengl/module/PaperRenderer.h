#pragma once

#include <QImage>
#include <QOpenGLFunctions>

#include <cstdint>
#include <memory>

class QOpenGLContextGroup;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace velm {

class PaperSheet;
struct PaperFrameLook;

/// Draws a PaperSheet with OpenGL: the sheet textured with the card's
/// snapshot and shaded where it folds, over a shadow drawn at half
/// resolution and blurred in two passes, blended with premultiplied alpha
/// into the current framebuffer. The four programs are compiled once per
/// share group. Needs the context it was made in to be current for every
/// call, including its destruction. Main thread only.
class PaperRenderer : protected QOpenGLFunctions {
public:
    /// Null when the programs do not build in the current context (none
    /// current, or the driver refuses them).
    static std::unique_ptr<PaperRenderer> create();
    ~PaperRenderer();

    /// Compiles the programs for the share group of `context`'s kind ahead
    /// of the first drag: on an off-screen surface with a context sharing
    /// with the application's global share context. Returns the seconds it
    /// took, or a negative value when nothing could be compiled.
    static double warmUp();

    /// The card snapshot; scaled down to the driver's largest texture.
    /// False for a null or empty image.
    bool loadPaper(const QImage& snapshot);
    bool hasPaper() const { return m_paper != 0; }

    /// One frame of `sheet` into framebuffer `target` of `width` x `height`
    /// pixels. Draws nothing without paper.
    void draw(const PaperSheet& sheet, const PaperFrameLook& look, unsigned target, int width, int height);

    /// The number of indices of the current mesh (0 before the first frame).
    int indexCount() const { return m_indexCount; }
    /// The half-resolution shadow targets' size (empty before the first frame).
    QSize shadowSize() const;

    struct Programs;

private:
    PaperRenderer() = default;
    bool ensureMesh(int rows, int columns);
    bool ensureShadows(int width, int height);

    std::shared_ptr<Programs> m_programs;
    int m_maxTextureSize = 0;
    unsigned m_paper = 0;
    unsigned m_vertexBuffer = 0;
    unsigned m_indexBuffer = 0;
    int m_indexCount = 0;
    int m_meshRows = 0;
    int m_meshColumns = 0;
    std::unique_ptr<QOpenGLFramebufferObject> m_shadowA;
    std::unique_ptr<QOpenGLFramebufferObject> m_shadowB;
};

} // namespace velm
