#pragma once

#include <QString>

#include <map>
#include <string>

namespace velm {

/// What one off-screen OpenGL context told the process: whether one can be
/// made here, its driver's name, the largest texture side, and whether each
/// of the OpenGL module's shader programs compiles in it. The first caller
/// loads the OpenGL module (OpenGlRenderingModule), which makes the context
/// and so loads the driver; everyone after reads the answer, so the process
/// never makes a second one to ask again. Without the module nothing is
/// available. A failure is logged once. Main thread only.
struct OpenGlProbe {
    bool contextAvailable = false;
    QString renderer; ///< the driver's GL_RENDERER text
    int maxTextureSize = 0;
    std::map<std::string, bool> programs;

    /// Whether `name`'s program compiled at the probe.
    bool compiles(const std::string& name) const;

    static const OpenGlProbe& shared();

    /// A renderer name that is a software rasteriser (Mesa's llvmpipe,
    /// softpipe, swrast).
    static bool isSoftwareRenderer(const QString& renderer);
    /// Whether the platform says, without a context, that OpenGL would draw
    /// on the processor: Mesa told to (LIBGL_ALWAYS_SOFTWARE, a software
    /// Gallium driver), or no GPU device at all.
    static bool softwareKnownWithoutContext();
};

} // namespace velm
