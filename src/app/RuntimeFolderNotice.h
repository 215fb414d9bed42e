#pragma once

#include <QString>

class QObject;

namespace velm {

class DesktopNotifications;
class SingleInstance;

/// Tells the user when XDG_RUNTIME_DIR is set but cannot be used (what `su`
/// leaves is another user's folder), so the private fallback folder holds
/// the socket and the coding agents' exchange files instead. Says nothing
/// otherwise.
void tellRuntimeFolderFallback(DesktopNotifications& notifications, const QString& xdgRuntimeDir, uint userId);

/// Tells the user, now and whenever it changes, when links (the bound key's
/// command, a second start) cannot reach this instance, and why; for as long
/// as `context` lives.
void tellLinkEndpointProblems(DesktopNotifications& notifications, SingleInstance& instance, QObject* context);

} // namespace velm
