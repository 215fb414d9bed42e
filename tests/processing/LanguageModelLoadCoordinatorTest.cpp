// The load coordinator: one load per key at a time, waiting callers share
// its outcome, other keys load after it.
#include "ProcessingTestHelpers.h"

#include "processing/LanguageModelLoadCoordinator.h"
#include "support/EventLoop.h"
#include "util/Error.h"
#include "util/OneShotEvent.h"

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Builds load operations that stop at a gate, so a test decides when each load ends and can look
// at the coordinator in between.
struct ScriptedLoads {
    QStringList runs;
    // Holds the newest gate for each key: another operation() call for the same key replaces the
    // entry.
    std::map<QString, std::shared_ptr<OneShotEvent>> gates;
    QSet<QString> failing;

    LanguageModelLoadCoordinator::Operation operation(const QString& key)
    {
        auto gate = std::make_shared<OneShotEvent>();
        gates[key] = gate;
        // The captures live in the closure and not in the coroutine's frame, so whoever runs the
        // operation must keep it alive until the load is over.
        return [this, key, gate]() -> QCoro::Task<> {
            // Noted before the wait, so a load counts as started while it is still blocked.
            runs.append(key);
            co_await gate->wait();
            // Looked up after the gate opens, so the outcome can still be changed while the load
            // waits.
            if (failing.contains(key))
                throw DomainError(QStringLiteral("Load"), 1,
                                  QStringLiteral("load of ") + key + QStringLiteral(" failed"));
        };
    }
};

TEST(LanguageModelLoadCoordinatorTest, SameKeySharesOneLoadAndItsFailure)
{
    for (const bool fail : {false, true}) {
        CapturedLog log;
        LanguageModelLoadCoordinator coordinator;
        ScriptedLoads loads;
        if (fail)
            loads.failing.insert(QStringLiteral("a"));
        auto first = start(coordinator.load(QStringLiteral("a"), loads.operation(QStringLiteral("a"))));
        // Taken now, because the next two operations put their own gates under "a", and opening
        // those would not release the load that runs.
        auto firstGate = loads.gates["a"];
        auto second = start(coordinator.load(QStringLiteral("a"), loads.operation(QStringLiteral("a"))));
        auto third = start(coordinator.load(QStringLiteral("a"), loads.operation(QStringLiteral("a"))));
        EXPECT_TRUE(log.contains(QStringLiteral("[llm] a load already in progress, awaiting existing load")));
        firstGate->set();
        // All three finish inside set(), without the event loop: the waiting callers are resumed
        // directly.
        ASSERT_TRUE(first->done && second->done && third->done);
        EXPECT_EQ(loads.runs, QStringList{QStringLiteral("a")});
        EXPECT_EQ(bool(first->error), fail);
        EXPECT_EQ(bool(second->error), fail);
        EXPECT_EQ(bool(third->error), fail);
        EXPECT_FALSE(coordinator.isLoading());
        // A failed load leaves no identity behind, which is what makes the next call load again.
        EXPECT_EQ(coordinator.loadedModelIdentity(), fail ? std::nullopt : std::optional(QStringLiteral("a")));

        // Loaded: returns at once. Failed: loads again.
        auto again = start(coordinator.load(QStringLiteral("a"), loads.operation(QStringLiteral("a"))));
        if (fail) {
            EXPECT_EQ(loads.runs.size(), 2);
            // Cleared before the gate opens, so the retry, which is already waiting there,
            // succeeds.
            loads.failing.clear();
            loads.gates["a"]->set();
        } else {
            EXPECT_TRUE(log.contains(QStringLiteral("[llm] a already loaded, skipping reload")));
        }
        // In the loaded case nobody opened this operation's gate, so being done means that it
        // never ran.
        EXPECT_TRUE(again->done);
    }
}

TEST(LanguageModelLoadCoordinatorTest, OtherKeyWaitsThenLoadsItsOwnWhateverTheFirstOutcome)
{
    for (const bool fail : {false, true}) {
        CapturedLog log;
        LanguageModelLoadCoordinator coordinator;
        ScriptedLoads loads;
        if (fail)
            loads.failing.insert(QStringLiteral("a"));
        auto a = start(coordinator.load(QStringLiteral("a"), loads.operation(QStringLiteral("a"))));
        auto gateA = loads.gates["a"];
        auto b = start(coordinator.load(QStringLiteral("b"), loads.operation(QStringLiteral("b"))));
        auto gateB = loads.gates["b"];
        // The message is for callers that join a load of their own key; waiting for another key
        // does not log it.
        EXPECT_FALSE(log.contains(QStringLiteral("load already in progress")));
        EXPECT_EQ(loads.runs, QStringList{QStringLiteral("a")});
        // Opening one gate ends "a" and starts "b" within the same call, even when "a" failed.
        gateA->set();
        EXPECT_TRUE(a->done);
        EXPECT_EQ(bool(a->error), fail);
        EXPECT_FALSE(b->done);
        EXPECT_EQ(loads.runs, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

        // The loaded key is looked at before the load in flight.
        if (!fail) {
            // "b" is still loading here, yet "a" remains the loaded key and is answered at once
            // instead of queueing behind it.
            auto loadedA = start(coordinator.load(QStringLiteral("a"), loads.operation(QStringLiteral("a"))));
            EXPECT_TRUE(loadedA->done);
        }
        gateB->set();
        EXPECT_TRUE(b->done);
        EXPECT_FALSE(b->error);
        // There is one identity at a time: "b" takes the place of "a".
        EXPECT_EQ(coordinator.loadedModelIdentity(), QStringLiteral("b"));
    }
}

} // namespace
} // namespace velm::test
