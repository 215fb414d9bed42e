/*
 * Probes for the OpenGL plugin on the first request and keeps the answer, found or not, in one
 * process-wide state. Later requests get that answer until setSearchPaths clears it and raises the
 * generation, after which the next request probes again.
 */
#include "ui/opengl/OpenGlRenderingModule.h"

#include "ui/opengl/OpenGlRenderingInterface.h"
#include "util/Logger.h"
#include "util/ModuleSearchPaths.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <memory>
#include <vector>

namespace velm {

namespace {

struct ModuleState {
    QStringList searchPaths;
    std::vector<std::unique_ptr<QPluginLoader>> loaders;
    OpenGlRendering* rendering = nullptr;
    bool looked = false;
    int generation = 0;
};

ModuleState& state()
{
    static ModuleState moduleState;
    return moduleState;
}

// The module's lines are whole ("[Aurora] pipeline build failed: ..."):
// written as they are.
void writeToLogger(bool isError, const QString& line)
{
    Logger::shared().write(isError ? LogLevel::error : LogLevel::info, line);
}

} // namespace

QString OpenGlRenderingModule::fileName()
{
    return QStringLiteral(VELM_OPENGL_MODULE_FILE_NAME);
}

QStringList OpenGlRenderingModule::searchPaths()
{
    // Paths that were set replace the default list outright; they are not added to it.
    if (!state().searchPaths.isEmpty())
        return state().searchPaths;
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return moduleSearchPaths(programFolder, fileName(), QStringLiteral(VELM_OPENGL_MODULE_BUILD_PATH),
                             QStringLiteral(VELM_BUILD_ROOT));
}

void OpenGlRenderingModule::setSearchPaths(const QStringList& paths)
{
    ModuleState& module = state();
    module.searchPaths = paths;
    // Only the answer is forgotten: the loaders stay in their list, and a later successful probe
    // adds another.
    module.rendering = nullptr;
    module.looked = false;
    ++module.generation;
}

int OpenGlRenderingModule::generation()
{
    return state().generation;
}

OpenGlRendering* OpenGlRenderingModule::rendering()
{
    ModuleState& module = state();
    if (module.looked)
        return module.rendering;
    // Marked before the attempt, so a failure is an answer too: later calls return null without
    // searching or logging again.
    module.looked = true;
    LoadedModule<OpenGlRendering> loaded = loadModule<OpenGlRendering>(searchPaths());
    if (loaded.instance) {
        // The host goes in before the instance is stored or returned, so callers get a module that
        // already has its log function.
        loaded.instance->setHost(OpenGlRendering::Host{&writeToLogger});
        module.loaders.push_back(std::move(loaded.loader));
        module.rendering = loaded.instance;
        logMessage("OpenGL module loaded from", loaded.path);
        return loaded.instance;
    }
    // Not the user's to fix: every view has its processor path.
    logMessage(QStringLiteral("The OpenGL module could not be loaded (%1); drawing on the processor")
                   .arg(loaded.tried.join(QStringLiteral("; "))));
    return nullptr;
}

} // namespace velm
