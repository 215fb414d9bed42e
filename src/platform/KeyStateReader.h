#pragma once

#include <QSet>

namespace velm {

/// Which keys are held down right now, asked of the display server rather
/// than learnt from events (a missed release cannot leave a key stuck).
class KeyStateReader {
public:
    virtual ~KeyStateReader() = default;
    /// The codes among `keyCodes` (the data model's Mac key codes) that are
    /// down; codes the server has no key for are never down. Main thread.
    virtual QSet<int> keysDown(const QSet<int>& keyCodes) = 0;
};

} // namespace velm
