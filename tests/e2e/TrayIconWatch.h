#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace velm::test {

class StatusNotifierWatcher;

/// What the application's tray item shows, as a panel draws it: the item's
/// icon read over D-Bus (StatusNotifierItem IconPixmap) every 50 ms while
/// watching, each change kept as the state its disc's colour says ("tick",
/// "warning", "working", "ready", "recording", "loading" or "other").
class TrayIconWatch : public QObject {
    Q_OBJECT
public:
    explicit TrayIconWatch(const StatusNotifierWatcher& watcher);

    /// Forgets what was seen and looks from now on.
    void start();
    void stop();
    /// The states seen since start(), each change once, in order.
    QStringList seen() const { return m_seen; }
    /// The state shown now; empty when no item could be read.
    QString current();

private:
    void look();

    const StatusNotifierWatcher& m_watcher;
    QTimer m_timer;
    QStringList m_seen;
};

} // namespace velm::test
