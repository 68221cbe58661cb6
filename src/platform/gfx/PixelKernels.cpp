// The byte kernels of the composed frame, the fade and the pivot turn: the
// portable loops, which every processor runs and which finish the rows of the
// vector ones, and the AVX2 loops. Both forms give the same bytes.
#include "platform/gfx/PixelKernels.h"

#include <bit>
#include <climits>
#include <cstring>

#include "platform/Cpu.h"

#if MORVEL_X86_VECTORS
#include <immintrin.h>
#endif

namespace morvel {

namespace {

// dst = (a & mask) | (b & ~mask); the compiler vectorises it for the target of
// the function it is inlined into.
__attribute__((always_inline)) inline void SelectBytes(uint8_t* __restrict d, const uint8_t* __restrict a,
                                                        const uint8_t* __restrict b, const uint8_t* __restrict m,
                                                        size_t n) {
  for (size_t k = 0; k < n; ++k) d[k] = static_cast<uint8_t>((a[k] & m[k]) | (b[k] & ~m[k]));
}

// v div 100 for 0 <= v <= 255 * 100: the high half of v * 41944, shifted by 6
// more, is exact over that whole range.
inline uint32_t Div100(uint32_t v) { return ((v * 41944u) >> 16) >> 6; }

}  // namespace

void SelectBytesPortable(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n) {
  SelectBytes(d, a, b, m, n);
}

void BlendBytesPortable(uint8_t* d, const uint8_t* a, const uint8_t* n, size_t bytes, uint32_t keep, uint32_t take) {
  for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(Div100(a[i] * keep) + Div100(n[i] * take));
}

void BgrToXrgbPortable(uint8_t* d, const uint8_t* s, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, d += 4, s += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
  }
}

namespace {

// The source pixels of columns [m0, m1) of row r, all of which land inside the
// picture. Four-byte moves, each one's extra byte overwritten by the next pixel,
// and three bytes for the last; the reads may pass the end of a row, which the
// row padding or the bitmap's slack after its last row covers.
void TurnRunPortable(const PivotTurn& t, int32_t r, int32_t m0, int32_t m1, double rowSin, double rowCos) {
  uint8_t* out = t.display.ScanLine(r);
  for (int32_t m = m0; m < m1; ++m) {
    const uint8_t* src = t.Source(RoundEven(t.colCos[m] - rowSin), RoundEven(t.colSin[m] + rowCos));
    std::memcpy(out + 3 * static_cast<size_t>(m), src, m + 1 < m1 ? 4 : 3);
  }
}

}  // namespace

void TurnRowPortable(const PivotTurn& t, int32_t r, int32_t tx, int32_t n, bool allInside) {
  const double rowSin = t.RowSin(r), rowCos = t.RowCos(r);
  int32_t m0 = tx, m1 = tx + n;
  if (!allInside) {
    auto inside = [&](int32_t m) {
      return t.Inside(RoundEven(t.colCos[m] - rowSin), RoundEven(t.colSin[m] + rowCos));
    };
    while (m0 < tx + n && !inside(m0)) ++m0;
    m1 = m0;
    while (m1 < tx + n && inside(m1)) ++m1;
    t.CopyOld(r, tx, m0);
    t.CopyOld(r, m1, tx + n);
  }
  TurnRunPortable(t, r, m0, m1, rowSin, rowCos);
}

#if MORVEL_X86_VECTORS

namespace {

MORVEL_TARGET("avx2")
void SelectBytesAvx2(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n) {
  SelectBytes(d, a, b, m, n);
}

// x * factor div 100 on sixteen 16-bit lanes; the product fits 16 bits.
MORVEL_TARGET("avx2") inline __m256i ScaledDiv100(__m256i x, __m256i factor) {
  const __m256i magic = _mm256_set1_epi16(static_cast<short>(41944));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(x, factor), magic), 6);
}

MORVEL_TARGET("avx2")
void BlendBytesAvx2(uint8_t* d, const uint8_t* a, const uint8_t* n, size_t bytes, uint32_t keep, uint32_t take) {
  const __m256i vk = _mm256_set1_epi16(static_cast<short>(keep));
  const __m256i vt = _mm256_set1_epi16(static_cast<short>(take));
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + i));
    // Widening the low and the high eight bytes of each 128-bit lane and packing
    // them back afterwards keeps the bytes in their order.
    const __m256i lo = _mm256_add_epi16(ScaledDiv100(_mm256_unpacklo_epi8(va, zero), vk),
                                        ScaledDiv100(_mm256_unpacklo_epi8(vn, zero), vt));
    const __m256i hi = _mm256_add_epi16(ScaledDiv100(_mm256_unpackhi_epi8(va, zero), vk),
                                        ScaledDiv100(_mm256_unpackhi_epi8(vn, zero), vt));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  BlendBytesPortable(d + i, a + i, n + i, bytes - i, keep, take);
}

