#pragma once

#include <QObject>

#include <functional>

namespace velm {

/// Gives freed memory back to the system when one of the application's
/// windows (a window, dialog or tool window; not a menu or tooltip) hides:
/// what it drew and held was freed then, and the allocator keeps freed
/// blocks for reuse until told. Several windows hiding at once give back
/// once. Main thread only.
class FreedMemoryAtWindowClose final : public QObject {
    Q_OBJECT
public:
    /// `giveBack` runs once per batch of hidden windows; by default
    /// FreedMemory::returnToSystem.
    explicit FreedMemoryAtWindowClose(QObject* parent = nullptr, std::function<void()> giveBack = {});
    ~FreedMemoryAtWindowClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_giveBack;
    bool m_pending = false;
};

} // namespace velm
