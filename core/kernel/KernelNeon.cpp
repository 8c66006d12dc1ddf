// The kernel eight samples a step with NEON, which every 64-bit ARM processor
// has. Only intrinsics and this file's own functions, as in the x86 variants.
#include "core/kernel/KernelVariants.h"
#include "core/kernel/LoopSelect.h"

#include <arm_neon.h>

#include <cstdint>

namespace zandrel {
namespace {

using simd::LaneSettings;

// The sample integers of two samples at the top of 64-bit lanes (s << 48).
// The fixed-point conversion truncates x * 2^15 exactly below 2^63. Beyond, it
// saturates where the scalar conversion gives INT64_MIN: the same low bits at
// the negative end and for NaN (which converts to 0), but INT64_MAX's at the
// positive end. From 2^24 on every sample's low 16 bits are zero, so clamping
// there first (a NaN stays a NaN) changes nothing else.
[[gnu::always_inline]] inline int64x2_t sampleBits(float64x2_t x) {
    return vshlq_n_s64(vcvtq_n_s64_f64(vminq_f64(x, vdupq_n_f64(0x1p24)), 15), 48);
}

template <Operation Op>
[[gnu::always_inline]] inline int64x2_t operate(int64x2_t t, const LaneSettings& k) {
    const int64x2_t operand = vdupq_n_s64(static_cast<std::int64_t>(k.operand));
    const uint64x2_t u = vreinterpretq_u64_s64(t);
    if constexpr (Op == kOpXor) return veorq_s64(t, operand);
    if constexpr (Op == kOpAnd) return vandq_s64(t, operand);
    if constexpr (Op == kOpOr) return vorrq_s64(t, operand);
    // Counts of 16 or more shift every bit of s out.
    if constexpr (Op == kOpShiftLeft) return vreinterpretq_s64_u64(vshlq_u64(u, vdupq_n_s64(k.count)));
    // A negative count shifts right; by 48 more, v itself is left, sign-extended.
    if constexpr (Op == kOpShiftRight) return vshlq_s64(t, vdupq_n_s64(-k.count));
    if constexpr (Op == kOpRollLeft) {
        // u in both top quarters: the top 16 bits of (u:u) << n are u rotated by n, for n of 0..16.
        const uint64x2_t both = vsriq_n_u64(u, u, 16);
        const uint64x2_t rotated = vshlq_u64(both, vdupq_n_s64(k.count));
        return vreinterpretq_s64_u64(vandq_u64(rotated, vdupq_n_u64(0xFFFF'0000'0000'0000u)));
    }
}

// v and x of two samples to the mix, in double. Both products are exact, so
// fusing one with the sum rounds once, as the sum alone does.
template <Operation Op, bool UnityMaster>
[[gnu::always_inline]] inline float64x2_t mix(float64x2_t x, const LaneSettings& k) {
    const float64x2_t v = vcvtq_f64_s64(operate<Op>(sampleBits(x), k));
    const float64x2_t y = vfmaq_f64(vmulq_f64(x, vdupq_n_f64(k.dry)), v, vdupq_n_f64(k.wet));
    return UnityMaster ? y : vmulq_f64(y, vdupq_n_f64(k.master));
}

// Four samples, as two pairs of doubles.
template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
[[gnu::always_inline]] inline void four(const float* input, float* output, const LaneSettings& k) {
    const float32x4_t x = vld1q_f32(input);
    float64x2_t low = mix<Op, UnityMaster>(vcvt_f64_f32(vget_low_f32(x)), k);
    float64x2_t high = mix<Op, UnityMaster>(vcvt_high_f64_f32(x), k);
    float32x4_t old = vdupq_n_f32(0.0f);
    if constexpr (Mode == Store::kAccumulate) {
        old = vld1q_f32(output);
        low = vaddq_f64(low, vcvt_f64_f32(vget_low_f32(old)));
        high = vaddq_f64(high, vcvt_high_f64_f32(old));
    }
    float32x4_t y = vcvt_high_f32_f64(vcvt_f32_f64(low), high);
    if constexpr (Gate) {
        // Kept where |x| > 0: false for both zeros and every NaN, in one compare.
        const uint32x4_t keep = vcagtq_f32(x, vdupq_n_f32(0.0f));
        y = vbslq_f32(keep, y, old);
    }
    vst1q_f32(output, y);
}

// Eight samples a step: two independent chains, for processors that issue in order.
struct Steps {
    template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
    [[gnu::always_inline]] static void step(const float* input, float* output, const LaneSettings& k) {
        four<Op, Mode, Gate, UnityMaster>(input, output, k);
        four<Op, Mode, Gate, UnityMaster>(input + 4, output + 4, k);
    }
};

}  // namespace

const ChannelKernels kNeonKernels = simd::kernelsOf<simd::BlockLoops<Steps, 8, 64>>();

}  // namespace zandrel
