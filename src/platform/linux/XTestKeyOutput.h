#pragma once

#include "platform/KeyOutput.h"
#include "platform/linux/X11Display.h"

#include <optional>

namespace velm {

/// Posts keys with the XTest extension: the modifier keys of the mask go down
/// first and up last, so the receiving window sees an ordinary key chord.
class XTestKeyOutput final : public KeyOutput {
public:
    explicit XTestKeyOutput(const QString& displayName = {});
    /// False without a display or without XTest. Connects on the first call.
    bool isAvailable() const;

    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override;
    bool postTypingKey(const TypingKey& key) override;

private:
    bool postChord(unsigned keycode, int carbonModifiers);

    X11Display m_display;
    mutable std::optional<bool> m_hasXTest;
};

} // namespace velm
