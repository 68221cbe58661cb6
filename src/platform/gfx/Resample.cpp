// The smooth resample of a photograph into the size it is shown at: area
// averaging when shrinking, bilinear when enlarging, one axis after the other:
// each output row is first the weighted sum of its source rows (vertical), then
// each output pixel the weighted sum of that row's values (horizontal).
#include "platform/gfx/Resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/gfx/Draw.h"

namespace morvel {

namespace {

constexpr int kBpp = 3;

}  // namespace

std::vector<RowResampler::Taps> RowResampler::AxisTaps(int32_t srcLen, int32_t dstLen) {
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

RowResampler::RowResampler(Size source, Size target) : source_(source), target_(target) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
    throw std::invalid_argument("RowResampler: empty size");
  xTaps_ = AxisTaps(source.width, target.width);
  yTaps_ = AxisTaps(source.height, target.height);
  out_ = Bitmap(target.width, target.height);
}

void RowResampler::Push(const uint8_t* row) {
  if (next_ >= source_.height) throw std::logic_error("RowResampler: more rows than the source has");
  const int32_t j = next_++;
  const size_t values = static_cast<size_t>(source_.width) * kBpp;
  // Output rows open when their first source row arrives; since the first
  // source row only grows with the output row, they open in order.
  while (opened_ < target_.height && yTaps_[static_cast<size_t>(opened_)].first <= j) {
    Pending p{opened_++, {}};
    if (!spare_.empty()) {
      p.sum = std::move(spare_.back());
      spare_.pop_back();
      std::fill(p.sum.begin(), p.sum.end(), 0.0f);
    } else {
      p.sum.assign(values, 0.0f);
    }
    pending_.push_back(std::move(p));
  }
  for (Pending& p : pending_) {
    const Taps& t = yTaps_[static_cast<size_t>(p.y)];
    const int32_t k = j - t.first;
    if (k < 0 || k >= static_cast<int32_t>(t.weights.size())) continue;
    const float w = t.weights[static_cast<size_t>(k)];
    float* sum = p.sum.data();
    for (size_t v = 0; v < values; ++v) sum[v] += w * row[v];
  }
  // Rows whose last source row this was are complete.
  while (!pending_.empty()) {
    const Pending& p = pending_.front();
    const Taps& t = yTaps_[static_cast<size_t>(p.y)];
    if (t.first + static_cast<int32_t>(t.weights.size()) - 1 > j) break;
    Finish(p);
    spare_.push_back(std::move(pending_.front().sum));
    pending_.pop_front();
  }
}

void RowResampler::PushSolid(Color c) {
  const size_t values = static_cast<size_t>(source_.width) * kBpp;
  if (solidRow_.size() != values) solidRow_.resize(values);
  for (size_t v = 0; v < values; v += kBpp) {
    solidRow_[v] = ColorB(c);
    solidRow_[v + 1] = ColorG(c);
    solidRow_[v + 2] = ColorR(c);
  }
  Push(solidRow_.data());
}

void RowResampler::Finish(const Pending& p) {
  uint8_t* d = out_.ScanLine(p.y);
  const float* column = p.sum.data();
  for (int32_t x = 0; x < target_.width; ++x, d += kBpp) {
    const Taps& tx = xTaps_[static_cast<size_t>(x)];
    float acc[3] = {0, 0, 0};
    for (size_t k = 0; k < tx.weights.size(); ++k) {
      const float* c = column + static_cast<size_t>(tx.first + static_cast<int32_t>(k)) * kBpp;
      acc[0] += tx.weights[k] * c[0];
      acc[1] += tx.weights[k] * c[1];
      acc[2] += tx.weights[k] * c[2];
    }
    for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(std::clamp(acc[ch] + 0.5f, 0.0f, 255.0f));
  }
}

Bitmap RowResampler::Take() {
  if (!Complete()) throw std::logic_error("RowResampler: rows missing");
  return std::move(out_);
}

Bitmap ResampleSmooth(const Bitmap& src, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || src.Empty()) return Bitmap(std::max(width, 0), std::max(height, 0));
  RowResampler r(src.GetSize(), {width, height});
  for (int32_t y = 0; y < src.Height(); ++y) r.Push(src.ScanLine(y));
  return r.Take();
}

}  // namespace morvel
