#pragma once

namespace velm {

/// The volume of the sound server's default input device (the default
/// source). Calls block for at most a few seconds: never on the main thread.
class InputVolume {
public:
    virtual ~InputVolume() = default;
    /// Sets every channel of the default input to 100 %; false when there is
    /// no default input or the server refused.
    virtual bool raiseDefaultInputToFull() = 0;
};

} // namespace velm
