/*
 * Wraps the C loudness function, turning its null result into an exception and its buffer into a
 * vector.
 */
#include "audio/DynNormalization.h"

#include "velmoloudness/dyn_normalize.h"

#include <cstdlib>
#include <memory>

namespace velm {

QString DynNormalizationError::localizedDescription() const
{
    return m_kind == Kind::invalidInput ? QStringLiteral("invalidInput") : QStringLiteral("processingFailed");
}

std::vector<float> DynNormalization::normalize(std::span<const float> samples, double targetDb, double ceilingDb,
                                               double sampleRate)
{
    if (samples.empty())
        throw DynNormalizationError(DynNormalizationError::Kind::invalidInput);
    // The buffer is released with std::free, also when building the vector throws.
    std::unique_ptr<float, decltype(&std::free)> result(
        dyn_normalize_mono(samples.data(), samples.size(), targetDb, ceilingDb, sampleRate), &std::free);
    if (!result)
        throw DynNormalizationError(DynNormalizationError::Kind::processingFailed);
    // The result is read as exactly as many samples as went in: 16000 in, 16000 out.
    return std::vector<float>(result.get(), result.get() + samples.size());
}

std::vector<float> DynNormalization::normalizeForDictation(std::span<const float> samples)
{
    return normalize(samples, -11.0, -0.5, 16000.0);
}

} // namespace velm
