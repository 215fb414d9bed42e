#pragma once

#include "platform/KeyStateReader.h"

namespace velm {

/// The keys the test holds down.
class ScriptedKeyStateReader final : public KeyStateReader {
public:
    QSet<int> keysDown(const QSet<int>& keyCodes) override
    {
        ++reads;
        return held & keyCodes;
    }
    QSet<int> held;
    int reads = 0;
};

} // namespace velm
