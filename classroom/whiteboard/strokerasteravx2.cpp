// StrokeRaster's coverage loop eight lanes wide, for processors with AVX2
// (chosen at run time). Only this file's own functions are compiled for
// AVX2: the headers used by the loop are included before the target switch.

#include <immintrin.h>

#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "strokerasterkernel.h"

namespace {

struct Avx2
{
    using F = __m256;
    static constexpr int kLanes = 8;
    static F set1(float v) { return _mm256_set1_ps(v); }
    static F firstLanes() { return _mm256_set_ps(7.5f, 6.5f, 5.5f, 4.5f, 3.5f, 2.5f, 1.5f, 0.5f); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F sqrt(F a) { return _mm256_sqrt_ps(a); }
    static F rsqrt(F a) { return _mm256_rsqrt_ps(a); }
    static void mergeLevels(F levels, unsigned char *bytes)
    {
        const __m256i words = _mm256_cvtps_epi32(levels);
        const __m128i packed = _mm_packus_epi16(
            _mm_packs_epi32(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)), _mm_setzero_si128());
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes), _mm_max_epu8(old, packed));
    }
};

} // namespace

void StrokeRasterKernel::coverAvx2(const CoverJob &job)
{
    coverSegmentRows<Avx2>(job);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
