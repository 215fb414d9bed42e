#pragma once

#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"

#include <memory>

namespace velm {

struct CloudServices;
struct CoreServices;

/// The model catalogue, the user's settings and the modes. Main thread only.
struct ModeServices {
    ModeServices(CoreServices& core, CloudServices& cloud);
    ~ModeServices();
    ModeServices(const ModeServices&) = delete;
    ModeServices& operator=(const ModeServices&) = delete;

    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<ModeManager> modes;
};

} // namespace velm
