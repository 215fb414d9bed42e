#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <QString>

#include <memory>

class QOpenGLShaderProgram;
class QOpenGLBuffer;

namespace velm {

/// The aurora's shader program and its three-vertex buffer in the current
/// OpenGL context: built once from the source text, then one full-view
/// triangle per draw. Lives and dies with its context (main thread).
class AuroraGlProgram {
public:
    AuroraGlProgram();
    ~AuroraGlProgram();

    /// Compiles and links `mask`'s program in the current context; false
    /// with the driver's log in `error` when it fails.
    bool build(QString* error, AuroraMask mask = AuroraMask::halo);
    bool isBuilt() const { return m_built; }

    /// Draws one frame into the bound framebuffer, blending the
    /// premultiplied glow over what is there (viewport set by the caller).
    void draw(const AuroraUniforms& uniforms);

private:
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLBuffer> m_vertices;
    bool m_built = false;
};

/// Whether an OpenGL context can be made here and the aurora's program
/// compiles in it: from the process's one OpenGL probe (OpenGlProbe), on
/// first use. The off-screen platform never counts (its windows have no
/// OpenGL surface). Main thread only.
struct AuroraGlSupport {
    bool available = false;
    /// The driver draws on the processor (Mesa's llvmpipe, softpipe, swrast):
    /// there the shader at full size costs many times the processor path's
    /// third-size image.
    bool softwareRenderer = false;
    QString renderer; ///< the driver's GL_RENDERER text

    /// Whether a view that may use either should draw with OpenGL.
    bool preferred() const { return available && (!softwareRenderer || softwareAllowed()); }

    static const AuroraGlSupport& shared();
    /// preferred(), without probing where the platform says the driver
    /// draws on the processor and that is not allowed.
    static bool preferredHere();
    /// A renderer name that is a software rasteriser.
    static bool isSoftwareRenderer(const QString& renderer);
    /// Lets views use OpenGL on a software renderer too (tests of the
    /// OpenGL path on Xvfb).
    static void setSoftwareAllowed(bool allowed);
    static bool softwareAllowed();
};

} // namespace velm
