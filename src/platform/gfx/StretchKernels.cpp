// Row kernels of the scaled copy: the portable pixel-by-pixel gather and, on
// x86, the byte-shuffle and byte-permute ones.
#include "platform/gfx/StretchKernels.h"

#include <cstring>

#if MORVEL_X86_VECTORS
#include <immintrin.h>
#endif

namespace morvel {

// Copies three-byte pixels from one source row to a destination row at places worked out
// beforehand, so no scaling arithmetic happens here. GatherPixels moves one pixel at a time,
// GatherShuffled four, and GatherPermuted picks the window width and hands over to PermuteBlocks.
// The first two must run left to right, because their writes spill past a pixel or block and the
// next write covers the spill.
void GatherPixels(uint8_t* d, const uint8_t* p, const size_t* offsets, size_t n) {
  size_t k = 0;
  // Written as k + 1 < n because n is unsigned: n - 1 would wrap for n = 0, whereas here neither
  // loop nor tail runs.
  for (; k + 1 < n; ++k) std::memcpy(d + k * 3, p + offsets[k], 4);
  if (k < n) std::memcpy(d + k * 3, p + offsets[k], 3);
}

#if MORVEL_X86_VECTORS

MORVEL_TARGET("ssse3")
void GatherShuffled(const ShuffleBlock* blocks, size_t count, const size_t* offsets, uint8_t* d, const uint8_t* p) {
  for (size_t b = 0; b < count; ++b, d += 12, offsets += 4) {
    if (blocks[b].fits) {
      const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + blocks[b].base));
      const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(blocks[b].shuffle));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(src, mask));
    } else {
      for (int px = 0; px < 4; ++px) std::memcpy(d + px * 3, p + offsets[px], 4);
    }
  }
}

namespace {

// One 64-byte register per block, or two for a 128-byte window.
template <size_t kWindow>
MORVEL_TARGET("avx512f,avx512bw,avx512vbmi")
void PermuteBlocks(const PermuteWindow* w, size_t count, size_t group, uint8_t* d, const uint8_t* p) {
  // One mask bit per byte written: group = 21 shifts by 64 - 63 = 1 and keeps 63 bits. A group of
  // 0 would shift by 64, which is undefined.
  const __mmask64 keep = ~0ull >> (64 - group * 3);
  for (size_t b = 0; b < count; ++b, d += group * 3) {
    const __m512i low = _mm512_loadu_si512(p + w[b].base);
    const __m512i index = _mm512_load_si512(w[b].index);
    if constexpr (kWindow == 64) {
      _mm512_mask_storeu_epi8(d, keep, _mm512_maskz_permutexvar_epi8(~0ull, index, low));
    } else {
      const __m512i high = _mm512_loadu_si512(p + w[b].base + 64);
      // Bit 6 of an index byte chooses the register: 70 takes byte 6 of high.
      _mm512_mask_storeu_epi8(d, keep, _mm512_permutex2var_epi8(low, index, high));
    }
  }
}

}  // namespace

void GatherPermuted(const PermuteWindow* windows, size_t count, size_t group, size_t window, uint8_t* d,
                    const uint8_t* p) {
  (window == 64 ? PermuteBlocks<64> : PermuteBlocks<128>)(windows, count, group, d, p);
}

#endif

}  // namespace morvel
