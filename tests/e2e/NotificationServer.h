#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velm::test {

class DictationDesktop;

/// A desktop notification server on the test desktop's session bus:
/// python3-dbusmock's notification daemon, which keeps every Notify call.
class NotificationServer {
public:
    struct Notice {
        QString application;
        QString title;
        QString body;
        QStringList actions;
    };

    explicit NotificationServer(const DictationDesktop& desktop);
    ~NotificationServer();

    /// Starts it and waits until its name is on the bus.
    bool start();
    /// Every notice shown so far, oldest first.
    QList<Notice> notices() const;

private:
    QString m_address;
    QProcess m_daemon;
};

} // namespace velm::test
