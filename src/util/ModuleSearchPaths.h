#pragma once

#include <QPluginLoader>
#include <QStringList>

#include <functional>
#include <memory>

namespace velm {

/// Where a module loaded on first use is looked for: beside the program, in
/// the installed layout's module folder (<prefix>/lib/velmorandine beside
/// <prefix>/bin), and, for programs run from the build tree, where the build
/// placed it. A program
/// elsewhere (installed) never loads code from where it was built.
QStringList moduleSearchPaths(const QString& programFolder, const QString& fileName, const QString& builtPath,
                              const QString& buildRoot);

/// A module loaded from the first of its search paths that holds one.
template <typename Interface> struct LoadedModule {
    std::unique_ptr<QPluginLoader> loader; ///< null when none loaded
    Interface* instance = nullptr;
    QString path;      ///< where it was loaded from
    QStringList tried; ///< "path: why not" for each path that failed
};

/// Loads the first of `paths` whose plugin `fits`; the others are unloaded.
std::unique_ptr<QPluginLoader> loadFirstPlugin(const QStringList& paths, const std::function<bool(QObject*)>& fits,
                                               QString& loadedFrom, QStringList& tried);

template <typename Interface> LoadedModule<Interface> loadModule(const QStringList& paths)
{
    LoadedModule<Interface> module;
    module.loader = loadFirstPlugin(
        paths, [](QObject* instance) { return qobject_cast<Interface*>(instance) != nullptr; }, module.path,
        module.tried);
    if (module.loader)
        module.instance = qobject_cast<Interface*>(module.loader->instance());
    return module;
}

} // namespace velm
