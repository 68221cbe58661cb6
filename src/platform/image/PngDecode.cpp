// PNG decoding through libpng. The size checked against the pixel limit is the
// one libpng itself reads from the header. Every read goes through a function
// of ours that ends the decode when the file ends early: a damaged chunk that
// claims more bytes than the file holds can then not keep the library reading
// stale data without end. libpng's warnings (a bad checksum of an ancillary
// chunk, say) are counted, never printed, and a file that piles up more of them
// than any real picture has is refused.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "platform/image/Decode.h"
#include "platform/image/FileCheck.h"

namespace morvel {
namespace {

constexpr int kMaxWarnings = 64;
// Largest chunk libpng may allocate (text, ICC profiles and the like).
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;
// Largest number of ancillary chunks libpng keeps.
constexpr png_uint_32 kMaxCachedChunks = 1000;

struct ReadState {
  FILE* file = nullptr;
  std::string error;
  int warnings = 0;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* s = static_cast<ReadState*>(png_get_error_ptr(png));
  if (s->error.empty()) s->error = message != nullptr ? message : "error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp) {
  auto* s = static_cast<ReadState*>(png_get_error_ptr(png));
  if (++s->warnings > kMaxWarnings) png_error(png, "too many damaged chunks");
}

void OnRead(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, s->file) != length) png_error(png, "file ends early");
}

struct Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Decoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Runs libpng between its setjmp and the end; false when libpng reported an
// error (its message is in s.error). Nothing here may throw, and nothing here
// may own memory: a C++ exception must not cross libpng's frames, and its
// longjmp skips destructors. So the buffers are the caller's, and a refusal is
// reported through `refusal`.
bool Run(Decoder& d, ReadState& s, int64_t maxPixels, DecodedImage& out, std::vector<uint8_t>& rows,
         std::vector<png_bytep>& pointers, std::string& refusal) {
  png_structp png = d.png;
  png_infop info = d.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &s, OnRead);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || static_cast<int64_t>(width) > maxPixels / static_cast<int64_t>(height)) {
    refusal = "picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return true;
  }

  // Every kind of PNG becomes eight-bit blue, green, red, alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");

  rows.resize(rowBytes * height);
  pointers.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) pointers[y] = rows.data() + rowBytes * y;
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);

  out.pixels = Bitmap(static_cast<int32_t>(width), static_cast<int32_t>(height));
  out.alpha.resize(static_cast<size_t>(width) * height);
  bool opaque = true;
  for (png_uint_32 y = 0; y < height; ++y) {
    const uint8_t* src = pointers[y];
    uint8_t* dst = out.pixels.ScanLine(static_cast<int32_t>(y));
    uint8_t* a = out.alpha.data() + static_cast<size_t>(y) * width;
    for (png_uint_32 x = 0; x < width; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
      a[x] = src[4 * x + 3];
      opaque = opaque && a[x] == 255;
    }
  }
  if (opaque) out.alpha.clear();
  return true;
}

}  // namespace

DecodedImage DecodePng(const std::string& path, int64_t maxPixels) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(OpenPictureFile(path), &std::fclose);
  ReadState s;
  s.file = file.get();
  Decoder d;
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  if (d.png == nullptr) throw ImageError("cannot decode PNG: out of memory (" + path + ")");
  d.info = png_create_info_struct(d.png);
  if (d.info == nullptr) throw ImageError("cannot decode PNG: out of memory (" + path + ")");
  DecodedImage out;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> pointers;
  std::string refusal;
  if (!Run(d, s, maxPixels, out, rows, pointers, refusal)) throw ImageError("cannot decode PNG: " + s.error + " (" + path + ")");
  if (!refusal.empty()) throw ImageError(refusal + " (" + path + ")");
  return out;
}

}  // namespace morvel
