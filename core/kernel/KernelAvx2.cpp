// The kernel sixteen samples a step with AVX2 and FMA; this file alone is
// compiled for them. Only intrinsics and this file's own functions: a shared
// inline function compiled here could be the copy the linker keeps for every
// caller, on processors without AVX2 as well.
#include "core/kernel/KernelVariants.h"
#include "core/kernel/LoopSelect.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace zandrel {
namespace {

using simd::LaneSettings;

template <Operation Op>
[[gnu::always_inline]] inline __m256i operate(__m256i s, const LaneSettings& k) {
    const __m128i count = _mm_cvtsi32_si128(k.count);
    if constexpr (Op == kOpRollLeft) {
        // u in both halves: the high half of (u:u) << n is u rotated by n, for n of 0..16.
        const __m256i both = _mm256_shuffle_epi8(
            s, _mm256_set_epi64x(0x0D0C0D0C'09080908, 0x05040504'01000100, 0x0D0C0D0C'09080908, 0x05040504'01000100));
        return _mm256_and_si256(_mm256_sll_epi32(both, count), _mm256_set1_epi32(-65536));
    }
    // As in the SSE2 loop, the lanes carry s << 16 (v itself after the arithmetic shift).
    const __m256i t = _mm256_slli_epi32(s, 16);
    const __m256i operand = _mm256_set1_epi32(static_cast<std::int32_t>(k.operand));
    if constexpr (Op == kOpXor) return _mm256_xor_si256(t, operand);
    if constexpr (Op == kOpAnd) return _mm256_and_si256(t, operand);
    if constexpr (Op == kOpOr) return _mm256_or_si256(t, operand);
    if constexpr (Op == kOpShiftLeft) return _mm256_sll_epi32(t, count);
    if constexpr (Op == kOpShiftRight) return _mm256_sra_epi32(t, count);
}

// x * 2^15 on the exponent field, as in the SSE2 loop.
[[gnu::always_inline]] inline __m256 scaleBy2To15(__m256 x) {
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(x), _mm256_set1_epi32(15 << 23)));
}

struct Converted {
    __m256 x;
    __m256i s;
};

// Eight samples a vector, two a step.
struct Vectors {
    static constexpr std::size_t kLanes = 8;

    [[gnu::always_inline]] static Converted convert(const float* input) {
        const __m256 x = _mm256_loadu_ps(input);
        return {x, _mm256_cvttps_epi32(scaleBy2To15(x))};
    }

    [[gnu::always_inline]] static bool anyFailed(const Converted& a, const Converted& b) {
        const __m256i failed = _mm256_or_si256(_mm256_cmpeq_epi32(a.s, _mm256_set1_epi32(INT32_MIN)),
                                               _mm256_cmpeq_epi32(b.s, _mm256_set1_epi32(INT32_MIN)));
        return !_mm256_testz_si256(failed, failed);
    }

    // The exact low 16 bits for lanes whose 32-bit conversion failed; the
    // reasoning is at the SSE2 loop's copy of this step.
    [[gnu::noinline]] static __m256i exactLowBits(__m256 x, __m256i converted) {
        const __m256 scaled = scaleBy2To15(x);
        const __m256 shift = _mm256_set1_ps(0x1.8p40f);
        const __m256i rest =
            _mm256_cvttps_epi32(_mm256_sub_ps(scaled, _mm256_sub_ps(_mm256_add_ps(scaled, shift), shift)));
        return _mm256_blendv_epi8(converted, rest, _mm256_cmpeq_epi32(converted, _mm256_set1_epi32(INT32_MIN)));
    }

    // Everything after the conversion.
    template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
    [[gnu::always_inline]] static void finish(const Converted& c, const float* input, float* output,
                                              const LaneSettings& k) {
        const __m256i v = operate<Op>(c.s, k);
        const __m256d wet = _mm256_set1_pd(k.wet), dry = _mm256_set1_pd(k.dry);
        // Both products are exact in double: fusing one with the sum rounds once, as the sum alone does.
        __m256d low = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), wet,
                                      _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(input)), dry));
        __m256d high = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), wet,
                                       _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(input + 4)), dry));
        if constexpr (!UnityMaster) {
            low = _mm256_mul_pd(low, _mm256_set1_pd(k.master));
            high = _mm256_mul_pd(high, _mm256_set1_pd(k.master));
        }
        if constexpr (Mode == Store::kAccumulate) {
            low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm_loadu_ps(output)));
            high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm_loadu_ps(output + 4)));
        }
        __m256 y = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));

        if constexpr (Gate) {
            // Kept where x is ordered and not equal to 0: a mask, not a branch on the sign.
            const __m256 keep = _mm256_cmp_ps(c.x, _mm256_setzero_ps(), _CMP_NEQ_OQ);
            if constexpr (Mode == Store::kReplace)
                y = _mm256_and_ps(keep, y);
            else
                y = _mm256_blendv_ps(_mm256_loadu_ps(output), y, keep);
        }
        _mm256_storeu_ps(output, y);
    }
};

}  // namespace

const ChannelKernels kAvx2Kernels = simd::kernelsOf<simd::BlockLoops<simd::PairedSteps<Vectors>, 16, 32>>();

}  // namespace zandrel
