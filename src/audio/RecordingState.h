#pragma once

namespace velm {

/// The state machine of one dictation, as the engine publishes it.
enum class RecordingState { initializing, ready, recording, processing, printing, complete };

} // namespace velm
