// Architectures without vector variants of their own run the per-sample loop.
#include "core/kernel/KernelVariants.h"

namespace zandrel {
namespace {

constexpr KernelVariant kVariants[] = {{"scalar", &kScalarKernels, [] { return true; }}};

}  // namespace

std::span<const KernelVariant> kernelVariants() { return kVariants; }

}  // namespace zandrel
