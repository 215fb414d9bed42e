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
    /// From the window manager's _NET_CLIENT_LIST.
    QList<RunningApplication> runningApplications() override;
    void setChangeHandler(std::function<void()> handler) override;
    /// From the window's _NET_WM_ICON.
    std::optional<WindowIconPixels> windowIcon(quint64 windowIdentifier, int side) override;

    /// The icon nearest `side` in a _NET_WM_ICON value (width, height, then
    /// the pixels, repeated): the smallest at least `side` wide, else the
    /// largest. Another program wrote the value: a size that overruns it ends
    /// the list.
    static std::optional<WindowIconPixels> pickWindowIcon(const QByteArray& property, int side);

private:
    quint32 atom(const char* name);
    /// At most `maxWords` 32-bit units of the property.
    QByteArray windowProperty(quint32 window, quint32 property, quint32 type, quint32 maxWords = 4096);
    void readEvents();
    RunningApplication applicationOfWindow(quint32 window);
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
