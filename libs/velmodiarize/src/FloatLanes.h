// Eight floats as one GCC vector, for the loops the compiler keeps to one
// vector width per clone (PackedMatrix, TridiagonalForm). Unaligned loads
// and stores through memcpy, which compile to single vector moves.
#pragma once

#include <cstring>

namespace diarize {
namespace {

constexpr int kLane = 8;
typedef float Lane __attribute__((vector_size(kLane * sizeof(float))));

[[gnu::always_inline]] inline Lane load(const float* at)
{
    Lane value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

[[gnu::always_inline]] inline void store(float* at, Lane value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace
} // namespace diarize
