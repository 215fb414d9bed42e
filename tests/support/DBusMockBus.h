#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace velm::test {

/// A private message bus with python3-dbusmock services on it, for the life
/// of a test. The bus stands in for both the session and the system bus.
class DBusMockBus {
public:
    DBusMockBus();
    ~DBusMockBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    /// A new connection of our own to the bus.
    QDBusConnection connect(const QString& name);

    /// Starts `python3 -m dbusmock` with a template ("logind") or, with an
    /// empty template, a bare object; waits until its name is on the bus.
    bool startMock(const QString& templateName, const QString& service = {}, const QString& path = {},
                   const QString& interface = {});

    /// Calls a method of the mock interface (org.freedesktop.DBus.Mock) on `path` of `service`.
    QVariantList callMock(const QString& service, const QString& path, const QString& method,
                          const QVariantList& arguments);
    /// Calls any method; the reply's arguments, empty on error.
    QVariantList call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});

private:
    QProcess m_daemon;
    QString m_address;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
    QStringList m_connections;
};

} // namespace velm::test
