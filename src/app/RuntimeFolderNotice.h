#pragma once

#include <QString>

namespace velm {

class DesktopNotifications;

/// Tells the user when XDG_RUNTIME_DIR is set but cannot be used (what `su`
/// leaves is another user's folder), so the private fallback folder holds
/// the socket and the coding agents' exchange files instead. Says nothing
/// otherwise.
void tellRuntimeFolderFallback(DesktopNotifications& notifications, const QString& xdgRuntimeDir, uint userId);

} // namespace velm
