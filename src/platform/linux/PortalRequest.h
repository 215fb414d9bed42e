#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace velm {

inline const QString kDesktopPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kDesktopPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// The portal's answer to one request: 0 granted, 1 cancelled by the user,
/// 2 refused or failed (also when the call itself failed).
enum class PortalResponse : uint { success = 0, cancelled = 1, failed = 2 };

/// One call of the desktop portal's request pattern: the answer arrives as
/// the Response signal of a Request object whose path derives from our
/// connection name and a token of ours. The signal is subscribed before the
/// call, from the portal's own name only, so neither a fast answer nor
/// another program's signal can be taken for it. Main thread only.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    /// Sends `call` with `options` (plus our handle token) appended as its
    /// last argument. Deletes itself after `finished`.
    static PortalRequest* send(QDBusConnection bus, QDBusMessage call, QVariantMap options, QObject* parent);

    /// A token unique in this process, usable as handle or session token.
    static QString nextToken(const QString& prefix);

signals:
    void finished(velm::PortalResponse response, const QVariantMap& results);

private slots:
    void response(uint code, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, QObject* parent);
    void watch(const QString& path);
    void finish(PortalResponse response, const QVariantMap& results);

    QDBusConnection m_bus;
    QString m_path;
    bool m_done = false;
};

} // namespace velm
