#pragma once

#include "ui/onboarding/kit/AuroraConfig.h"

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

    /// Compiles and links in the current context; false with the driver's
    /// log in `error` when it fails.
    bool build(QString* error);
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
/// compiles in it: probed once, off screen, on first use. The off-screen
/// platform never counts (its windows have no OpenGL surface). A failure is
/// logged once. Main thread only.
struct AuroraGlSupport {
    bool available = false;
    static const AuroraGlSupport& shared();
};

} // namespace velm
