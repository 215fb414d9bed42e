/*
 * Builds the ordered list of places to look for a plugin, then loads the first one that passes the
 * caller's test. Rejected paths go into `tried` with a reason, so a total failure can be
 * explained.
 */
#include "util/ModuleSearchPaths.h"

#include <QDir>
#include <QFileInfo>

namespace velm {

QStringList moduleSearchPaths(const QString& programFolder, const QString& fileName, const QString& builtPath,
                              const QString& buildRoot)
{
    QStringList paths;
    if (!programFolder.isEmpty()) {
        paths << programFolder + QLatin1Char('/') + fileName;
        paths << QDir::cleanPath(programFolder + QStringLiteral("/" VELM_MODULE_FOLDER_FROM_PROGRAM "/") + fileName);
    }
    // The added slash keeps a sibling out: with root "/w/build", "/w/build/bin" matches but
    // "/w/build2" does not.
    if (!programFolder.isEmpty() && programFolder.startsWith(buildRoot + QLatin1Char('/')) &&
        !paths.contains(builtPath))
        paths << builtPath;
    return paths;
}

std::unique_ptr<QPluginLoader> loadFirstPlugin(const QStringList& paths, const std::function<bool(QObject*)>& fits,
                                               QString& loadedFrom, QStringList& tried)
{
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) {
            tried << path + QStringLiteral(": not found");
            continue;
        }
        auto loader = std::make_unique<QPluginLoader>(path);
        // instance() loads the library and gives null on failure, so `fits` must accept null.
        if (!fits(loader->instance())) {
            tried << path + QStringLiteral(": ") + loader->errorString();
            // Destroying a loader does not unload its library, so a rejected one is unloaded here.
            loader->unload();
            continue;
        }
        loadedFrom = path;
        return loader;
    }
    return nullptr;
}

} // namespace velm
