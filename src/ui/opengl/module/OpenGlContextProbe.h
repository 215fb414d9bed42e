#pragma once

#include "ui/motion/OpenGlProbe.h"

namespace velm {

/// Makes one off-screen OpenGL context and reads from it what the program's
/// OpenGlProbe holds: the driver's name, the largest texture side and
/// whether the aurora's ("aurora") and the genie's ("genie") programs
/// compile. Logs a missing context and a program that does not build. Main
/// thread only.
OpenGlProbe probeOpenGlContext();

} // namespace velm
