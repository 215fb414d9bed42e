// GLib first: its headers use the word "signals", which Qt defines as a macro.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/linux/GioApplicationLauncher.h"

#include <QFile>
#include <QFileInfo>

namespace velm {

bool GioApplicationLauncher::launch(const QString& desktopFile, QString* error)
{
    // Lets each failure path return in one statement; `error` may be null.
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(desktopFile);
    // Checked before GLib opens the file, since loading the entry reads it whole.
    if (!info.isFile() || info.size() > kMaximumEntryBytes)
        return failed(QStringLiteral("the application's desktop entry is missing or too large"));
    GDesktopAppInfo* application = g_desktop_app_info_new_from_filename(QFile::encodeName(desktopFile).constData());
    if (!application)
        return failed(QStringLiteral("the application's desktop entry cannot be read"));
    GAppLaunchContext* context = g_app_launch_context_new();
    GError* launchError = nullptr;
    // No URIs are passed, so the application starts without a document.
    const gboolean started = g_app_info_launch_uris(G_APP_INFO(application), nullptr, context, &launchError);
    QString reason;
    // The message belongs to launchError and is copied before that is freed.
    if (!started)
        reason =
            launchError ? QString::fromUtf8(launchError->message) : QStringLiteral("the application did not start");
    if (launchError)
        g_error_free(launchError);
    g_object_unref(context);
    g_object_unref(application);
    // Reported last, after the context and the entry have been released on both outcomes.
    return started ? true : failed(reason);
}

QString GioApplicationLauncher::defaultHandler(const QString& scheme)
{
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
    if (!handler)
        return {};
    QString path;
    // Only a handler backed by a desktop file has a path; any other kind gives an empty result.
    if (G_IS_DESKTOP_APP_INFO(handler)) {
        // The string belongs to the handler, so it is decoded into `path` before the unref below.
        const char* filename = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(handler));
        if (filename)
            path = QFile::decodeName(filename);
    }
    g_object_unref(handler);
    return path;
}

} // namespace velm
