// The row kernels of the scaled copy: each makes one destination row out of one
// source row along a plan that StretchCopy builds once per copy. The portable
// kernel serves every processor and the ends of rows; the vector kernels exist
// only in builds with x86 vector code and run only at the level they need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Cpu.h"

namespace morvel {

// Moves the pixels p + offsets[k] (byte offsets into the source row) to
// d + 3 k, for k < n. Each pixel moves as a four-byte word whose extra byte the
// next pixel overwrites, and the last as three bytes: reads may pass the source
// pixel by one byte, writes stay inside the n pixels.
void GatherPixels(uint8_t* d, const uint8_t* p, const size_t* offsets, size_t n);

#if MORVEL_X86_VECTORS

// Four destination pixels out of one 16-byte load of the source row from base:
// shuffle[b] is the source byte of destination byte b. A block whose pixels do
// not fit the 16 bytes moves pixel by pixel instead.
struct ShuffleBlock {
  size_t base;
  bool fits;
  alignas(16) uint8_t shuffle[16];
};

// Consecutive blocks of four pixels (Cpu::Level::kSsse3): block b writes pixels
// 4b .. 4b + 3, and its 16-byte store the first four bytes after them, which the
// next block or the caller's tail overwrites. offsets are those of GatherPixels.
void GatherShuffled(const ShuffleBlock* blocks, size_t count, const size_t* offsets, uint8_t* d, const uint8_t* p);

// A block of up to 21 pixels permuted out of one source window of 64 or 128
// bytes from base: index[b] is the window byte of destination byte b.
struct PermuteWindow {
  size_t base;
  alignas(64) uint8_t index[64];
};

// Consecutive blocks of `group` pixels each (Cpu::Level::kAvx512Vbmi), every one
// permuted out of its window of `window` bytes (64 or 128); a masked store
// writes exactly the block's bytes.
void GatherPermuted(const PermuteWindow* windows, size_t count, size_t group, size_t window, uint8_t* d,
                    const uint8_t* p);

#endif

}  // namespace morvel
