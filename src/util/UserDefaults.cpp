#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QSettings>

namespace velm {

namespace {
UserDefaults* g_standard = nullptr;

// INI files write a one-item list as plain text and an empty list as
// nothing at all, so such lists come back as a string or as "absent". They
// are kept inside a map instead, which the file stores with its type.
const QString kShortListKey = QStringLiteral("@list");

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
}

QVariant unwrapShortList(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return stored;
    const QVariantMap map = stored.toMap();
    if (map.size() != 1 || !map.contains(kShortListKey))
        return stored;
    const QVariantList list = map.value(kShortListKey).toList();
    // Longer lists of text read back as a string list: answer short ones alike.
    for (const QVariant& item : list) {
        if (item.typeId() != QMetaType::QString)
            return list;
    }
    return QVariant(map.value(kShortListKey).toStringList());
}
} // namespace

struct SettingsFileDefaultsBackend::Impl {
    std::unique_ptr<QSettings> settings;
};

SettingsFileDefaultsBackend::SettingsFileDefaultsBackend(const QString& filePath) : m_impl(std::make_unique<Impl>())
{
    if (filePath.isEmpty())
        m_impl->settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                       QStringLiteral("velmorandine"), QStringLiteral("velmorandine"));
    else
        m_impl->settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

SettingsFileDefaultsBackend::~SettingsFileDefaultsBackend() = default;

QVariant SettingsFileDefaultsBackend::value(const QString& key) const
{
    return unwrapShortList(m_impl->settings->value(key));
}

void SettingsFileDefaultsBackend::setValue(const QString& key, const QVariant& value)
{
    if (isList(value) && value.toList().size() <= 1)
        m_impl->settings->setValue(key, QVariantMap{{kShortListKey, value.toList()}});
    else
        m_impl->settings->setValue(key, value);
}

void SettingsFileDefaultsBackend::remove(const QString& key)
{
    m_impl->settings->remove(key);
}

QStringList SettingsFileDefaultsBackend::keys() const
{
    return m_impl->settings->allKeys();
}

void SettingsFileDefaultsBackend::sync()
{
    m_impl->settings->sync();
}

UserDefaults::UserDefaults(std::unique_ptr<UserDefaultsBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

UserDefaults::~UserDefaults()
{
    if (g_standard == this)
        g_standard = nullptr;
}

UserDefaults& UserDefaults::standard()
{
    if (!g_standard)
        g_standard = new UserDefaults(std::make_unique<SettingsFileDefaultsBackend>(), QCoreApplication::instance());
    return *g_standard;
}

void UserDefaults::setStandard(UserDefaults* defaults)
{
    g_standard = defaults;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    QVariant stored = m_backend->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

QVariant UserDefaults::registeredValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_registered.value(key);
}

bool UserDefaults::holdsNothing() const
{
    std::lock_guard lock(m_mutex);
    return m_backend->keys().isEmpty();
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_backend->value(key).isValid();
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    // INI files hand back "true"/"false" as text.
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("true") || v.toString().toLongLong() != 0;
    return v.toBool();
}

qint64 UserDefaults::intValue(const QString& key) const
{
    return value(key).toLongLong();
}

double UserDefaults::doubleValue(const QString& key) const
{
    return value(key).toDouble();
}

QString UserDefaults::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

QByteArray UserDefaults::dataValue(const QString& key) const
{
    return value(key).toByteArray();
}

QStringList UserDefaults::stringListValue(const QString& key) const
{
    return value(key).toStringList();
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    {
        std::lock_guard lock(m_mutex);
        m_backend->setValue(key, value);
    }
    QMetaObject::invokeMethod(
        this, [this, key, value] { emit valueChanged(key, value); }, Qt::AutoConnection);
}

void UserDefaults::remove(const QString& key)
{
    QVariant fallback;
    {
        std::lock_guard lock(m_mutex);
        m_backend->remove(key);
        fallback = m_registered.value(key);
    }
    QMetaObject::invokeMethod(
        this, [this, key, fallback] { emit valueChanged(key, fallback); }, Qt::AutoConnection);
}

void UserDefaults::sync()
{
    std::lock_guard lock(m_mutex);
    m_backend->sync();
}

QMetaObject::Connection UserDefaults::observe(const QString& key, QObject* context,
                                              std::function<void(const QVariant&)> handler)
{
    return connect(this, &UserDefaults::valueChanged, context,
                   [key, handler = std::move(handler)](const QString& changedKey, const QVariant& value) {
                       if (changedKey == key)
                           handler(value);
                   });
}

} // namespace velm
