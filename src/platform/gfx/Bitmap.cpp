// Pixel storage of a bitmap and its canvas lock.
#include "platform/gfx/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>

#include "platform/Check.h"

namespace morvel {

namespace {

// Rows start at 4-byte boundaries, as the platform's device-independent bitmaps do.
size_t RowStride(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

// Bitmaps of 2 MB and more are aligned to, and asked to live on, huge pages. The
// turning transitions read the picture along slanted paths that cross a row,
// and so a 4 KB page, every pixel or two; with small pages nearly every read
// then misses the address-translation cache, which is dear on a virtual machine.
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void Bitmap::Release::operator()(uint8_t* p) const noexcept { std::free(p); }

std::unique_ptr<uint8_t[], Bitmap::Release> Bitmap::Allocate(size_t bytes) {
  const size_t total = bytes + Bitmap::kReadSlack;
  void* raw = nullptr;
  if (total >= kHugePage) {
    const size_t rounded = (total + kHugePage - 1) / kHugePage * kHugePage;
    raw = std::aligned_alloc(kHugePage, rounded);
    if (raw != nullptr) madvise(raw, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
  } else {
    raw = std::malloc(total);
  }
  if (raw == nullptr) throw std::bad_alloc();
  std::unique_ptr<uint8_t[], Release> p(static_cast<uint8_t*>(raw));
  std::memset(p.get() + bytes, 0, Bitmap::kReadSlack);
  return p;
}

Bitmap::Bitmap(int32_t width, int32_t height) { SetSize(width, height); }

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), stride_(other.stride_), data_(std::move(other.data_)) {
  other.width_ = other.height_ = 0;
  other.stride_ = 0;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    data_ = std::move(other.data_);
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
  }
  return *this;
}

Bitmap::~Bitmap() = default;

Bitmap Bitmap::Clone() const {
  Bitmap copy;
  copy.width_ = width_;
  copy.height_ = height_;
  copy.stride_ = stride_;
  if (data_) {
    const size_t bytes = stride_ * static_cast<size_t>(height_);
    copy.data_ = Allocate(bytes);
    std::memcpy(copy.data_.get(), data_.get(), bytes);
  }
  return copy;
}

void Bitmap::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw std::invalid_argument("Bitmap: negative size");
  width_ = width;
  height_ = height;
  if (width == 0 || height == 0) {
    // An empty bitmap keeps its nominal size but owns no pixels.
    stride_ = width == 0 ? 0 : RowStride(width);
    data_.reset();
    return;
  }
  stride_ = RowStride(width);
  if (stride_ > std::numeric_limits<size_t>::max() / static_cast<size_t>(height)) {
    width_ = height_ = 0;
    stride_ = 0;
    data_.reset();
    throw std::bad_alloc();
  }
  const size_t bytes = stride_ * static_cast<size_t>(height);
  data_ = Allocate(bytes);
  std::memset(data_.get(), 0, bytes);
}

bool Bitmap::Valid() const {
  if (width_ < 0 || height_ < 0) return false;
  if (width_ != 0 && stride_ != RowStride(width_)) return false;
  if (stride_ % 4 != 0) return false;
  return (data_ != nullptr) == !Empty();
}

Color Bitmap::Pixel(int32_t x, int32_t y) const {
  MORVEL_CHECK(x >= 0 && x < width_ && y >= 0 && y < height_);
  const uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * 3;
  return MakeColor(p[2], p[1], p[0]);
}

void Bitmap::SetPixel(int32_t x, int32_t y, Color c) {
  MORVEL_CHECK(x >= 0 && x < width_ && y >= 0 && y < height_);
  uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * 3;
  p[0] = ColorB(c);
  p[1] = ColorG(c);
  p[2] = ColorR(c);
}

bool Bitmap::TryLockCanvas() {
  bool expected = false;
  return locked_.compare_exchange_strong(expected, true, std::memory_order_acquire);
}

void Bitmap::LockCanvas() {
  for (;;) {
    if (TryLockCanvas()) return;
    locked_.wait(true, std::memory_order_relaxed);
  }
}

void Bitmap::UnlockCanvas() {
  MORVEL_CHECK(locked_.load(std::memory_order_relaxed));
  locked_.store(false, std::memory_order_release);
  locked_.notify_one();
}

}  // namespace morvel
