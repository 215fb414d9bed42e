/*
 * Keeps one copy of what the OpenGL module's probe reported and answers from it. shared() fills
 * the copy on first use and again whenever the module's generation has changed. The two software
 * checks don't use that copy: one looks at a given renderer name, the other at the environment and
 * the GPU devices.
 */
#include "ui/motion/OpenGlProbe.h"

#include "platform/GraphicsDevices.h"
#include "ui/opengl/OpenGlRenderingInterface.h"
#include "ui/opengl/OpenGlRenderingModule.h"
#include "util/FreedMemory.h"

#include <optional>

namespace velm {

bool OpenGlProbe::compiles(const std::string& name) const
{
    // A name the probe never listed gives false, just like a program that failed to compile.
    const auto found = programs.find(name);
    return found != programs.end() && found->second;
}

const OpenGlProbe& OpenGlProbe::shared()
{
    // Asked again only when the module is looked for again (tests).
    static std::optional<OpenGlProbe> result;
    static int generation = -1;
    if (!result || generation != OpenGlRenderingModule::generation()) {
        generation = OpenGlRenderingModule::generation();
        OpenGlRendering* rendering = OpenGlRenderingModule::rendering();
        // A missing module is remembered too: the default probe stays the answer until the
        // generation changes.
        result = rendering ? rendering->probe() : OpenGlProbe{};
        // The context's own memory is freed with it: give it back.
        if (rendering)
            FreedMemory::returnToSystem();
    }
    return *result;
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
    // Unset, empty, "0" and "false" in any letter case leave the decision to the checks below;
    // another value, such as "1", counts as forced.
    if (!forced.isEmpty() && forced != "0" && forced.toLower() != "false")
        return true;
    const QByteArray gallium = qgetenv("GALLIUM_DRIVER").toLower();
    return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swrast" || !mayHaveGpuDevice();
}

} // namespace velm
