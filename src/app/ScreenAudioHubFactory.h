#pragma once

#include "audio/ScreenAudioHub.h"

#include <memory>

namespace velm {

/// The application's one capture of what the computer plays. Until a tap of
/// the other programs' streams exists, every start takes the default
/// output's monitor. Main thread.
std::unique_ptr<ScreenAudioHub> makeScreenAudioHub();

} // namespace velm
