#pragma once

#include <QString>

namespace velm {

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

    /// What the probe found (asks it the first time).
    static AuroraGlSupport shared();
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
