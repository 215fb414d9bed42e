/*
 * Lets one load run at a time through a shared in-flight record: the caller that finds none
 * creates it and starts the load, and others wait on its event and then look at the outcome.
 * Whichever caller wakes first settles the state through finishLoad, and later calls for that
 * record change nothing.
 */
#include "processing/LanguageModelLoadCoordinator.h"

#include "util/Logger.h"
#include "util/OneShotEvent.h"

namespace velm {

// The error is written before ended is set, so a woken waiter can read it at once.
struct LanguageModelLoadCoordinator::InFlightLoad {
    QUuid token = QUuid::createUuid();
    QString modelIdentity;
    OneShotEvent ended;
    std::exception_ptr error;
};

namespace {

// The load runs on its own, so the first caller going away does not end it.
QCoro::Task<> runLoad(std::shared_ptr<LanguageModelLoadCoordinator::Operation> operation,
                      std::function<void(std::exception_ptr)> done)
{
    std::exception_ptr error;
    try {
        co_await (*operation)();
    } catch (...) {
        // Nobody awaits this task, so the exception is passed on as a value; if it escaped, done
        // would not run and the waiters would stay asleep.
        error = std::current_exception();
    }
    done(error);
}

} // namespace

QCoro::Task<> LanguageModelLoadCoordinator::load(QString identity, Operation operation)
{
    for (;;) {
        if (m_loadedModelIdentity == identity) {
            logMessage(QStringLiteral("[llm] ") + identity + QStringLiteral(" already loaded, skipping reload"));
            co_return;
        }
        if (!m_inFlight) {
            auto record = std::make_shared<InFlightLoad>();
            record->modelIdentity = identity;
            // Stored before the load starts and with no suspension since the check above, so no
            // second caller can find the slot empty.
            m_inFlight = record;
            runLoad(std::make_shared<Operation>(operation), [record](std::exception_ptr error) {
                record->error = error;
                record->ended.set();
            });
            co_await record->ended.wait();
            if (record->error) {
                finishLoad(record->token, std::nullopt);
                std::rethrow_exception(record->error);
            }
            finishLoad(record->token, identity);
            co_return;
        }
        const auto current = m_inFlight;
        if (current->modelIdentity == identity)
            logMessage(QStringLiteral("[llm] ") + identity +
                       QStringLiteral(" load already in progress, awaiting existing load"));
        co_await current->ended.wait();
        if (current->error) {
            finishLoad(current->token, std::nullopt);
            if (current->modelIdentity == identity)
                std::rethrow_exception(current->error);
            // The failure belongs to another identity, so this caller goes round again and may
            // start its own load.
            continue;
        }
        finishLoad(current->token, current->modelIdentity);
        if (current->modelIdentity == identity)
            co_return;
    }
}

void LanguageModelLoadCoordinator::finishLoad(const QUuid& token, std::optional<QString> loadedIdentity)
{
    // The token stops a late waiter from clearing a newer load that has since taken the slot.
    if (!m_inFlight || m_inFlight->token != token)
        return;
    m_loadedModelIdentity = std::move(loadedIdentity);
    m_inFlight.reset();
}

} // namespace velm
