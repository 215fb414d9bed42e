/*
 * Asks the desktop's file manager over D-Bus to show a folder, and opens the folder's URL when the
 * bus is not connected or the call fails.
 */
#include "ui/history/RecordingFolderRevealer.h"

#include "util/Logger.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QDir>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorotask.h>

namespace velm {

RecordingFolderRevealer::RecordingFolderRevealer(QDBusConnection bus, OpenUrl openUrl)
    : m_bus(std::move(bus)), m_openUrl(std::move(openUrl))
{
    // Calling an empty std::function throws, so the fallback is filled in here.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QCoro::Task<bool> RecordingFolderRevealer::reveal(QString folderPath)
{
    const QUrl folder = QUrl::fromLocalFile(QDir::cleanPath(folderPath));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{folder.toString()} << QString();
    // Copied before the wait: the revealer may be destroyed while the call is pending, and no
    // member is touched after it.
    OpenUrl openUrl = m_openUrl;
    if (m_bus.isConnected()) {
        // Asynchronous: a file manager slow to start never holds up the window.
        QDBusPendingCall pending = m_bus.asyncCall(call, kCallTimeoutMs);
        const QDBusMessage reply = co_await pending;
        // A timeout arrives as an error reply too, so the fallback can come up to five seconds
        // after the request.
        if (reply.type() != QDBusMessage::ErrorMessage)
            co_return true;
        logDebug("No file manager showed the folder:", reply.errorMessage());
    }
    openUrl(folder);
    co_return false;
}

} // namespace velm
