#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

/// Shows a recording's folder in the desktop's file manager through
/// org.freedesktop.FileManager1 on the session bus; when no file manager
/// answers there, opens the folder itself. Main thread only.
class RecordingFolderRevealer {
public:
    using OpenUrl = std::function<void(const QUrl&)>;
    static constexpr int kCallTimeoutMs = 5000;

    /// `openUrl` defaults to the desktop's URL handler.
    explicit RecordingFolderRevealer(QDBusConnection bus = QDBusConnection::sessionBus(), OpenUrl openUrl = {});

    /// Completes with true when a file manager took the request, false when
    /// the folder was opened instead.
    QCoro::Task<bool> reveal(QString folderPath);

private:
    QDBusConnection m_bus;
    OpenUrl m_openUrl;
};

} // namespace velm