// Eight pixels a step: the 24 source bytes are loaded as two 16-byte halves 12
// bytes apart, so that each 128-bit lane holds four whole pixels to spread out.
// A load reads 4 bytes past the 12 it uses: the last steps are left to the
// portable loop where that would pass the end of the row.
MORVEL_TARGET("avx2") void BgrToXrgbAvx2(uint8_t* d, const uint8_t* s, size_t pixels) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  size_t i = 0;
  for (; 3 * i + 28 <= 3 * pixels; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i + 12));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_or_si256(_mm256_shuffle_epi8(v, spread), opaque));
  }
  BgrToXrgbPortable(d + 4 * i, s + 3 * i, pixels - i);
}

// Four rounded offsets, the same operations as RoundEven. Built without fused
// multiply-add: a contraction would change the rounding and so the frames.
MORVEL_TARGET("avx2") inline __m256d RoundEven4(__m256d v) {
  const __m256d shift = _mm256_set1_pd(kRoundShift);
  return _mm256_sub_pd(_mm256_add_pd(v, shift), shift);
}

// The low 32 bits of eight doubles' mantissas, in the order 0, 1, 4, 5, 2, 3, 6, 7.
MORVEL_TARGET("avx2") inline __m256i LowWords(__m256d first, __m256d second) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castpd_ps(first), _mm256_castpd_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}

MORVEL_TARGET("avx2")
void TurnRunAvx2(const PivotTurn& t, int32_t r, int32_t m0, int32_t m1, double rowSin, double rowCos) {
  const __m256d vSin = _mm256_set1_pd(rowSin), vCos = _mm256_set1_pd(rowCos);
  const __m256d shift = _mm256_set1_pd(kRoundShift);
  const __m256i px = _mm256_set1_epi32(t.pivotX), py = _mm256_set1_epi32(t.pivotY);
  const __m256i stride = _mm256_set1_epi32(static_cast<int32_t>(t.picture.Stride()));
  // Locals, which the byte stores below cannot be taken to change.
  const double* colCos = t.colCos;
  const double* colSin = t.colSin;
  const uint8_t* source = t.picture.ScanLine(0);
  // The pixels are gathered into a small buffer and copied out per run: stores
  // straight into the frame would keep landing 4 KB apart from the reads that
  // follow them, which the processor cannot tell from a real overlap.
  alignas(32) uint8_t staged[3 * kTurnRowMax + 8];
  uint8_t* const frameRow = t.display.ScanLine(r);
  uint8_t* out = staged - 3 * static_cast<ptrdiff_t>(m0);
  int32_t m = m0;
  for (; m + 8 <= m1; m += 8) {
    // x + 1.5 * 2^52 is the first half of RoundEven(x), and its low 32 bits hold
    // the rounded x modulo 2^32. Adding the pivot modulo 2^32 then gives the
    // source position exactly, since it lies inside the picture.
    const __m256d u0 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(colCos + m), vSin), shift);
    const __m256d u1 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(colCos + m + 4), vSin), shift);
    const __m256d v0 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(colSin + m), vCos), shift);
    const __m256d v1 = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(colSin + m + 4), vCos), shift);
    const __m256i u = _mm256_add_epi32(LowWords(u0, u1), px);
    const __m256i v = _mm256_add_epi32(LowWords(v0, v1), py);
    // Byte offsets fit 32 bits: TurnRowKernel checks the picture's size.
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(v, stride), _mm256_add_epi32(u, _mm256_add_epi32(u, u)));
    // The offsets leave the vector register two at a time: the low half holds
    // pixels 0, 1, 4 and 5, the high half 2, 3, 6 and 7. Each pixel moves as a
    // four-byte word whose extra byte the next pixel overwrites; the buffer has
    // room for the last one's.
    const __m128i low = _mm256_castsi256_si128(offset), high = _mm256_extracti128_si256(offset, 1);
    const uint64_t pairs[4] = {static_cast<uint64_t>(_mm_cvtsi128_si64(low)),
                               static_cast<uint64_t>(_mm_cvtsi128_si64(high)),
                               static_cast<uint64_t>(_mm_extract_epi64(low, 1)),
                               static_cast<uint64_t>(_mm_extract_epi64(high, 1))};
    uint8_t* o = out + 3 * static_cast<size_t>(m);
    for (int j = 0; j < 4; ++j) {
      uint32_t first, second;
      std::memcpy(&first, source + static_cast<uint32_t>(pairs[j]), 4);
      std::memcpy(&second, source + static_cast<uint32_t>(pairs[j] >> 32), 4);
      std::memcpy(o + 6 * j, &first, 4);
      std::memcpy(o + 6 * j + 3, &second, 4);
    }
  }
  std::memcpy(frameRow + 3 * static_cast<size_t>(m0), staged, 3 * static_cast<size_t>(m - m0));
  TurnRunPortable(t, r, m, m1, rowSin, rowCos);
}

