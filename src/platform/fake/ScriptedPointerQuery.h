#pragma once

#include "platform/PointerQuery.h"

namespace velm {

/// The pointer the test sets; `available` false answers like a server that cannot tell.
class ScriptedPointerQuery final : public PointerQuery {
public:
    std::optional<State> query() override
    {
        ++reads;
        if (!available)
            return std::nullopt;
        return state;
    }
    State state;
    bool available = true;
    int reads = 0;
};

} // namespace velm
