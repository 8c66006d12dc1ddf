/*
 * Picks the kernel table once, from the best variant this machine supports.
 */
#include "core/BitwiseCore.h"

namespace zandrel {

BitwiseCore::BitwiseCore() : kernels(bestKernelVariant().kernels) {}

}  // namespace zandrel
