/*
 * Keeps the desktop's light or dark preference in m_scheme. The constructor subscribes to changes
 * and sends one asynchronous read; both answers pass through fromPortalValue into set, which
 * signals real changes only. Until the read is answered, or without a session bus, the scheme is
 * noPreference.
 */
#include "platform/linux/PortalColorScheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace velm {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

/// The portal's Read wraps the value in a second variant; unwrap every layer.
QVariant unwrap(QVariant value)
{
    // Stops at the first value that is not itself a QDBusVariant; a plain number passes through
    // untouched.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : ColorSchemeSource(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the read goes out, so a change between the two is not missed.
    m_bus.connect(kPortalService, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings, QStringLiteral("Read"));
    call << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *finished;
        // A failed read leaves the scheme as it is; a later signal can still set it.
        if (!reply.isError())
            set(fromPortalValue(reply.value().variant()));
    });
}

ColorScheme PortalColorScheme::fromPortalValue(const QVariant& value)
{
    const QVariant plain = unwrap(value);
    bool ok = false;
    // A value that is no number clears ok; a number other than 1 or 2, such as 3, falls to the
    // default below.
    const uint number = plain.toUInt(&ok);
    if (!ok)
        return ColorScheme::noPreference;
    switch (number) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return ColorScheme::noPreference;
    }
}

void PortalColorScheme::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The signal comes for every portal setting, so the namespace and key must both match.
    if (arguments.size() == 3 && arguments[0].toString() == kNamespace && arguments[1].toString() == kKey)
        set(fromPortalValue(arguments[2]));
}

void PortalColorScheme::set(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    // Stored before the signal, so that a slot calling colorScheme() reads the new value.
    m_scheme = scheme;
    emit colorSchemeChanged(scheme);
}

} // namespace velm
