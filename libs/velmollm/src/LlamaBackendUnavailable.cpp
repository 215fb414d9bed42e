// This build has no llama.cpp: every load fails with a clear reason, and the
// modes that use a local language model fall back as designed.
#include "ModelBackend.h"

namespace velmollm {

std::unique_ptr<ModelBackend> loadModelBackend(const Config&, BackendLoadError& error)
{
    error.code = ErrorCode::ModelLoadFailed;
    error.message = "Local language models are not available in this build (llama.cpp was not found)";
    return nullptr;
}

void startBackendLibrary() {}

void stopBackendLibrary() {}

bool backendAvailable()
{
    return false;
}

} // namespace velmollm
