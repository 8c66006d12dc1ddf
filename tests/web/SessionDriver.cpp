// Replays a session of calls through the built VST 2 library or the LV2
// binary, as the web module's tests send them, and prints what a caller sees:
// the outputs of every block and, for VST 2, every reading, text and the
// state chunk after every call. The tests print the same from the module and compare the lines.
//
//   web_session_driver vst2|lv2 SESSION POOL
//
// SESSION holds one call a line; values are float bit patterns in hex:
//   set INDEX BITS           setParameter (VST 2)
//   program N                effSetProgram with value N (VST 2)
//   control INDEX BITS       a control port's value, applied at the next run (LV2)
//   process FRAMES OFFSET IN_PLACE
// A block reads FRAMES samples of POOL (raw little-endian floats) from OFFSET
// for the left input and the FRAMES after them for the right.
#include "core/EffectEnums.h"
#include "tests/lv2/Lv2Binary.h"
#include "tests/support/TestPlugin.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

float floatOfHex(const std::string& hex) {
    const auto bits = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void printSamples(const char* channel, const std::vector<float>& samples) {
    std::printf("%s", channel);
    for (float x : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        std::printf(" %08" PRIX32, bits);
    }
    std::printf("\n");
}

void printReadings(host::PluginInstance& vst) {
    std::printf("readings");
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        const float x = vst.getParameter(i);
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        std::printf(" %08" PRIX32, bits);
    }
    std::printf("\nprogram %d [%s]\n", static_cast<int>(vst.dispatch(effGetProgram)), vst.programName().c_str());
    for (std::int32_t i = 0; i < kNumParams; ++i)
        std::printf("texts %d [%s] [%s] [%s]\n", static_cast<int>(i), vst.parameterName(i).c_str(),
                    vst.parameterDisplay(i).c_str(), vst.parameterLabel(i).c_str());
    void* chunk = nullptr;
    const auto size = vst.dispatch(effGetChunk, 0, 0, &chunk);
    std::printf("chunk ");
    for (VstIntPtr i = 0; chunk && i < size; ++i)
        std::printf("%02X", static_cast<unsigned>(static_cast<unsigned char*>(chunk)[i]));
    std::printf("\n");
}

struct Block {
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

// The inputs from the pool; in place, the outputs start as the inputs and
// the calls get the same buffers for both.
Block blockOf(const std::vector<float>& pool, std::size_t frames, std::size_t offset) {
    Block block;
    block.inLeft.assign(pool.begin() + static_cast<std::ptrdiff_t>(offset),
                        pool.begin() + static_cast<std::ptrdiff_t>(offset + frames));
    block.inRight.assign(pool.begin() + static_cast<std::ptrdiff_t>(offset + frames),
                         pool.begin() + static_cast<std::ptrdiff_t>(offset + 2 * frames));
    block.outLeft.assign(frames, 0.0f);
    block.outRight.assign(frames, 0.0f);
    return block;
}

int replay(const std::string& face, std::istream& session, const std::vector<float>& pool) {
    const bool vst2 = face == "vst2";
    std::unique_ptr<host::PluginInstance> vst;
    std::unique_ptr<Lv2Instance> lv2;
    if (vst2) {
        vst = newPluginInstance();
        if (vst->error() != host::CreateError::kNone) return 3;
        vst->dispatch(effMainsChanged, 0, 1);
    } else {
        lv2 = std::make_unique<Lv2Instance>();
        if (!lv2->valid()) return 3;
        lv2->activate();
    }
    std::string line;
    while (std::getline(session, line)) {
        std::istringstream words(line);
        std::string call;
        words >> call;
        if (call == "set" || call == "control") {
            int index = 0;
            std::string bits;
            words >> index >> bits;
            if (vst2)
                vst->setParameter(index, floatOfHex(bits));
            else
                lv2->controls[static_cast<std::size_t>(index)] = floatOfHex(bits);
        } else if (call == "program") {
            std::int32_t program = 0;
            words >> program;
            vst->dispatch(effSetProgram, 0, program);
        } else if (call == "process") {
            std::size_t frames = 0, offset = 0;
            int inPlace = 0;
            words >> frames >> offset >> inPlace;
            if (offset + 2 * frames > pool.size()) return 2;
            Block b = blockOf(pool, frames, offset);
            float* inputs[] = {b.inLeft.data(), b.inRight.data()};
            float* outputs[] = {inPlace ? b.inLeft.data() : b.outLeft.data(),
                                inPlace ? b.inRight.data() : b.outRight.data()};
            if (vst2) {
                vst->processReplacing(inputs, outputs, static_cast<std::int32_t>(frames));
            } else {
                lv2->connectAudio(inputs[0], inputs[1], outputs[0], outputs[1]);
                lv2->run(static_cast<std::uint32_t>(frames));
            }
            printSamples("left", inPlace ? b.inLeft : b.outLeft);
            printSamples("right", inPlace ? b.inRight : b.outRight);
        } else if (!call.empty()) {
            std::fprintf(stderr, "web_session_driver: unknown call: %s\n", line.c_str());
            return 2;
        }
        if (vst2) printReadings(*vst);
    }
    return 0;
}

}  // namespace
}  // namespace zandrel::test

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "vst2") != 0 && std::strcmp(argv[1], "lv2") != 0)) {
        std::fprintf(stderr, "usage: web_session_driver vst2|lv2 SESSION POOL\n");
        return 2;
    }
    std::ifstream session(argv[2]);
    std::ifstream poolFile(argv[3], std::ios::binary);
    if (!session || !poolFile) {
        std::fprintf(stderr, "web_session_driver: cannot read %s or %s\n", argv[2], argv[3]);
        return 2;
    }
    poolFile.seekg(0, std::ios::end);
    std::vector<float> pool(static_cast<std::size_t>(poolFile.tellg()) / sizeof(float));
    poolFile.seekg(0);
    poolFile.read(reinterpret_cast<char*>(pool.data()), static_cast<std::streamsize>(pool.size() * sizeof(float)));
    return zandrel::test::replay(argv[1], session, pool);
}
