/*
 * Checks that drawing on the processor is recognised both from environment variables and from the
 * renderer's name. The environment belongs to the whole process, so a scoped guard restores it
 * after each case.
 */
#include "ui/motion/OpenGlProbe.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <utility>

using namespace velm;

namespace {

/// Sets an environment variable for the test's scope.
class ScopedEnvironment {
public:
    // Whether the variable existed is noted before it is overwritten, because qgetenv() returns an
    // empty value for unset and empty variables alike. The name is kept as a pointer and must
    // outlive the guard.
    ScopedEnvironment(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_was = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_was);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_was;
};

} // namespace

TEST(OpenGlProbe, MesaToldToDrawOnTheProcessorIsKnownWithoutAContext)
{
    for (const auto& [name, value] : {std::pair{"LIBGL_ALWAYS_SOFTWARE", "1"}, std::pair{"LIBGL_ALWAYS_SOFTWARE", "true"},
                                      std::pair{"GALLIUM_DRIVER", "llvmpipe"}, std::pair{"GALLIUM_DRIVER", "softpipe"}}) {
        ScopedEnvironment set(name, value);
        EXPECT_TRUE(OpenGlProbe::softwareKnownWithoutContext()) << name << "=" << value;
    }
}

TEST(OpenGlProbe, SoftwareRenderersAreToldByName)
{
    EXPECT_TRUE(OpenGlProbe::isSoftwareRenderer(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")));
    EXPECT_TRUE(OpenGlProbe::isSoftwareRenderer(QStringLiteral("Software Rasterizer")));
    EXPECT_FALSE(OpenGlProbe::isSoftwareRenderer(QStringLiteral("AMD Radeon RX 6600 (radeonsi, navi23)")));
    EXPECT_FALSE(OpenGlProbe::isSoftwareRenderer(QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")));
}
