// The effect's whole state as bytes a host stores in its session and hands
// back to a fresh instance: every field, the program name and the program
// number, in a fixed layout of our own, little-endian on every target.
//
//   offset  bytes  field
//        0      4  "Zndr"
//        4      4  layout version, 1
//        8      4  size of the layout, 76
//       12      4  master, the float's bits
//       16      4  wet
//       20      4  dry
//       24      2  mask
//       26      1  bitCount
//       27      1  zeroCorrect
//       28      4  operation
//       32      4  streamMode
//       36      4  program number
//       40     32  programName, zero-terminated, zeros after the terminator
//       72      4  CRC-32 (IEEE 802.3) of bytes 0..71
#pragma once

#include "core/BitwiseState.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zandrel {

inline constexpr std::size_t kStateChunkBytes = 76;
using StateChunk = std::array<std::uint8_t, kStateChunkBytes>;

void saveState(const BitwiseState& state, std::int32_t program, StateChunk& chunk);

// Restores a chunk of this layout whose every field holds a value the
// parameters and programs can give; anything else (another size or version, a
// damaged byte, a NaN or out-of-range field) changes nothing and answers false.
// Reads no byte beyond `size`.
bool restoreState(const std::uint8_t* data, std::size_t size, BitwiseState& state, std::int32_t& program);

}  // namespace zandrel
