#pragma once

#include <QString>

#include <map>
#include <string>

namespace velm {

/// What one off-screen OpenGL context told the process: whether one can be
/// made here, its driver's name, the largest texture side, and whether each
/// shader program added before compiles in it. The first caller makes the
/// context, which loads the driver; everyone after reads the answer, so the
/// process never makes a second one to ask again. A failure is logged once.
/// Main thread only.
struct OpenGlProbe {
    /// Compiles and links a program in the current context; false with the
    /// driver's log in `error` when it fails.
    using ProgramCheck = bool (*)(QString* error);

    bool contextAvailable = false;
    QString renderer; ///< the driver's GL_RENDERER text
    int maxTextureSize = 0;
    std::map<std::string, bool> programs;

    /// Whether `name`'s program compiled at the probe.
    bool compiles(const std::string& name) const;

    static const OpenGlProbe& shared();
    /// Adds a program for the probe to compile; at static initialisation,
    /// before anyone asks for shared(). Returns true, for a static to hold.
    static bool addProgram(const char* name, ProgramCheck check);

    /// A renderer name that is a software rasteriser (Mesa's llvmpipe,
    /// softpipe, swrast).
    static bool isSoftwareRenderer(const QString& renderer);
    /// Whether the platform says, without a context, that OpenGL would draw
    /// on the processor: Mesa told to (LIBGL_ALWAYS_SOFTWARE, a software
    /// Gallium driver), or no GPU device at all.
    static bool softwareKnownWithoutContext();
};

} // namespace velm
