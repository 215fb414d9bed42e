#pragma once

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace velm::test {

/// True when running as CI does (CI=true), where scripts/install-deps has put
/// every tool and package the tests start.
inline bool runningUnderCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace velm::test

/// Skips when a real part the test needs (a sound server, a message bus, a
/// command-line tool) cannot be had here; under CI that is a broken set-up, so
/// it fails instead and a missing part cannot pass unseen. Returns from the
/// calling function, as GTEST_SKIP does.
#define SKIP_OR_FAIL_UNDER_CI(message)                                                                                 \
    do {                                                                                                               \
        if (::velm::test::runningUnderCi())                                                                            \
            GTEST_FAIL() << message;                                                                                   \
        GTEST_SKIP() << message;                                                                                       \
    } while (false)
