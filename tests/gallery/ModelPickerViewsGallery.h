#pragma once

#include "ModelPickersGallery.h"

namespace velm::gallery {

/// The model picker (button, panel, row states, cards) and the preset picker.
void shootModelAndPresetPickers(const ModelPickersShootFunction& shoot);

} // namespace velm::gallery
