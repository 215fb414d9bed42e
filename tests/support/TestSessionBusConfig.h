#pragma once

#include <QString>

namespace velm::test {

/// dbus-daemon's argument for a test's private session bus. The bus starts
/// on demand only the services a machine gets from the project's packages
/// (the accessibility bus, the calendar server, the key store, dconf):
/// desktop services installed beside them (portals, a shell's notification
/// or screen-saver service, a key wallet) would otherwise answer a test
/// in their place. Made once per test program. Any thread.
QString testSessionBusConfigArgument();

} // namespace velm::test
