#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velm {

/// Processor choice for the diarization engine's models, stored as its raw
/// text. On Linux every choice runs on the CPU.
enum class ComputeUnits { all, cpuOnly, cpuAndGPU, cpuAndANE };

inline constexpr std::array<ComputeUnits, 4> kAllComputeUnits = {ComputeUnits::all, ComputeUnits::cpuOnly,
                                                                 ComputeUnits::cpuAndGPU, ComputeUnits::cpuAndANE};

/// "all", "cpu_only", "cpu_and_gpu", "cpu_and_ane".
QString rawValue(ComputeUnits units);
/// None for any other text.
std::optional<ComputeUnits> computeUnitsFromRawValue(const QString& raw);

} // namespace velm
