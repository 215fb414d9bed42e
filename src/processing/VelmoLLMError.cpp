/*
 * Converts the runner's failures between native integer codes, enum cases and text names, and
 * recognises a cancellation inside a captured exception. Both conversions rest on the declaration
 * order of VelmoLLMError, so inserting or moving a case means revisiting the name table and the
 * code range together.
 */
#include "VelmoLLMError.h"

#include <array>

namespace velm {

QString velmoLLMErrorName(VelmoLLMError error)
{
    // Indexed by the enum's numeric value: contextOverflow is 7 and picks the eighth entry.
    static const std::array<const char*, 15> names = {"modelLoadFailed",
                                                      "contextCreationFailed",
                                                      "samplerInitFailed",
                                                      "threadpoolCreationFailed",
                                                      "invalidParameters",
                                                      "tokenizationFailed",
                                                      "decodeFailed",
                                                      "contextOverflow",
                                                      "memoryAllocationFailed",
                                                      "unknownError",
                                                      "alreadyGenerating",
                                                      "notInitialized",
                                                      "modelAlreadyLoaded",
                                                      "cancelled",
                                                      "continuationAlreadyResumed"};
    return QString::fromLatin1(names.at(static_cast<std::size_t>(error)));
}

VelmoLLMError velmoLLMErrorFromCode(std::int32_t code)
{
    // Native codes start at 1 and the enum at 0, so 1 gives modelLoadFailed and 9 gives
    // memoryAllocationFailed.
    if (code >= 1 && code <= 9)
        return static_cast<VelmoLLMError>(code - 1);
    return VelmoLLMError::unknownError;
}

bool isVelmoLLMCancellation(const std::exception_ptr& error)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so null skips to the false
        // below.
        if (error)
            std::rethrow_exception(error);
    } catch (const VelmoLLMException& failure) {
        return failure.error() == VelmoLLMError::cancelled;
    } catch (...) {
    }
    return false;
}

} // namespace velm
