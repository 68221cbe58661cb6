// Picture decoders. Each reads one file into a 24-bit bitmap; the general one
// also returns the alpha channel so that the caller can lay the picture over a
// colour. Every decoder refuses a picture whose header claims more pixels than
// the limit before it allocates anything, and raises ImageError with a clear
// message for a missing, truncated, damaged or unrecognised file.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel {

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Largest number of pixels a decoder accepts (width * height as the file's
// header declares it). A 24-bit bitmap of this size takes 360 MB.
constexpr int64_t kMaxPicturePixels = 120'000'000;

// A decoded picture with its alpha channel: one byte per pixel, row-major and
// unpadded, 255 opaque. alpha is empty when the picture is opaque throughout.
struct DecodedImage {
  Bitmap pixels;
  std::vector<uint8_t> alpha;
};

struct JpegOptions {
  // When set, it is given the picture's full size and returns the smallest size
  // the caller needs; the decoder then uses the library's own scaling (1/8 to
  // 8/8) to decode at the smallest scale whose result is at least that large.
  std::function<Size(Size)> minimumSize;
  int64_t maxPixels = kMaxPicturePixels;
  // With minimumSize: deliver exactly the size it returns, smoothly resampled
  // from the reduced scale as the rows are decoded, so that no bitmap of the
  // reduced scale is made.
  bool resample = false;
};

struct JpegResult {
  Bitmap pixels;
  Size fullSize;  // the size the file declares, before any scaling
};

// JPEG through libjpeg-turbo, at full size unless options.minimumSize allows less.
// fullSize is the size the file declares.
JpegResult DecodeJpeg(const std::string& path, const JpegOptions& options = {});

// The first image of a GIF file as one still picture of the file's screen size;
// transparent pixels, and the screen area the image does not cover, alpha 0.
DecodedImage DecodeGif(const std::string& path, int64_t maxPixels = kMaxPicturePixels);

// A picture delivered at the size the caller asked for, and the size its file
// declares.
struct FittedImage {
  Bitmap pixels;
  Size fullSize;
};

// The first image of a GIF file laid over background and delivered at
// size(full size), smoothly resampled as its rows are read, so that no bitmap of
// the declared size is made when the picture is shown smaller. An unset size, or
// one that returns an empty size, keeps the full size.
FittedImage DecodeGifFitted(const std::string& path, Color background, const std::function<Size(Size)>& size,
                            int64_t maxPixels = kMaxPicturePixels);

// PNG through libpng, with its alpha channel.
DecodedImage DecodePng(const std::string& path, int64_t maxPixels = kMaxPicturePixels);

// The general loader: the extension chooses the decoder (.bmp and .dib, .png,
// .webp, .tif and .tiff, .tga through the general image library, .png through
// DecodePng; .jpe, .jfif
// and .jif through the JPEG decoder, .gif through the GIF decoder), and the
// content must be of that kind. Any other extension is refused.
DecodedImage DecodeGeneral(const std::string& path, int64_t maxPixels = kMaxPicturePixels);

// The extension of a file name (ExtractFileExt) in ASCII upper case.
std::string UpperExtension(const std::string& fileName);

// The picture laid over a background colour: alpha blended, rounded to nearest.
Bitmap ComposeOver(const DecodedImage& image, Color background);

// Frees what the decoders keep for the calling thread (the general loader's
// error text). A thread of the program's own that decoded calls it before it
// ends; the main thread need not.
void ReleaseDecoderThreadState();

}  // namespace morvel
