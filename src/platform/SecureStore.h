#pragma once

#include <QCoroTask>
#include <QString>

namespace velm {

/// The result of reading one secret.
struct SecureStoreRead {
    enum class Status { found, notFound, failed };
    Status status = Status::notFound;
    QString secret;       ///< Set when found.
    QString errorMessage; ///< Set when failed.

    bool found() const { return status == Status::found; }
};

/// The platform's store of secrets (keys, tokens), kept encrypted by the
/// system. Items are named by a key. Main thread only; calls complete later
/// on the main thread.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<SecureStoreRead> read(QString key) = 0;
    /// Replaces the item; false when the store refused it.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    /// Removes the item; true also when there was none.
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace velm
