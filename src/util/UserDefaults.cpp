/*
 * Keeps settings as key and value pairs in an INI file, with registered defaults answering for
 * keys that are not stored. UserDefaults guards its backend and the defaults with one mutex and
 * announces changes by a signal, which observe() filters by key. The file backend first checks
 * what stands at its path, and works from memory alone when something there is no regular file and
 * cannot be moved. The typed getters all go through value(), so they share its lookup order.
 */
#include "util/UserDefaults.h"

#include "util/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace velm {

namespace {
// Not owned through this pointer: standard() parents the instance it makes to the application
// object, and one given to setStandard() is not deleted here.
UserDefaults* g_standard = nullptr;

// INI files write a one-item list as plain text and an empty list as
// nothing at all, so such lists come back as a string or as "absent". They
// are kept inside a map instead, which the file stores with its type.
const QString kShortListKey = QStringLiteral("@list");

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
}

// Undoes the wrapping done by setValue(): a map holding only the list key becomes a list again,
// and other values pass unchanged. A list of texts, or an empty one, comes back as a string list;
// a list with an item of another type stays a variant list.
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

/// Moves what stands at `path` aside when it is there and no regular file
/// (nothing is opened to tell: a FIFO would block the read); none when the
/// path may be read as it is. A link to a regular file, as dotfile managers
/// make, is read through.
std::optional<UnreadableSettingsFile> setAsideUnlessRegular(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    // A path that cannot be examined, such as one where nothing exists yet, is left for QSettings
    // to deal with.
    if (::lstat(native.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    struct stat target {};
    // A link that leads nowhere, or to something other than a regular file, fails this test and is
    // moved aside. The rename moves the link itself, not what it points to.
    if (S_ISLNK(status.st_mode) && ::stat(native.constData(), &target) == 0 && S_ISREG(target.st_mode))
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString target = path + QStringLiteral(".unreadable-") + stamp +
                               (attempt > 1 ? QLatin1Char('-') + QString::number(attempt) : QString());
        // RENAME_NOREPLACE makes the rename fail with EEXIST rather than replace an earlier kept
        // file. The next attempt then adds -2, -3 and so on to the same time stamp.
        if (::renameat2(AT_FDCWD, native.constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                        RENAME_NOREPLACE) == 0) {
            logErrorMessage("Settings file that is not a regular file kept as " + target);
            return UnreadableSettingsFile{path, target};
        }
        // Another name would not help against other errors, such as a missing permission.
        if (errno != EEXIST)
            break;
    }
    logErrorMessage("Settings file that is not a regular file left unread: " + path);
    return UnreadableSettingsFile{path, {}};
}
} // namespace

struct SettingsFileDefaultsBackend::Impl {
    /// Null when the file's place holds something else that could not be moved.
    std::unique_ptr<QSettings> settings;
    // Used only while `settings` is null; these values are gone when the backend is destroyed.
    QVariantMap inMemory;
    std::optional<UnreadableSettingsFile> unreadable;
};

SettingsFileDefaultsBackend::SettingsFileDefaultsBackend(const QString& filePath) : m_impl(std::make_unique<Impl>())
{
    // QSettings reads the file as it is made: it is checked before.
    const QString path = filePath.isEmpty()
                             ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(QStringLiteral("velmorandine/velmorandine.ini"))
                             : filePath;
    m_impl->unreadable = setAsideUnlessRegular(path);
    // After a successful move the path is free and QSettings starts without a file. After a failed
    // one `settings` stays null, so nothing is written over what stands there.
    if (!m_impl->unreadable || !m_impl->unreadable->keptAs.isEmpty())
        m_impl->settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

SettingsFileDefaultsBackend::~SettingsFileDefaultsBackend() = default;

QVariant SettingsFileDefaultsBackend::value(const QString& key) const
{
    if (!m_impl->settings)
        return m_impl->inMemory.value(key);
    return unwrapShortList(m_impl->settings->value(key));
}

void SettingsFileDefaultsBackend::setValue(const QString& key, const QVariant& value)
{
    // Lists of none or one item are wrapped in a map that value() unwraps: a list holding just "a"
    // is stored as a map from @list to that list.
    if (!m_impl->settings)
        m_impl->inMemory.insert(key, value);
    else if (isList(value) && value.toList().size() <= 1)
        m_impl->settings->setValue(key, QVariantMap{{kShortListKey, value.toList()}});
    else
        m_impl->settings->setValue(key, value);
}

void SettingsFileDefaultsBackend::remove(const QString& key)
{
    if (!m_impl->settings)
        m_impl->inMemory.remove(key);
    else
        m_impl->settings->remove(key);
}

QStringList SettingsFileDefaultsBackend::keys() const
{
    return m_impl->settings ? m_impl->settings->allKeys() : m_impl->inMemory.keys();
}

void SettingsFileDefaultsBackend::sync()
{
    if (m_impl->settings)
        m_impl->settings->sync();
}

std::optional<UnreadableSettingsFile> SettingsFileDefaultsBackend::unreadableFile() const
{
    return m_impl->unreadable;
}

UserDefaults::UserDefaults(std::unique_ptr<UserDefaultsBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

// Clears the shared pointer, so a later standard() call makes a new instance instead of using a
// destroyed one.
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
    // The previous instance is not deleted. After a null, the next standard() call makes a
    // file-backed one.
    g_standard = defaults;
}

// Defaults stay in memory and are not written to the backend. Registering a key again replaces its
// earlier default.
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
    // An invalid variant means the key is not stored. A stored false, 0 or empty text is valid and
    // wins over the default.
    return stored.isValid() ? stored : m_registered.value(key);
}

QVariant UserDefaults::registeredValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_registered.value(key);
}

// Registered defaults do not count, only what the backend stores.
bool UserDefaults::holdsNothing() const
{
    std::lock_guard lock(m_mutex);
    return m_backend->keys().isEmpty();
}

std::optional<UnreadableSettingsFile> UserDefaults::unreadableFile() const
{
    std::lock_guard lock(m_mutex);
    return m_backend->unreadableFile();
}

// True only for a stored value; a key with just a registered default gives false.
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
    // Sent after the mutex is released, so a handler may call back into this object. On the
    // object's own thread the signal goes out before this returns; from another thread it is
    // queued, hence the captured copies. It is sent even when the value is the same as before.
    QMetaObject::invokeMethod(
        this, [this, key, value] { emit valueChanged(key, value); }, Qt::AutoConnection);
}

void UserDefaults::remove(const QString& key)
{
    QVariant fallback;
    {
        std::lock_guard lock(m_mutex);
        m_backend->remove(key);
        // Observers are told the value that reads now fall back to, or an invalid variant when no
        // default is registered. It is read under the same lock as the removal, so the two belong
        // together.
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

// The handler runs on later changes only, not for the present value. The connection ends when
// `context` is destroyed, so objects captured by the handler should live at least as long as it.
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
