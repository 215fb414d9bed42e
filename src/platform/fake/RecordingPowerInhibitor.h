/*
 * Ties each assertion's lifetime to a counter that a test can read. Both request methods go
 * through make(), which logs the request and returns a Held; that raises its counter when built
 * and lowers it when destroyed.
 */
#pragma once

#include "platform/PowerInhibitor.h"

#include <QStringList>

#include <memory>

namespace velm {

/// Counts the assertions it hands out and how many are still held; can be
/// told to refuse.
class RecordingPowerInhibitor final : public PowerInhibitor {
public:
    struct Ledger {
        int displayHeld = 0;
        int systemHeld = 0;
        int requests = 0;
        QStringList reasons;
    };

    bool unavailable = false;                 ///< Hand out nothing.
    std::function<void()> lastFailureHandler; ///< Call to play a refusal.

    // Shared with every Held, so an assertion that outlives the inhibitor still has a counter to
    // lower.
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();

    std::unique_ptr<PowerAssertion> preventDisplayIdleSleep(const QString& reason, FailureHandler onFailure) override
    {
        return make(&Ledger::displayHeld, reason, std::move(onFailure));
    }
    std::unique_ptr<PowerAssertion> preventSystemIdleSleep(const QString& reason, FailureHandler onFailure) override
    {
        return make(&Ledger::systemHeld, reason, std::move(onFailure));
    }

private:
    class Held final : public PowerAssertion {
    public:
        // `count` selects the counter: after two display assertions, dropping one leaves
        // displayHeld at 1 and systemHeld at 0.
        Held(std::shared_ptr<Ledger> ledger, int Ledger::*count) : m_ledger(std::move(ledger)), m_count(count)
        {
            ++((*m_ledger).*m_count);
        }
        ~Held() override { --((*m_ledger).*m_count); }

    private:
        std::shared_ptr<Ledger> m_ledger;
        int Ledger::*m_count;
    };

    std::unique_ptr<PowerAssertion> make(int Ledger::*count, const QString& reason, FailureHandler onFailure)
    {
        // Logged before the `unavailable` check, so requests that get null count too.
        ++ledger->requests;
        ledger->reasons << reason;
        if (unavailable)
            return nullptr;
        lastFailureHandler = std::move(onFailure);
        return std::make_unique<Held>(ledger, count);
    }
};

} // namespace velm
