// The kernel sixteen samples a step with AVX-512 (F, DQ and VL; the x86 list
// also asks for BW); this file alone is compiled for it. Only intrinsics and
// this file's own functions: a shared inline function compiled here could be
// the copy the linker keeps for every caller.
#include "core/kernel/KernelVariants.h"
#include "core/kernel/LoopSelect.h"

#include <immintrin.h>

#include <cstdint>

namespace zandrel {
namespace {

using simd::LaneSettings;

// The packed truncation to 64 bits gives x86's INT64_MIN for NaNs, infinities
// and magnitudes from 2^63 on, exactly as the scalar conversion does, so no lane
// needs a correction. The lanes carry s << 48 (LoopSelect.h).
template <Operation Op>
[[gnu::always_inline]] inline __m512i operate(__m512i q, const LaneSettings& k) {
    const __m512i t = _mm512_slli_epi64(q, 48);
    const __m512i operand = _mm512_set1_epi64(static_cast<std::int64_t>(k.operand));
    const __m128i count = _mm_cvtsi32_si128(k.count);
    // XOR, AND and OR as ternary logic with their truth tables over (t, operand).
    if constexpr (Op == kOpXor || Op == kOpAnd || Op == kOpOr)
        return _mm512_ternarylogic_epi64(t, operand, operand, Op == kOpXor ? 0x3C : (Op == kOpAnd ? 0xC0 : 0xFC));
    if constexpr (Op == kOpShiftLeft) return _mm512_sll_epi64(t, count);
    // By 48 more: v itself, sign-extended (counts past 63 fill with the sign).
    if constexpr (Op == kOpShiftRight) return _mm512_sra_epi64(t, count);
    if constexpr (Op == kOpRollLeft) {
        // t << n | ((t >> (16 - n)) & top 16 bits), in one ternary logic step.
        return _mm512_ternarylogic_epi64(_mm512_sll_epi64(t, count),
                                         _mm512_srl_epi64(t, _mm_cvtsi32_si128(k.countBack)),
                                         _mm512_set1_epi64(INT64_MIN >> 15), 0xF8);
    }
}

// v and x of eight samples to the mix, in double; both products are exact, so
// fusing one with the sum rounds once, as the sum alone does.
template <Operation Op, bool UnityMaster>
[[gnu::always_inline]] inline __m512d mix(__m512d x, const LaneSettings& k) {
    const __m512i q = _mm512_cvttpd_epi64(_mm512_mul_pd(x, _mm512_set1_pd(32768.0)));
    const __m512d y = _mm512_fmadd_pd(_mm512_cvtepi64_pd(operate<Op>(q, k)), _mm512_set1_pd(k.wet),
                                      _mm512_mul_pd(x, _mm512_set1_pd(k.dry)));
    return UnityMaster ? y : _mm512_mul_pd(y, _mm512_set1_pd(k.master));
}

// Eight samples; lanes selects those of a partial step, and the others are
// neither read nor written. Each half loads and stores on its own, so no
// shuffle joins or splits the 16 floats.
template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
[[gnu::always_inline]] inline void eight(const float* input, float* output, __mmask8 lanes, const LaneSettings& k) {
    const __m512d x = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(lanes, input));
    __m512d y = mix<Op, UnityMaster>(x, k);
    if constexpr (Mode == Store::kAccumulate)
        y = _mm512_add_pd(y, _mm512_cvtps_pd(_mm256_maskz_loadu_ps(lanes, output)));
    __m256 result;
    if constexpr (Gate) {
        // Kept where x is ordered and not equal to 0 (widening keeps zeros and
        // NaNs what they are): a mask, not a branch on the sign.
        const __mmask8 keep = _mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_NEQ_OQ);
        if constexpr (Mode == Store::kReplace) {
            result = _mm512_maskz_cvtpd_ps(keep, y);
        } else {
            result = _mm512_cvtpd_ps(y);
            lanes = static_cast<__mmask8>(lanes & keep);
        }
    } else {
        result = _mm512_cvtpd_ps(y);
    }
    _mm256_mask_storeu_ps(output, lanes, result);
}

struct Loops {
    template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
    static void run(const float* input, float* output, std::int32_t frames, const KernelSettings& s) {
        const LaneSettings k = simd::laneSettings<Op, 64>(s);
        std::int32_t i = 0;
        for (; i <= frames - 16; i += 16) {
            eight<Op, Mode, Gate, UnityMaster>(input + i, output + i, 0xFF, k);
            eight<Op, Mode, Gate, UnityMaster>(input + i + 8, output + i + 8, 0xFF, k);
        }
        for (; i < frames; i += 8) {
            const int count = frames - i < 8 ? frames - i : 8;
            eight<Op, Mode, Gate, UnityMaster>(input + i, output + i, static_cast<__mmask8>((1u << count) - 1u), k);
        }
    }
};

}  // namespace

const ChannelKernels kAvx512Kernels = simd::kernelsOf<Loops>();

}  // namespace zandrel
