// The per-sample loop as a variant of its own, and the choice of the widest
// variant, whatever the architecture's list holds.
#include "core/kernel/KernelVariants.h"

namespace zandrel {

const ChannelKernels kScalarKernels{&runChannel<Store::kReplace>, &runChannel<Store::kAccumulate>};

const KernelVariant& bestKernelVariant() {
    const std::span<const KernelVariant> variants = kernelVariants();
    for (auto it = variants.rbegin(); it != variants.rend(); ++it)
        if (it->supported()) return *it;
    return variants.front();
}

}  // namespace zandrel
