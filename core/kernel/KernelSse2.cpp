// The kernel eight samples a step with SSE2, the vector set every processor the
// plug-in runs on has, so the 32-bit library can always take this path.
// Only intrinsics and this file's own functions: a shared inline function
// compiled here could be the copy the linker keeps for every caller.
#include "core/kernel/KernelVariants.h"
#include "core/kernel/LoopSelect.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace zandrel {
namespace {

using simd::LaneSettings;

// The lanes carry s << 16, whose low half stays zero through every operation
// but the arithmetic shift, so v converts without a sign extension.
template <Operation Op>
[[gnu::always_inline]] inline __m128i operate(__m128i t, const LaneSettings& k) {
    const __m128i operand = _mm_set1_epi32(static_cast<std::int32_t>(k.operand));
    const __m128i count = _mm_cvtsi32_si128(k.count);
    if constexpr (Op == kOpXor) return _mm_xor_si128(t, operand);
    if constexpr (Op == kOpAnd) return _mm_and_si128(t, operand);
    if constexpr (Op == kOpOr) return _mm_or_si128(t, operand);
    // Counts of 16 or more shift every bit of s out, as in the 32-bit shift.
    if constexpr (Op == kOpShiftLeft) return _mm_sll_epi32(t, count);
    // By 16 more: v itself, sign-extended (the count saturates at 31).
    if constexpr (Op == kOpShiftRight) return _mm_sra_epi32(t, count);
    if constexpr (Op == kOpRollLeft) {
        const __m128i wrapped = _mm_and_si128(_mm_srl_epi32(t, _mm_cvtsi32_si128(k.countBack)), _mm_set1_epi32(-65536));
        return _mm_or_si128(_mm_sll_epi32(t, count), wrapped);
    }
}

// x * 2^15 by adding 15 to the exponent field: exact below 2^113, and no float
// multiply of a subnormal, which is slow. Zeros and subnormals land below 1.0
// and truncate to 0, as their products would; larger exponents overflow into
// values that truncate to 0 or fail, both right for them.
[[gnu::always_inline]] inline __m128 scaleBy2To15(__m128 x) {
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(x), _mm_set1_epi32(15 << 23)));
}

// A vector of samples and their 32-bit conversions.
struct Converted {
    __m128 x;
    __m128i s;
};

// Floats 2 and 3 of memory as doubles: a load, where a shuffle would take a
// vector port.
[[gnu::always_inline]] inline __m128d highPairAsDouble(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2))));
}

// Four samples a vector, two a step.
struct Vectors {
    static constexpr std::size_t kLanes = 4;

    // Lanes where the 32-bit conversion failed (|x| >= 2^16, infinities, NaNs)
    // still need the low 16 bits of the 64-bit truncation. Rounding the scaled
    // value to a multiple of 2^17 and taking that away leaves a rest below 2^16
    // with the same low bits: from 2^31 on the scaled value is a multiple of 2^8,
    // so every step is exact; an infinity or a NaN leaves a NaN, whose conversion
    // has zero low bits.
    [[gnu::noinline]] static __m128i exactLowBits(__m128 x, __m128i converted) {
        const __m128i failed = _mm_cmpeq_epi32(converted, _mm_set1_epi32(INT32_MIN));
        const __m128 scaled = scaleBy2To15(x);
        const __m128 shift = _mm_set1_ps(0x1.8p40f);
        const __m128i rest = _mm_cvttps_epi32(_mm_sub_ps(scaled, _mm_sub_ps(_mm_add_ps(scaled, shift), shift)));
        return _mm_or_si128(_mm_and_si128(failed, rest), _mm_andnot_si128(failed, converted));
    }

    [[gnu::always_inline]] static Converted convert(const float* input) {
        const __m128 x = _mm_loadu_ps(input);
        return {x, _mm_cvttps_epi32(scaleBy2To15(x))};
    }

    [[gnu::always_inline]] static bool anyFailed(const Converted& a, const Converted& b) {
        const __m128i fails = _mm_set1_epi32(INT32_MIN);
        return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(a.s, fails), _mm_cmpeq_epi32(b.s, fails))) != 0;
    }

    // Everything after the conversion.
    template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
    [[gnu::always_inline]] static void finish(const Converted& c, const float* input, float* output,
                                              const LaneSettings& k) {
        const __m128i v = operate<Op>(_mm_slli_epi32(c.s, 16), k);
        const __m128d wet = _mm_set1_pd(k.wet), dry = _mm_set1_pd(k.dry), master = _mm_set1_pd(k.master);
        // Both products are exact in double, so only the sum and the master gain round.
        const __m128d wetLow = _mm_mul_pd(_mm_cvtepi32_pd(v), wet);
        const __m128d wetHigh = _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)), wet);
        __m128d low = _mm_add_pd(wetLow, _mm_mul_pd(_mm_cvtps_pd(c.x), dry));
        __m128d high = _mm_add_pd(wetHigh, _mm_mul_pd(highPairAsDouble(input), dry));
        if constexpr (!UnityMaster) {
            low = _mm_mul_pd(low, master);
            high = _mm_mul_pd(high, master);
        }
        const __m128 old = Mode == Store::kAccumulate ? _mm_loadu_ps(output) : _mm_setzero_ps();
        if constexpr (Mode == Store::kAccumulate) {
            low = _mm_add_pd(low, _mm_cvtps_pd(old));
            high = _mm_add_pd(high, highPairAsDouble(output));
        }
        __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));

        if constexpr (Gate) {
            // Kept where 0 < |x|: false for both zeros and every NaN, with no branch.
            const __m128 magnitude = _mm_and_ps(c.x, _mm_castsi128_ps(_mm_set1_epi32(INT32_MAX)));
            const __m128 keep = _mm_cmplt_ps(_mm_setzero_ps(), magnitude);
            if constexpr (Mode == Store::kReplace)
                y = _mm_and_ps(keep, y);
            else
                y = _mm_or_ps(_mm_and_ps(keep, y), _mm_andnot_ps(keep, old));
        }
        _mm_storeu_ps(output, y);
    }
};

}  // namespace

const ChannelKernels kSse2Kernels = simd::kernelsOf<simd::BlockLoops<simd::PairedSteps<Vectors>, 8, 32>>();

}  // namespace zandrel
