// The x86 variants, 32-bit and 64-bit: CPUID for the instructions, and XCR0 for
// whether the operating system saves the wider registers.
#include "core/kernel/KernelVariants.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

namespace zandrel {
namespace {

// The register states the operating system saves across context switches.
[[gnu::target("xsave")]] std::uint64_t savedRegisterStates() { return static_cast<std::uint64_t>(_xgetbv(0)); }

constexpr std::uint64_t kSseAndAvxStates = 0x06;  // XMM, upper YMM
constexpr std::uint64_t kAvx512States = 0xE6;     // and opmask, upper ZMM 0-15, ZMM 16-31

struct Support {
    bool sse2 = false;
    bool avx2 = false;
    bool avx512 = false;
};

Support detectSupport() {
    Support support;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return support;
    support.sse2 = (d & bit_SSE2) != 0;
    const bool fma = (c & bit_FMA) != 0;
    // Without OSXSAVE, xgetbv itself is undefined.
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return support;
    const std::uint64_t states = savedRegisterStates();
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return support;
    support.avx2 = support.sse2 && fma && (b & bit_AVX2) != 0 && (states & kSseAndAvxStates) == kSseAndAvxStates;
    constexpr unsigned kAvx512Parts = bit_AVX512F | bit_AVX512DQ | bit_AVX512BW | bit_AVX512VL;
    support.avx512 = support.avx2 && (b & kAvx512Parts) == kAvx512Parts && (states & kAvx512States) == kAvx512States;
    return support;
}

constexpr KernelVariant kVariants[] = {
    {"scalar", &kScalarKernels, [] { return true; }},
    {"sse2", &kSse2Kernels, [] { return detectSupport().sse2; }},
    {"avx2", &kAvx2Kernels, [] { return detectSupport().avx2; }},
    {"avx512", &kAvx512Kernels, [] { return detectSupport().avx512; }},
};

}  // namespace

std::span<const KernelVariant> kernelVariants() { return kVariants; }

}  // namespace zandrel
