#pragma once

#include "ui/meeting/window/MeetingGenieTransition.h"

#include <functional>

namespace velm {

class CompositorStatus;

/// The motion kit's genie warp. Where it cannot look right (no compositing
/// manager, `useWarp` false) the window simply hides and shows instead,
/// with the same landing and completion calls, so the minimise into the
/// pill behaves the same without the picture.
class MotionGenieTransition final : public MeetingGenieTransition {
public:
    /// Asked before every run and preparation; empty: always the warp.
    explicit MotionGenieTransition(std::function<bool()> useWarp = {}) : m_useWarp(std::move(useWarp)) {}

    /// The warp where it can be seen: a compositing manager draws the
    /// overlay's see-through parts and a genie renderer can draw here.
    static std::function<bool()> whenComposited(CompositorStatus& compositor);

    bool isRunning() const override;
    std::shared_ptr<Prepared> prepareCollapse(QWidget* window, const Geometry& geometry) override;
    std::shared_ptr<Prepared> prepareExpand(QWidget* window, const Geometry& geometry) override;
    bool collapse(QWidget* window, Run run) override;
    bool expand(QWidget* window, Run run) override;

private:
    bool usesWarp() const { return !m_useWarp || m_useWarp(); }

    std::function<bool()> m_useWarp;
};

} // namespace velm
