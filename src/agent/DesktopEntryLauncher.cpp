// GLib first: its headers use the word "signals", which Qt defines as a macro.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "agent/DesktopEntryLauncher.h"

#include "util/Logger.h"

namespace velm {

bool openWithDesktopEntry(const QUrl& link, const QString& desktopFileId)
{
    if (desktopFileId.isEmpty() || !link.isValid())
        return false;
    const QByteArray id = (desktopFileId + QStringLiteral(".desktop")).toUtf8();
    // Null for an unknown id; otherwise a reference owned here and released below on success and
    // failure alike.
    GDesktopAppInfo* application = g_desktop_app_info_new(id.constData());
    if (!application)
        return false;
    const QByteArray uri = link.toEncoded();
    // A single zeroed node is a complete GList, so nothing is allocated. It only borrows the
    // buffer of `uri`, which must therefore outlive the launch call.
    GList uris{};
    uris.data = const_cast<char*>(uri.constData());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_uris(G_APP_INFO(application), &uris, nullptr, &error);
    if (!launched) {
        logError(QStringLiteral("[AgentMCP] could not open a link with %1: %2")
                     .arg(desktopFileId, QString::fromUtf8(error ? error->message : "unknown error")));
        // GIO allocates the error and the caller frees it, after its message has been copied into
        // the log text.
        g_clear_error(&error);
    }
    g_object_unref(application);
    return launched;
}

bool openWithDefaultHandler(const QUrl& link)
{
    if (!link.isValid())
        return false;
    // The percent-encoded form is plain ASCII, as GIO expects of a URI. The named array keeps the
    // buffer alive during the call.
    const QByteArray uri = link.toEncoded();
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error);
    if (!launched) {
        logError(QStringLiteral("[AgentMCP] no application opens %1 links: %2")
                     .arg(link.scheme(), QString::fromUtf8(error ? error->message : "unknown error")));
        g_clear_error(&error);
    }
    return launched;
}

} // namespace velm
