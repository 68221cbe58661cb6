// The smooth resample of a photograph into the size it is shown at: area
// averaging when shrinking, bilinear when enlarging, one axis after the other.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/Draw.h"

namespace morvel {

namespace {

constexpr int kBpp = 3;

// Weights of one output index of a separable resample: the source indices
// first..first+weights.size()-1 and their normalised weights.
struct Taps {
  int32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> AxisTaps(int32_t srcLen, int32_t dstLen) {
  std::vector<Taps> taps(static_cast<size_t>(dstLen));
  const double scale = static_cast<double>(srcLen) / dstLen;
  for (int32_t i = 0; i < dstLen; ++i) {
    Taps& t = taps[static_cast<size_t>(i)];
    if (dstLen < srcLen) {
      // Shrinking: each output pixel averages the source area it covers.
      const double a = i * scale, b = (i + 1) * scale;
      const int32_t j0 = static_cast<int32_t>(std::floor(a));
      const int32_t j1 = std::min(srcLen, static_cast<int32_t>(std::ceil(b)));
      t.first = j0;
      double sum = 0;
      for (int32_t j = j0; j < j1; ++j) {
        const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
        t.weights.push_back(static_cast<float>(w));
        sum += w;
      }
      for (float& w : t.weights) w = static_cast<float>(w / sum);
    } else {
      // Enlarging: bilinear between the two nearest source centres.
      double c = (i + 0.5) * scale - 0.5;
      c = std::clamp(c, 0.0, static_cast<double>(srcLen - 1));
      const int32_t j0 = static_cast<int32_t>(std::floor(c));
      const double f = c - j0;
      t.first = j0;
      if (j0 + 1 < srcLen && f > 0) {
        t.weights = {static_cast<float>(1 - f), static_cast<float>(f)};
      } else {
        t.weights = {1.0f};
      }
    }
  }
  return taps;
}

}  // namespace

Bitmap ResampleSmooth(const Bitmap& src, int32_t width, int32_t height) {
  Bitmap out(std::max(width, 0), std::max(height, 0));
  if (out.Empty() || src.Empty()) return out;
  const std::vector<Taps> xt = AxisTaps(src.Width(), width);
  const std::vector<Taps> yt = AxisTaps(src.Height(), height);
  const size_t rowValues = static_cast<size_t>(src.Width()) * kBpp;
  std::vector<float> column(rowValues);
  for (int32_t y = 0; y < height; ++y) {
    // Vertical pass into one row of source width, then the horizontal pass.
    const Taps& ty = yt[static_cast<size_t>(y)];
    std::fill(column.begin(), column.end(), 0.0f);
    for (size_t k = 0; k < ty.weights.size(); ++k) {
      const uint8_t* p = src.ScanLine(ty.first + static_cast<int32_t>(k));
      const float w = ty.weights[k];
      for (size_t v = 0; v < rowValues; ++v) column[v] += w * p[v];
    }
    uint8_t* d = out.ScanLine(y);
    for (int32_t x = 0; x < width; ++x, d += kBpp) {
      const Taps& tx = xt[static_cast<size_t>(x)];
      float acc[3] = {0, 0, 0};
      for (size_t k = 0; k < tx.weights.size(); ++k) {
        const float* c = column.data() + static_cast<size_t>(tx.first + static_cast<int32_t>(k)) * kBpp;
        acc[0] += tx.weights[k] * c[0];
        acc[1] += tx.weights[k] * c[1];
        acc[2] += tx.weights[k] * c[2];
      }
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(std::clamp(acc[ch] + 0.5f, 0.0f, 255.0f));
    }
  }
  return out;
}

}  // namespace morvel
