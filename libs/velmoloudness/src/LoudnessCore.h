#pragma once

#include "DspWorkerPool.h"

#include "velmoloudness/dyn_normalize.h"

#include <cstddef>
#include <vector>

namespace velmoloudness {

/// The normalisation on a given pool. Throws std::bad_alloc or
/// std::length_error when the working storage cannot be had.
void normalizeChannels(DspWorkerPool& pool, const float* const* inputs, float* const* outputs,
                       std::size_t channelCount, std::size_t frameCount, const DynNormSettings& settings,
                       double targetDb, double ceilingDb, double sampleRate);

/// `dyn_normalize_mono` on a given pool; null on failure.
float* normalizeMono(DspWorkerPool& pool, const float* samples, std::size_t count, double targetDb,
                     double ceilingDb, double sampleRate);

/// Block gains from block loudness (gated, clamped, held over quiet blocks),
/// smoothed with the rise and fall steps; one value in dB per block.
std::vector<double> smoothedGains(const std::vector<double>& loudness, const DynNormSettings& settings,
                                  double targetDb);

double estimateTruePeak(DspWorkerPool& pool, const double* samples, std::size_t frameCount);
double truePeakBound();

/// Hands a message to the log callback.
void reportError(const char* message);

} // namespace velmoloudness
