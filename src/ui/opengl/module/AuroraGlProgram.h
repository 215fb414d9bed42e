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

} // namespace velm
