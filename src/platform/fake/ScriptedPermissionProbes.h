/*
 * Keeps a permission snapshot under a mutex, so one thread can replace it while another probes;
 * the two call counters are atomic and change outside the lock.
 */
#pragma once

#include "platform/PermissionProbes.h"

#include <atomic>
#include <mutex>

namespace velm {

/// Permissions the test sets; enabling accessibility switches it on unless
/// `accessibilityMissing`.
class ScriptedPermissionProbes final : public PermissionProbes {
public:
    void set(PermissionSnapshot snapshot)
    {
        std::lock_guard lock(m_mutex);
        m_snapshot = snapshot;
    }
    PermissionSnapshot probe() override
    {
        ++probes;
        std::lock_guard lock(m_mutex);
        return m_snapshot;
    }
    bool enableAccessibility() override
    {
        // Counted before the outcome is known, so a refused attempt shows in the count as well.
        ++enableCalls;
        std::lock_guard lock(m_mutex);
        if (accessibilityMissing)
            return false;
        m_snapshot.accessibility = true;
        return true;
    }
    std::atomic<int> probes{0};
    std::atomic<int> enableCalls{0};
    bool accessibilityMissing = false;

private:
    std::mutex m_mutex;
    PermissionSnapshot m_snapshot;
};

} // namespace velm
