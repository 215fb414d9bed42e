/*
 * Makes a temporary context current on an off-screen surface, reads the driver's name and texture
 * limit from it and builds two programs there as a trial. Context and surface go when the probe
 * returns; the result and the log lines remain.
 */
#include "ui/opengl/module/OpenGlContextProbe.h"

#include "ui/opengl/module/AuroraGlProgram.h"
#include "ui/opengl/module/GenieGlWindow.h"
#include "ui/opengl/module/OpenGlModuleLog.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <utility>

namespace velm {

namespace {

using ProgramCheck = bool (*)(QString* error);

bool auroraBuilds(QString* error)
{
    // A local, destroyed on return while the probe's context is still current.
    AuroraGlProgram program;
    return program.build(error);
}

} // namespace

OpenGlProbe probeOpenGlContext()
{
    OpenGlProbe result;
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    // The order counts: makeCurrent needs a created context and a valid surface.
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
        OpenGlModuleLog::info(QStringLiteral("[OpenGL] no context; animations draw on the processor"));
        return result;
    }
    result.contextAvailable = true;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    result.renderer = QString::fromLatin1(name ? name : "");
    int maxSize = 0;
    context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    result.maxTextureSize = maxSize;
    const std::pair<const char*, ProgramCheck> checks[] = {{"aurora", &auroraBuilds},
                                                           {"genie", &GenieGlWindow::programBuilds}};
    for (const auto& [program, check] : checks) {
        QString error;
        const bool built = check(&error);
        // A failed build is recorded as false and the loop goes on, so the other program is still
        // tried.
        result.programs[program] = built;
        if (!built)
            OpenGlModuleLog::error(QStringLiteral("[OpenGL] the %1 program did not build: ").arg(program) + error);
    }
    context.doneCurrent();
    OpenGlModuleLog::info(QStringLiteral("[OpenGL] renderer ") + result.renderer);
    return result;
}

} // namespace velm
