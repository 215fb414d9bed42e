#pragma once

#include "platform/MediaRemoteAdapter.h"

#include <QCoroTask>

#include <deque>

namespace velm {

/// Answers each run with the next scripted outcome (status 0 and no output
/// when none is left) and records the command words.
class ScriptedMediaRemoteAdapter final : public MediaRemoteAdapter {
public:
    bool isAvailable() const override { return available; }
    QCoro::Task<MediaAdapterOutcome> run(QStringList commandWords) override
    {
        runs << commandWords.join(u' ');
        MediaAdapterOutcome outcome;
        if (!outcomes.empty()) {
            outcome = outcomes.front();
            outcomes.pop_front();
        }
        co_return outcome;
    }

    bool available = true;
    std::deque<MediaAdapterOutcome> outcomes;
    QStringList runs;
};

} // namespace velm
