#pragma once

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velm::PixelLanes {

/// The four channels of a 32-bit pixel, one lane each, for blurs that sum
/// whole pixels at once.
using Lanes = qint32 __attribute__((vector_size(16)));
using FloatLanes = float __attribute__((vector_size(16)));

inline Lanes spread(quint32 pixel)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    return Lanes(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero), zero));
#else
    return Lanes{qint32(pixel & 0xff), qint32((pixel >> 8) & 0xff), qint32((pixel >> 16) & 0xff), qint32(pixel >> 24)};
#endif
}

/// The lanes, each 0 to 255, back as a pixel.
inline quint32 pack(Lanes lanes)
{
#if defined(__SSE2__)
    const __m128i words = _mm_packs_epi32(__m128i(lanes), __m128i(lanes));
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    return quint32(lanes[0]) | (quint32(lanes[1]) << 8) | (quint32(lanes[2]) << 16) | (quint32(lanes[3]) << 24);
#endif
}

/// A window's sums divided by its odd size (`scale` = 1 / size), rounded to
/// the nearest step. Sums below 2^24 are exact in floats, and an odd window
/// never ends on a half, so this equals the integer rounding.
inline Lanes average(Lanes sum, float scale)
{
    return __builtin_convertvector(__builtin_convertvector(sum, FloatLanes) * scale + 0.5f, Lanes);
}

} // namespace velm::PixelLanes
