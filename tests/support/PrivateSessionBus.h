#pragma once

#include <QStringList>

namespace velm::test {

/// The arguments that start dbus-daemon as a private session bus: the session
/// bus's own settings, except that it never starts the machine's desktop
/// portal, which would answer for the portals a test stands in (or leaves
/// out). Writes the configuration into `folder`; empty when it could not.
QStringList privateSessionBusArguments(const QString& folder);

} // namespace velm::test
