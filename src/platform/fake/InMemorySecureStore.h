#pragma once

#include "platform/SecureStore.h"
#include "util/OneShotEvent.h"

#include <QHash>

namespace velm {

/// A secure store in memory for tests; it can be told to fail.
class InMemorySecureStore final : public SecureStore {
public:
    QCoro::Task<SecureStoreRead> read(QString key) override
    {
        ++m_reads;
        if (m_unanswered)
            co_await m_never.wait();
        if (m_failing)
            co_return SecureStoreRead{SecureStoreRead::Status::failed, {}, QStringLiteral("store unavailable")};
        const auto found = m_items.constFind(key);
        if (found == m_items.cend())
            co_return SecureStoreRead{SecureStoreRead::Status::notFound, {}, {}};
        co_return SecureStoreRead{SecureStoreRead::Status::found, *found, {}};
    }

    QCoro::Task<bool> write(QString key, QString secret) override
    {
        if (m_unanswered)
            co_await m_never.wait();
        if (m_failing)
            co_return false;
        m_items.insert(key, secret);
        co_return true;
    }

    QCoro::Task<bool> remove(QString key) override
    {
        if (m_failing)
            co_return false;
        m_items.remove(key);
        co_return true;
    }

    /// Every call fails (as a locked or absent keychain would) while set.
    void setFailing(bool failing) { m_failing = failing; }
    /// Reads and writes never complete while set, as with a keyring that
    /// waits for a password prompt nobody answers.
    void setUnanswered(bool unanswered) { m_unanswered = unanswered; }
    const QHash<QString, QString>& items() const { return m_items; }
    void setItem(const QString& key, const QString& secret) { m_items.insert(key, secret); }
    int readCount() const { return m_reads; }

private:
    QHash<QString, QString> m_items;
    bool m_failing = false;
    bool m_unanswered = false;
    OneShotEvent m_never;
    int m_reads = 0;
};

} // namespace velm