MORVEL_TARGET("avx2")
void TurnRowAvx2(const PivotTurn& t, int32_t r, int32_t tx, int32_t n, bool allInside) {
  const double rowSin = t.RowSin(r), rowCos = t.RowCos(r);
  int32_t m0 = tx, m1 = tx + n;
  if (!allInside) {
    // One bit per column (n <= kTurnRowTest) tells which columns land inside; the column
    // products are padded, so the last group of four may pass the tile.
    const __m256d vSin = _mm256_set1_pd(rowSin), vCos = _mm256_set1_pd(rowCos);
    const __m256d loU = _mm256_set1_pd(t.loU), hiU = _mm256_set1_pd(t.hiU);
    const __m256d loV = _mm256_set1_pd(t.loV), hiV = _mm256_set1_pd(t.hiV);
    uint64_t bits = 0;
    for (int32_t k = 0; k < n; k += 4) {
      const __m256d ru = RoundEven4(_mm256_sub_pd(_mm256_loadu_pd(t.colCos + tx + k), vSin));
      const __m256d rv = RoundEven4(_mm256_add_pd(_mm256_loadu_pd(t.colSin + tx + k), vCos));
      const __m256d in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ru, loU, _CMP_GE_OQ), _mm256_cmp_pd(ru, hiU, _CMP_LT_OQ)),
                                       _mm256_and_pd(_mm256_cmp_pd(rv, loV, _CMP_GE_OQ), _mm256_cmp_pd(rv, hiV, _CMP_LT_OQ)));
      const int group = _mm256_movemask_pd(in);
      bits |= static_cast<uint64_t>(group) << k;
      // The columns inside are one run: once some are inside and the last of
      // a group is not, none further on is.
      if (bits != 0 && (group & 8) == 0) break;
    }
    if (n < 64) bits &= (uint64_t{1} << n) - 1;
    if (bits == 0) {
      m0 = m1 = tx;
    } else {
      const int first = std::countr_zero(bits);
      m0 = tx + first;
      m1 = m0 + std::countr_one(bits >> first);
    }
    t.CopyOld(r, tx, m0);
    t.CopyOld(r, m1, tx + n);
  }
  TurnRunAvx2(t, r, m0, m1, rowSin, rowCos);
}

}  // namespace

#endif

SelectFn SelectKernel() {
#if MORVEL_X86_VECTORS
  if (Cpu::Use() >= Cpu::Level::kAvx2) return SelectBytesAvx2;
#endif
  return SelectBytesPortable;
}

BlendFn BlendKernel() {
#if MORVEL_X86_VECTORS
  if (Cpu::Use() >= Cpu::Level::kAvx2) return BlendBytesAvx2;
#endif
  return BlendBytesPortable;
}

ToXrgbFn ToXrgbKernel() {
#if MORVEL_X86_VECTORS
  if (Cpu::Use() >= Cpu::Level::kAvx2) return BgrToXrgbAvx2;
#endif
  return BgrToXrgbPortable;
}

TurnRowFn TurnRowKernel(const Bitmap& picture) {
#if MORVEL_X86_VECTORS
  const bool offsetsFit =
      picture.Stride() * static_cast<size_t>(picture.Height()) <= static_cast<size_t>(INT32_MAX) - 4;
  if (Cpu::Use() >= Cpu::Level::kAvx2 && offsetsFit) return TurnRowAvx2;
#else
  (void)picture;
#endif
  return TurnRowPortable;
}

}  // namespace morvel
