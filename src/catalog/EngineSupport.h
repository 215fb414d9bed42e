#pragma once

#include "catalog/ModelTypes.h"
#include "util/Error.h"

#include <optional>

namespace velm {

struct Model;

/// Whether this build has an engine for a model format. The Apple-only
/// formats never run here: the Core ML speech packages of the argmax runner,
/// MLX models and compiled Core ML models all need Apple's Core ML or MLX.
/// Any thread.
bool isEngineAvailable(EngineType engine);

/// The engine's own error for a format this build cannot run; none when it
/// can. Any thread.
std::optional<DomainError> unavailableEngineError(EngineType engine);

/// Overrides whether whisper.cpp counts as present (the build's answer by
/// default); tests of the catalogue choose either answer. Main thread, before use.
void setWhisperEngineAvailable(bool available);
bool whisperEngineAvailable();

/// Whether this build runs the model's own engine; local whisper models need
/// a build that carries whisper.cpp. Any thread.
bool isModelEngineAvailable(const Model& model);

/// The error of the first engine, the model's own or a dependency's, that
/// this build cannot run; none when all of them run. Installing, preloading
/// or marking such a model ready fails with it. Any thread.
std::optional<DomainError> unavailableEngineError(const Model& model);

} // namespace velm
