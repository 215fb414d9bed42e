#pragma once

#include "platform/FnComboTap.h"

namespace velm {

/// This desktop has no Fn-key observation: the keyboard's firmware handles Fn
/// and the X server never sees it. Every start fails, as the shortcut
/// manager's failure path expects, and Fn combinations do nothing.
class UnavailableFnComboTap final : public FnComboTap {
public:
    using FnComboTap::FnComboTap;
    bool start() override { return false; }
    void stop() override {}
    void update(const QList<Combo>&, bool) override {}
    void recover() override {}
};

} // namespace velm
