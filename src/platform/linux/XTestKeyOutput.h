#pragma once

#include "platform/KeyOutput.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11KeysReadProbe.h"

#include <memory>
#include <optional>
#include <vector>

namespace velm {

class X11LentKeys;

/// Posts keys with the XTest extension: the modifier keys of the mask go down
/// first and up last, so the receiving window sees an ordinary key chord.
class XTestKeyOutput final : public KeyOutput {
public:
    explicit XTestKeyOutput(const QString& displayName = {});
    /// Gives back the keys still lent (the program ends while it types).
    ~XTestKeyOutput() override;
    /// False without a display or without XTest. Connects on the first call.
    bool isAvailable() const;

    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override;
    bool postTypingKey(const TypingKey& key) override;
    /// Maps spare keycodes of the core keyboard (see X11LentKeys).
    std::unique_ptr<LentKeys> lendKeys(const QList<char32_t>& characters) override;
    /// Asks the focused program with a ping (see X11KeysReadProbe).
    QCoro::Task<bool> untilKeysRead(std::chrono::milliseconds timeout) override;
    void giveBackOnceRead(std::unique_ptr<LentKeys> keys, std::chrono::milliseconds grace) override;
    std::unique_ptr<LentKeys> takeLoansNotGivenBack() override;

private:
    bool postChord(unsigned keycode, int carbonModifiers);

    X11Display m_display;
    X11KeysReadProbe m_keysRead;
    mutable std::optional<bool> m_hasXTest;
    /// Every loan not yet given back; after the display, so it goes first.
    std::vector<std::shared_ptr<X11LentKeys>> m_lent;
    /// Loans waiting in giveBackOnceRead() for their keys to be read, by
    /// number; shared, so a wait that ends after this output finds them.
    struct WaitingLoans {
        quint64 lastNumber = 0;
        std::vector<std::pair<quint64, std::unique_ptr<LentKeys>>> loans;
    };
    std::shared_ptr<WaitingLoans> m_waiting = std::make_shared<WaitingLoans>();
};

} // namespace velm
