#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <QString>

namespace velm {

class AuroraGlProgram;

/// Builds an OpenGL view's shader program in its context. The driver's
/// compiler by default; a test gives one that fails as a broken driver
/// would. Called inside the OpenGL module, which holds AuroraGlProgram.
/// Main thread only.
class AuroraPipelineBuilder {
public:
    virtual ~AuroraPipelineBuilder() = default;

    /// Builds `mask`'s program into `program` in the current context; false
    /// with the driver's log in `error` when it fails.
    virtual bool build(AuroraGlProgram& program, AuroraMask mask, QString* error) = 0;

    /// The one that compiles with the driver (in the OpenGL module).
    static AuroraPipelineBuilder& driver();
};

} // namespace velm
