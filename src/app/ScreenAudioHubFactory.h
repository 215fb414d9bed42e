#pragma once

#include "audio/ScreenAudioHub.h"

#include <memory>

namespace velm {

/// The application's one capture of what the computer plays: the other
/// programs' streams without our own sound where the sound server records
/// single streams, else the default output's monitor. Main thread.
std::unique_ptr<ScreenAudioHub> makeScreenAudioHub();

/// At launch: removes the null sinks a run that was killed left on the sound
/// server (first putting back the streams it had muffled), on a pool thread,
/// so the launch never waits for the server.
void recoverLeftoverOutputSinks(const QString& muffleRecordPath);

} // namespace velm
