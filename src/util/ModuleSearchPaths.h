#pragma once

#include <QStringList>

namespace velm {

/// Where a module loaded on first use is looked for: beside the program, in
/// the installed layout's module folder (<prefix>/lib/velmorandine beside
/// <prefix>/bin), and, for programs run from the build tree, where the build
/// placed it. A program
/// elsewhere (installed) never loads code from where it was built.
QStringList moduleSearchPaths(const QString& programFolder, const QString& fileName, const QString& builtPath,
                              const QString& buildRoot);

} // namespace velm
