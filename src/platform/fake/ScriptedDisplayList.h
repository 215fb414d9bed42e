#pragma once

#include "platform/DisplayList.h"

namespace velm {

/// Displays set by the test; none stands for a list that cannot be read.
class ScriptedDisplayList final : public DisplayList {
    Q_OBJECT
public:
    using DisplayList::DisplayList;

    std::optional<std::vector<DisplayInfo>> active;
    std::optional<std::vector<DisplayInfo>> online;

    std::optional<std::vector<DisplayInfo>> activeDisplays() const override { return active; }
    std::optional<std::vector<DisplayInfo>> onlineDisplays() const override { return online; }
    void announceChange() { emit configurationChanged(); }
};

} // namespace velm
