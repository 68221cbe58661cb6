// A 24-bit device-independent bitmap: rows of pixels in the byte order blue,
// green, red, top row first. Each row starts at a 4-byte boundary, as the
// platform's bitmaps do, so Stride() may exceed 3 * Width().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/Types.h"

namespace morvel {

class Bitmap {
 public:
  // An empty bitmap (0 x 0); holds no heap memory.
  Bitmap() = default;
  // A bitmap of the given size, every pixel black. A size of 0 in either
  // dimension gives an empty bitmap. Negative sizes are refused (std::invalid_argument).
  Bitmap(int32_t width, int32_t height);

  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  // Bytes kept after the last row, so that copies may read a pixel as a
  // four-byte word, or four pixels as one 16-byte load, even at the very end:
  // a read may run this far past the end of any row's pixels.
  static constexpr size_t kReadSlack = 16;

  // Copies are explicit (Clone) so that a frame never copies a bitmap by accident.
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap();

  Bitmap Clone() const;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  Size GetSize() const { return {width_, height_}; }
  Rect Bounds() const { return {0, 0, width_, height_}; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  size_t Stride() const { return stride_; }

  // Resizes to width x height; the content afterwards is black.
  void SetSize(int32_t width, int32_t height);

  uint8_t* ScanLine(int32_t y) { return data_.get() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int32_t y) const { return data_.get() + static_cast<size_t>(y) * stride_; }

  // Debug builds check the layout invariants (row stride, pixels held exactly
  // when not empty) on entry to every drawing operation.
  bool Valid() const;

  Color Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, Color c);

  // The canvas lock: exclusive, per bitmap, never waits when tried.
  bool TryLockCanvas();
  void LockCanvas();
  void UnlockCanvas();
  bool CanvasLocked() const { return locked_.load(std::memory_order_acquire); }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t stride_ = 0;
  // Pixel memory comes from the C allocator (see Allocate).
  struct Release {
    void operator()(uint8_t* p) const noexcept;
  };
  static std::unique_ptr<uint8_t[], Release> Allocate(size_t bytes);
  std::unique_ptr<uint8_t[], Release> data_;
  std::atomic<bool> locked_{false};
};

// Scoped canvas lock.
class CanvasLock {
 public:
  explicit CanvasLock(Bitmap& b) : bitmap_(b) { bitmap_.LockCanvas(); }
  ~CanvasLock() { bitmap_.UnlockCanvas(); }
  CanvasLock(const CanvasLock&) = delete;
  CanvasLock& operator=(const CanvasLock&) = delete;

 private:
  Bitmap& bitmap_;
};

}  // namespace morvel
