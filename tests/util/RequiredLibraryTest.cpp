/*
 * Loads shared libraries by name and calls a function resolved from one; a missing library or
 * function must end the process with a message naming it.
 */
#include "util/RequiredLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using velm::RequiredLibrary;

TEST(RequiredLibrary, ResolvesTheFunctionsOfALibraryLoadedAtItsFirstUse)
{
    const RequiredLibrary maths("libm.so.6");
    const auto cosine = maths.resolve<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(cosine(M_PI), std::cos(M_PI));
}

TEST(RequiredLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramNamingIt)
{
    // The threadsafe style runs the test binary afresh for each death check instead of continuing
    // in a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RequiredLibrary("libvelm-absent.so.1"), "libvelm-absent\\.so\\.1 could not be loaded");
    EXPECT_DEATH(RequiredLibrary("libm.so.6").resolve<void (*)()>("velm_absent_function"),
                 "libm\\.so\\.6 lacks velm_absent_function");
}
