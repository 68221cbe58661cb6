// Integer helpers with the platform's rounding rules.
#include "platform/gfx/Types.h"

#include <cmath>
#include <limits>

namespace morvel {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  // Round half away from zero: add half the divisor's magnitude toward the
  // product's sign before truncating.
  const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t absProduct = product < 0 ? -product : product;
  const int64_t absDivisor = c < 0 ? -static_cast<int64_t>(c) : c;
  int64_t q = (absProduct + half) / absDivisor;
  if (negative) q = -q;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(q);
}

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace morvel
