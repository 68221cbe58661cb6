// Picture encoders for the packer, the tests and the benchmarks, which write
// their picture files themselves instead of carrying binary fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"
#include "platform/image/Decode.h"

namespace morvel {

// Baseline JPEG, 4:2:0, at the given quality (1..100). Raises ImageError.
void EncodeJpeg(const Bitmap& bitmap, const std::string& path, int quality = 90);

// PNG with an alpha channel when image.alpha is set. Raises ImageError.
void EncodePng(const DecodedImage& image, const std::string& path);

// 24-bit BMP. Raises ImageError.
void EncodeBmp(const Bitmap& bitmap, const std::string& path);
// 24-bit BMP, or 32-bit with its alpha channel when image.alpha is set.
// Raises ImageError.
void EncodeBmp(const DecodedImage& image, const std::string& path);

// A GIF of one image of width x height palette indices, placed at (left, top) of
// a screen of screenWidth x screenHeight, with an optional transparent index
// (-1: none). The palette is padded to a power of two. Raises ImageError.
struct GifPicture {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<Color> palette;
  int transparentIndex = -1;
  bool interlaced = false;
};
void EncodeGif(const GifPicture& gif, const std::string& path);

}  // namespace morvel
