#pragma once

#include <QString>

namespace velm {

/// The OpenGL module's log lines, written through the program's logger
/// (OpenGlRendering::Host); nothing is written before the host is set.
namespace OpenGlModuleLog {

using Writer = void (*)(bool isError, const QString& line);

void setWriter(Writer writer);
void info(const QString& line);
void error(const QString& line);

} // namespace OpenGlModuleLog

} // namespace velm
