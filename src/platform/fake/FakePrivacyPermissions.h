/*
 * Logs each reset as a pair of service and application, and answers with the result fixed at
 * construction.
 */
#pragma once

#include "platform/PrivacyPermissions.h"

#include <QList>
#include <QPair>

#include <mutex>

namespace velm {

/// Records resets and answers with a set result; for tests.
class FakePrivacyPermissions final : public PrivacyPermissions {
public:
    explicit FakePrivacyPermissions(ResetResult result = ResetResult::notAvailable) : m_result(result) {}

    ResetResult resetPrivacyPermission(const QString& service, const QString& applicationId) override
    {
        // Resets may come from any thread, so the append needs the mutex.
        std::lock_guard lock(m_mutex);
        m_calls.append({service, applicationId});
        return m_result;
    }
    QList<QPair<QString, QString>> calls() const
    {
        // The caller gets a copy and can read it while further resets append.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    ResetResult m_result;
    QList<QPair<QString, QString>> m_calls;
};

} // namespace velm
