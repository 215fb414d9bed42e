#include "ui/motion/OpenGlProbe.h"

#include "platform/GraphicsDevices.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <vector>

namespace velm {

namespace {

std::vector<std::pair<std::string, OpenGlProbe::ProgramCheck>>& programChecks()
{
    static std::vector<std::pair<std::string, OpenGlProbe::ProgramCheck>> checks;
    return checks;
}

OpenGlProbe probe()
{
    OpenGlProbe result;
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
        Logger::shared().write(LogLevel::info, QStringLiteral("[OpenGL] no context; animations draw on the processor"));
        return result;
    }
    result.contextAvailable = true;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    result.renderer = QString::fromLatin1(name ? name : "");
    int maxSize = 0;
    context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    result.maxTextureSize = maxSize;
    for (const auto& [program, check] : programChecks()) {
        QString error;
        const bool built = check(&error);
        result.programs[program] = built;
        if (!built)
            Logger::shared().write(LogLevel::error,
                                   QStringLiteral("[OpenGL] the %1 program did not build: ").arg(program.c_str()) +
                                       error);
    }
    context.doneCurrent();
    Logger::shared().write(LogLevel::info, QStringLiteral("[OpenGL] renderer ") + result.renderer);
    return result;
}

} // namespace

bool OpenGlProbe::compiles(const std::string& name) const
{
    const auto found = programs.find(name);
    return found != programs.end() && found->second;
}

const OpenGlProbe& OpenGlProbe::shared()
{
    static const OpenGlProbe result = [] {
        const OpenGlProbe probed = probe();
        // The context's own memory is freed with it: give it back.
        FreedMemory::returnToSystem();
        return probed;
    }();
    return result;
}

bool OpenGlProbe::addProgram(const char* name, ProgramCheck check)
{
    programChecks().emplace_back(name, check);
    return true;
}

bool OpenGlProbe::isSoftwareRenderer(const QString& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool OpenGlProbe::softwareKnownWithoutContext()
{
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    if (!forced.isEmpty() && forced != "0" && forced.toLower() != "false")
        return true;
    const QByteArray gallium = qgetenv("GALLIUM_DRIVER").toLower();
    return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swrast" || !mayHaveGpuDevice();
}

} // namespace velm
