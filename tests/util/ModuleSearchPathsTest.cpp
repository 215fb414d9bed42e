/*
 * Checks the order in which a module's possible locations are listed: beside the program, then its
 * library folder, then the build's own copy for programs inside the build tree.
 */
#include "util/ModuleSearchPaths.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(ModuleSearchPaths, AnInstalledProgramLooksBesideItselfThenInItsModuleFolder)
{
    const QStringList paths =
        moduleSearchPaths("/opt/velm/bin", "libmodule.so", "/build/src/app/libmodule.so", "/build");
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], "/opt/velm/bin/libmodule.so");
    // Only both ends are compared, so lib and lib64 pass alike.
    EXPECT_TRUE(paths[1].startsWith("/opt/velm/lib")) << paths[1].toStdString();
    EXPECT_TRUE(paths[1].endsWith("/velmorandine/libmodule.so")) << paths[1].toStdString();
}

TEST(ModuleSearchPaths, AProgramOfTheBuildTreeAlsoLooksWhereTheBuildPutTheModule)
{
    const QStringList paths =
        moduleSearchPaths("/build/tests/app", "libmodule.so", "/build/src/app/libmodule.so", "/build");
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[2], "/build/src/app/libmodule.so");
}
