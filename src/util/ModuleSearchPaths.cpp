#include "util/ModuleSearchPaths.h"

#include <QDir>

namespace velm {

QStringList moduleSearchPaths(const QString& programFolder, const QString& fileName, const QString& builtPath,
                              const QString& buildRoot)
{
    QStringList paths;
    if (!programFolder.isEmpty()) {
        paths << programFolder + QLatin1Char('/') + fileName;
        paths << QDir::cleanPath(programFolder + QStringLiteral("/" VELM_MODULE_FOLDER_FROM_PROGRAM "/") + fileName);
    }
    if (!programFolder.isEmpty() && programFolder.startsWith(buildRoot + QLatin1Char('/')) &&
        !paths.contains(builtPath))
        paths << builtPath;
    return paths;
}

} // namespace velm
