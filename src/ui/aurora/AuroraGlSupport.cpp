/*
 * Decides whether auroras draw with OpenGL or on the processor, from the findings of the shared
 * probe and one process-wide switch for software renderers. shared() copies those findings into a
 * new result on each call, while the switch is read when preferred() runs, so changing it also
 * affects results already handed out.
 */
#include "ui/aurora/AuroraGlSupport.h"

#include "ui/motion/OpenGlProbe.h"
#include "util/Logger.h"

#include <QGuiApplication>

namespace velm {

namespace {

bool& softwareAllowedFlag()
{
    static bool allowed = false;
    return allowed;
}

} // namespace

AuroraGlSupport AuroraGlSupport::shared()
{
    AuroraGlSupport result;
    // Returns before the probe is touched; available stays false, so preferred() is false even
    // with software allowed.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return result;
    const OpenGlProbe& probe = OpenGlProbe::shared();
    // The shader is only asked about once a context is known to exist.
    result.available = probe.contextAvailable && probe.compiles("aurora");
    result.renderer = probe.renderer;
    result.softwareRenderer = OpenGlProbe::isSoftwareRenderer(probe.renderer);
    static bool softwareLogged = false;
    if (result.available && result.softwareRenderer && !softwareLogged) {
        softwareLogged = true;
        Logger::shared().write(LogLevel::info, QStringLiteral("[OnboardingAurora] software OpenGL (") +
                                                   result.renderer + QStringLiteral("); drawing on the processor"));
    }
    return result;
}

bool AuroraGlSupport::preferredHere()
{
    // Where the platform already says the driver draws on the processor, the
    // glow draws there without loading the driver to ask.
    if (!softwareAllowed() && OpenGlProbe::softwareKnownWithoutContext())
        return false;
    return shared().preferred();
}

bool AuroraGlSupport::isSoftwareRenderer(const QString& renderer)
{
    return OpenGlProbe::isSoftwareRenderer(renderer);
}

void AuroraGlSupport::setSoftwareAllowed(bool allowed)
{
    softwareAllowedFlag() = allowed;
}

bool AuroraGlSupport::softwareAllowed()
{
    return softwareAllowedFlag();
}

} // namespace velm
