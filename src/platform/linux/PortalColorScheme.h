#pragma once

#include "platform/ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace velm {

/// The desktop portal's org.freedesktop.appearance "color-scheme" setting
/// (0 no preference, 1 dark, 2 light), read at start and followed through
/// the portal's SettingChanged signal.
class PortalColorScheme final : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    ColorScheme colorScheme() const override { return m_scheme; }

    /// The scheme a portal value names; anything unknown is no preference.
    static ColorScheme fromPortalValue(const QVariant& value);

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void set(ColorScheme scheme);
    QDBusConnection m_bus;
    ColorScheme m_scheme = ColorScheme::noPreference;
};

} // namespace velm
