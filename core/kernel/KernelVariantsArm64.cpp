// The 64-bit ARM variants: NEON is part of the architecture, so it always runs.
#include "core/kernel/KernelVariants.h"

namespace zandrel {
namespace {

constexpr KernelVariant kVariants[] = {
    {"scalar", &kScalarKernels, [] { return true; }},
    {"neon", &kNeonKernels, [] { return true; }},
};

}  // namespace

std::span<const KernelVariant> kernelVariants() { return kVariants; }

}  // namespace zandrel
