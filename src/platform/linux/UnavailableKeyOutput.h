#pragma once

#include "platform/GlobalHotKeys.h"
#include "platform/KeyOutput.h"

namespace velm {

/// Key output where the desktop offers no route to other applications: every
/// post fails, so the text stays on the clipboard for the user to paste.
class UnavailableKeyOutput final : public KeyOutput {
public:
    bool postKeystroke(quint16, int) override { return false; }
    bool postTypingKey(const TypingKey&) override { return false; }
    bool reachesOtherWindows() const override { return false; }
};

/// Hot keys where the desktop lets no application set global shortcuts; the
/// desktop's own key binding of the record link stands in.
class UnavailableGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    using GlobalHotKeys::GlobalHotKeys;
    bool grab(quint16, int, QString* error = nullptr) override
    {
        if (error)
            *error = QStringLiteral("This desktop does not let applications set global shortcuts.");
        return false;
    }
    void ungrab(quint16, int) override {}
};

} // namespace velm
