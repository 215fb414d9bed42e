/*
 * Sends a portal method call and turns its two D-Bus answers, the method reply and the later
 * Response signal, into a single finished signal. send() works out the path on which the Response
 * should arrive, subscribes to it through watch(), and only then makes the call. The reply either
 * ends the request as failed or may name another path, to which watch() moves the subscription.
 * Both ways out meet in finish(), which lets the first result through and schedules the object's
 * deletion.
 */
#include "platform/linux/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace velm {

namespace {
const QString kPortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

/// The sender part of a request path: our unique name without its colon,
/// dots turned into underscores.
QString requestSenderPart(const QDBusConnection& bus)
{
    // A connection named :1.42 gives 1_42, which can stand as one element of an object path.
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}
} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

QString PortalRequest::nextToken(const QString& prefix)
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1%2").arg(prefix).arg(++counter);
}

PortalRequest* PortalRequest::send(QDBusConnection bus, QDBusMessage call, QVariantMap options, QObject* parent)
{
    auto* request = new PortalRequest(bus, parent);
    const QString token = nextToken(QStringLiteral("velm"));
    options.insert(QStringLiteral("handle_token"), token);
    request->watch(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(requestSenderPart(bus), token));
    call << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            request->finish(PortalResponse::failed, {});
            return;
        }
        // Portals before version 0.9 chose the path themselves.
        const QString path = reply.value().path();
        if (!path.isEmpty() && path != request->m_path)
            request->watch(path);
    });
    return request;
}

void PortalRequest::watch(const QString& path)
{
    if (!m_path.isEmpty())
        m_bus.disconnect(kDesktopPortalService, m_path, kPortalRequestInterface, QStringLiteral("Response"), this,
                         SLOT(response(uint, QVariantMap)));
    m_path = path;
    m_bus.connect(kDesktopPortalService, m_path, kPortalRequestInterface, QStringLiteral("Response"), this,
                  SLOT(response(uint, QVariantMap)));
}

void PortalRequest::response(uint code, const QVariantMap& results)
{
    // The enum covers 0 to 2; a code of 3, say, counts as failed.
    finish(code <= 2 ? PortalResponse(code) : PortalResponse::failed, results);
}

void PortalRequest::finish(PortalResponse response, const QVariantMap& results)
{
    if (m_done)
        return;
    // Set before the signal goes out, so a second result, even one arriving while a connected slot
    // runs, is dropped.
    m_done = true;
    m_bus.disconnect(kDesktopPortalService, m_path, kPortalRequestInterface, QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)));
    emit finished(response, results);
    // Deferred because finish() runs inside a slot or lambda that still uses the object.
    deleteLater();
}

} // namespace velm
