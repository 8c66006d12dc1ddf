// The factory programs and the one program name.
#include "core/BitwiseCore.h"
#include "core/FactoryPrograms.h"
#include "core/numeric/Truncate.h"

#include <cstring>

namespace zandrel {

void BitwiseCore::loadProgram(std::int32_t program) {
    if (program < 0 || program >= kNumPrograms) return;
    const FactoryProgram& p = kFactoryPrograms[static_cast<std::size_t>(program)];
    std::strcpy(fields.programName, p.name);
    fields.operation = p.operation;
    if (p.mask) fields.mask = asSigned(*p.mask);
    if (p.bitCount) fields.bitCount = *p.bitCount;
    if (p.streamMode) fields.streamMode = *p.streamMode;
    if (p.zeroCorrect) fields.zeroCorrect = *p.zeroCorrect;
    fields.wet = p.wet;
    fields.dry = p.dry;
    fields.master = p.master;
}

// The name is read no further than the 31 characters that fit.
void BitwiseCore::setProgramName(const char* name) {
    const std::size_t length = strnlen(name, kProgramNameBytes - 1);
    std::memcpy(fields.programName, name, length);
    fields.programName[length] = '\0';
}

}  // namespace zandrel
