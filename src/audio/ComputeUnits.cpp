/*
 * Converts the processor choice to its stored text and back, with rawValue as the single table for
 * both directions.
 */
#include "audio/ComputeUnits.h"

namespace velm {

QString rawValue(ComputeUnits units)
{
    switch (units) {
    case ComputeUnits::all: return QStringLiteral("all");
    case ComputeUnits::cpuOnly: return QStringLiteral("cpu_only");
    case ComputeUnits::cpuAndGPU: return QStringLiteral("cpu_and_gpu");
    case ComputeUnits::cpuAndANE: return QStringLiteral("cpu_and_ane");
    }
    return QStringLiteral("all");
}

std::optional<ComputeUnits> computeUnitsFromRawValue(const QString& raw)
{
    // Compares exactly, including case: "cpu_only" matches, "CPU_ONLY" gives none.
    for (ComputeUnits units : kAllComputeUnits)
        if (rawValue(units) == raw)
            return units;
    return std::nullopt;
}

} // namespace velm
