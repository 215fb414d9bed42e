#pragma once

#include "platform/FrontmostApplication.h"

#include <QHash>
#include <QStringList>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace velm {

/// The frontmost application of an X11 session, from the window manager's
/// _NET_ACTIVE_WINDOW with the window's _NET_WM_PID and WM_CLASS; its
/// desktop entry is found by id or StartupWMClass. Main thread only.
class EwmhFrontmostApplication final : public FrontmostApplicationSource {
public:
    /// `display` empty means $DISPLAY; `applicationFolders` are searched for
    /// desktop entries (the XDG folders by default).
    explicit EwmhFrontmostApplication(const QString& display = {}, QStringList applicationFolders = {});
    ~EwmhFrontmostApplication() override;

    bool isConnected() const { return m_connection != nullptr; }

    std::optional<RunningApplication> frontmostApplication() override;
    void setChangeHandler(std::function<void()> handler) override;

private:
    quint32 atom(const char* name);
    QByteArray windowProperty(quint32 window, quint32 property, quint32 type);
    void readEvents();
    /// The desktop entry file for a window class, empty when none matches.
    QString desktopFileFor(const QString& windowClass, const QString& instance);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QHash<QByteArray, quint32> m_atoms;
    QStringList m_applicationFolders;
    QHash<QString, QString> m_desktopFileByClass;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_handler;
};

} // namespace velm
