#pragma once

#include "util/Error.h"

#include <cstdint>

namespace velm {

/// How the local language-model runner fails.
enum class VelmoLLMError {
    modelLoadFailed,
    contextCreationFailed,
    samplerInitFailed,
    threadpoolCreationFailed,
    invalidParameters,
    tokenizationFailed,
    decodeFailed,
    contextOverflow,
    memoryAllocationFailed,
    unknownError,
    alreadyGenerating,
    notInitialized,
    modelAlreadyLoaded,
    cancelled,
    continuationAlreadyResumed,
};

/// The case name ("modelLoadFailed", ...).
QString velmoLLMErrorName(VelmoLLMError error);
/// Native codes 1 to 9 give the first nine cases; any other code unknownError.
VelmoLLMError velmoLLMErrorFromCode(std::int32_t code);

/// The thrown form of a VelmoLLMError.
class VelmoLLMException : public Error {
public:
    explicit VelmoLLMException(VelmoLLMError error) : m_error(error) {}
    VelmoLLMError error() const { return m_error; }
    QString domain() const override { return QStringLiteral("VelmoLLMError"); }
    int code() const override { return static_cast<int>(m_error); }
    QString localizedDescription() const override { return velmoLLMErrorName(m_error); }

private:
    VelmoLLMError m_error;
};

/// True when `error` is the runner's cancellation.
bool isVelmoLLMCancellation(const std::exception_ptr& error);

} // namespace velm
