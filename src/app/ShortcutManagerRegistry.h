#pragma once

#include "app/HotKeyEnvironment.h"

namespace velm {

class ShortcutManager;

/// The hot-key handlers' view of the application's shortcut manager.
/// Main thread only.
class ShortcutManagerRegistry final : public ShortcutRegistry {
public:
    explicit ShortcutManagerRegistry(ShortcutManager& manager) : m_manager(manager) {}

    void setKeyDownHandler(const QStringList& names, Handler handler) override;
    void setKeyUpHandler(const QString& name, Handler handler) override;
    void setInterruptHandler(const QString& name, Handler handler) override;
    void setShortcutsActive(const QStringList& names, bool active) override;
    bool isDoubleTap(const QString& name, double seconds) override;
    bool isPushToTalkSameAsToggle() const override;
    bool isHandingOverHold() const override;

private:
    ShortcutManager& m_manager;
};

} // namespace velm
