/*
 * Hands each build straight to the program it is given, so the current context's driver compiles
 * it; one stateless instance serves all callers.
 */
#include "ui/aurora/AuroraPipelineBuilder.h"

#include "ui/opengl/module/AuroraGlProgram.h"

namespace velm {

namespace {

class DriverPipelineBuilder final : public AuroraPipelineBuilder {
public:
    bool build(AuroraGlProgram& program, AuroraMask mask, QString* error) override
    {
        return program.build(error, mask);
    }
};

} // namespace

AuroraPipelineBuilder& AuroraPipelineBuilder::driver()
{
    static DriverPipelineBuilder builder;
    return builder;
}

} // namespace velm
