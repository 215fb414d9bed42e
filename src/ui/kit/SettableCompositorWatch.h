#pragma once

#include "ui/kit/CompositorWatch.h"

namespace velm {

/// An answer that changes only when told: a window system that composes
/// everything itself, the view gallery's opaque renders, and tests.
class SettableCompositorWatch final : public CompositorWatch {
    Q_OBJECT
public:
    explicit SettableCompositorWatch(bool composited, QObject* parent = nullptr);
    bool isComposited() const override { return m_composited; }
    void setComposited(bool composited);

private:
    bool m_composited;
};

} // namespace velm
