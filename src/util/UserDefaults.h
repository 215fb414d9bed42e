#pragma once

#include "util/UnreadableSettingsFile.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

namespace velm {

/// Where user defaults are kept.
class UserDefaultsBackend {
public:
    virtual ~UserDefaultsBackend() = default;
    virtual QVariant value(const QString& key) const = 0; ///< Invalid when absent.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    virtual void sync() {}
    /// The file found in the store's place at start that was not read.
    virtual std::optional<UnreadableSettingsFile> unreadableFile() const { return std::nullopt; }
};

/// QSettings in INI format under the XDG config folder. The file is read
/// only when it is a regular file, not a link: anything else in its place
/// (a FIFO would hang the read, a device feed it for ever) is moved aside
/// unread first, or, when it cannot be, the values are kept in memory only.
class SettingsFileDefaultsBackend final : public UserDefaultsBackend {
public:
    /// Empty path: velmorandine/velmorandine.ini in the XDG config folder.
    explicit SettingsFileDefaultsBackend(const QString& filePath = {});
    ~SettingsFileDefaultsBackend() override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void sync() override;
    std::optional<UnreadableSettingsFile> unreadableFile() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// For tests: nothing is written anywhere.
class InMemoryDefaultsBackend final : public UserDefaultsBackend {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QVariantMap m_values;
};

/// Small preferences under fixed keys, with defaults registered by the types
/// that own them. Reads and writes: any thread. Signals are delivered on the
/// object's thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(std::unique_ptr<UserDefaultsBackend> backend, QObject* parent = nullptr);
    ~UserDefaults() override;

    /// The application's store (QSettings file). Tests construct their own.
    static UserDefaults& standard();
    static void setStandard(UserDefaults* defaults);

    /// Registered defaults answer reads of keys that hold nothing.
    void registerDefaults(const QVariantMap& defaults);

    QVariant value(const QString& key) const;
    /// The registered default alone, whatever is stored; invalid when none.
    QVariant registeredValue(const QString& key) const;
    bool contains(const QString& key) const; ///< Stored, not registered.
    /// The file found in the store's place at start that was not read.
    std::optional<UnreadableSettingsFile> unreadableFile() const;
    /// Nothing is stored (a new account's first launch).
    bool holdsNothing() const;
    bool boolValue(const QString& key) const;
    qint64 intValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    QString stringValue(const QString& key) const; ///< Empty when absent or not text.
    QByteArray dataValue(const QString& key) const;
    QStringList stringListValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

    /// Calls `handler` with the new value each time `key` changes, on the
    /// context's thread, until `context` is destroyed.
    QMetaObject::Connection observe(const QString& key, QObject* context, std::function<void(const QVariant&)> handler);

signals:
    void valueChanged(const QString& key, const QVariant& value);

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<UserDefaultsBackend> m_backend;
    QVariantMap m_registered;
};

} // namespace velm
