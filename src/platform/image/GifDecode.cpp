// GIF decoding through giflib: only the records up to the first image are read,
// so a long animation costs no more than its first frame. The screen is made row
// by row, so that a picture shown smaller than the size its file declares never
// needs a bitmap of that size.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <unistd.h>

#include "platform/gfx/Resample.h"
#include "platform/image/Decode.h"
#include "platform/image/FileCheck.h"

namespace morvel {
namespace {

struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

[[noreturn]] void Fail(const std::string& what, int code, const std::string& path) {
  const char* text = GifErrorString(code);
  throw ImageError("cannot decode GIF: " + what + (text ? std::string(": ") + text : std::string()) + " (" +
                   path + ")");
}

// Receives the screen rows of the first image in order, top to bottom, each
// row once: blue-green-red values and one alpha byte per pixel (0 or 255).
class GifRows {
 public:
  virtual ~GifRows() = default;
  virtual void Begin(int32_t width, int32_t height) = 0;
  virtual void Row(const uint8_t* bgr, const uint8_t* alpha) = 0;
};

// Reads the file up to its first image and hands its screen to `rows`. Rows
// arrive in order whether the image is interlaced or not: an interlaced image
// is first gathered as palette indices, one byte per pixel of the image (not
// of the screen), and the screen rows are then made from them.
void ReadFirstImage(const std::string& path, int64_t maxPixels, GifRows& rows) {
  FILE* f = OpenPictureFile(path);
  const int fd = ::dup(fileno(f));
  std::fclose(f);
  if (fd < 0) throw ImageError("cannot open picture file: " + path);

  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileHandle(fd, &err));  // owns fd from here
  if (!gif) Fail("not a GIF file", err, path);

  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) Fail("record", gif->Error, path);
    if (type == TERMINATE_RECORD_TYPE) throw ImageError("GIF file holds no image (" + path + ")");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) Fail("extension", gif->Error, path);
      // The graphic control block before the image names its transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparent = (block[1] & 0x01) ? block[4] : -1;
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) Fail("extension", gif->Error, path);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail("image descriptor", gif->Error, path);
    const GifImageDesc& desc = gif->Image;
    const int64_t left = desc.Left, top = desc.Top, iw = desc.Width, ih = desc.Height;
    if (iw <= 0 || ih <= 0) throw ImageError("GIF image has no pixels (" + path + ")");
    int64_t sw = gif->SWidth, sh = gif->SHeight;
    if (sw <= 0 || sh <= 0) {
      sw = left + iw;
      sh = top + ih;
    }
    if (sw * sh > maxPixels || iw * ih > maxPixels)
      throw ImageError("GIF too large: " + std::to_string(sw) + " x " + std::to_string(sh) + " pixels (" + path +
                       ")");
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) throw ImageError("GIF image has no colour table (" + path + ")");

    rows.Begin(static_cast<int32_t>(sw), static_cast<int32_t>(sh));
    std::vector<uint8_t> bgr(static_cast<size_t>(sw) * 3, 0), alpha(static_cast<size_t>(sw), 0);
    const std::vector<uint8_t> blankBgr(bgr), blankAlpha(alpha);
    // One screen row from one line of palette indices.
    auto emitImageRow = [&](const GifPixelType* line) {
      bgr = blankBgr;
      alpha = blankAlpha;
      for (int64_t i = 0; i < iw; ++i) {
        const int64_t x = left + i;
        if (x >= sw) break;
        const int index = line[i];
        if (index == transparent) continue;
        if (index < map->ColorCount) {
          const GifColorType& c = map->Colors[index];
          bgr[3 * x] = c.Blue;
          bgr[3 * x + 1] = c.Green;
          bgr[3 * x + 2] = c.Red;
        }
        alpha[x] = 255;
      }
      rows.Row(bgr.data(), alpha.data());
    };
    auto emitBlank = [&] { rows.Row(blankBgr.data(), blankAlpha.data()); };

    std::vector<GifPixelType> lines;
    if (desc.Interlace) {
      // The four passes cover every 8th, 8th, 4th and 2nd row.
      static constexpr int kStart[4] = {0, 4, 2, 1};
      static constexpr int kStep[4] = {8, 8, 4, 2};
      lines.resize(static_cast<size_t>(iw * ih));
      for (int pass = 0; pass < 4; ++pass)
        for (int64_t row = kStart[pass]; row < ih; row += kStep[pass])
          if (DGifGetLine(gif.get(), lines.data() + row * iw, static_cast<int>(iw)) == GIF_ERROR)
            Fail("image data", gif->Error, path);
    } else {
      lines.resize(static_cast<size_t>(iw));
    }
    for (int64_t y = 0; y < sh; ++y) {
      const int64_t row = y - top;
      if (row < 0 || row >= ih) {
        emitBlank();
        continue;
      }
      if (desc.Interlace) {
        emitImageRow(lines.data() + row * iw);
      } else {
        if (DGifGetLine(gif.get(), lines.data(), static_cast<int>(iw)) == GIF_ERROR) Fail("image data", gif->Error, path);
        emitImageRow(lines.data());
      }
    }
    // Lines of the image below the screen are read all the same, so that a
    // damaged file is refused whatever its screen size.
    if (!desc.Interlace)
      for (int64_t row = std::max<int64_t>(sh - top, 0); row < ih; ++row)
        if (DGifGetLine(gif.get(), lines.data(), static_cast<int>(iw)) == GIF_ERROR) Fail("image data", gif->Error, path);
    return;
  }
}

// The screen at its own size with its alpha channel.
class FullRows : public GifRows {
 public:
  void Begin(int32_t width, int32_t height) override {
    out.pixels = Bitmap(width, height);
    out.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  }
  void Row(const uint8_t* bgr, const uint8_t* alpha) override {
    const int32_t w = out.pixels.Width();
    std::memcpy(out.pixels.ScanLine(y_), bgr, static_cast<size_t>(w) * 3);
    std::memcpy(out.alpha.data() + static_cast<size_t>(y_) * w, alpha, static_cast<size_t>(w));
    ++y_;
  }
  DecodedImage out;

 private:
  int32_t y_ = 0;
};

// The screen laid over a colour and resampled into the caller's size as the
// rows arrive; only the resample's few pending rows are held besides the result.
class FittedRows : public GifRows {
 public:
  FittedRows(Color background, const std::function<Size(Size)>& size) : background_(background), size_(size) {}
  void Begin(int32_t width, int32_t height) override {
    full_ = {width, height};
    Size target = size_ ? size_(full_) : full_;
    if (target.width <= 0 || target.height <= 0) target = full_;
    if (target != full_) resampler_ = std::make_unique<RowResampler>(full_, target);
    else direct_ = Bitmap(width, height);
    row_.resize(static_cast<size_t>(width) * 3);
  }
  void Row(const uint8_t* bgr, const uint8_t* alpha) override {
    uint8_t* d = resampler_ ? row_.data() : direct_.ScanLine(y_++);
    for (int32_t x = 0; x < full_.width; ++x) {
      const bool shown = alpha[x] != 0;
      d[3 * x] = shown ? bgr[3 * x] : static_cast<uint8_t>(ColorB(background_));
      d[3 * x + 1] = shown ? bgr[3 * x + 1] : static_cast<uint8_t>(ColorG(background_));
      d[3 * x + 2] = shown ? bgr[3 * x + 2] : static_cast<uint8_t>(ColorR(background_));
    }
    if (resampler_) resampler_->Push(row_.data());
  }
  FittedImage Take() { return {resampler_ ? resampler_->Take() : std::move(direct_), full_}; }

 private:
  Color background_;
  const std::function<Size(Size)>& size_;
  Size full_{};
  std::unique_ptr<RowResampler> resampler_;
  Bitmap direct_;
  std::vector<uint8_t> row_;
  int32_t y_ = 0;
};

}  // namespace

DecodedImage DecodeGif(const std::string& path, int64_t maxPixels) {
  FullRows rows;
  ReadFirstImage(path, maxPixels, rows);
  DecodedImage& out = rows.out;
  bool opaque = true;
  for (uint8_t v : out.alpha)
    if (v != 255) {
      opaque = false;
      break;
    }
  if (opaque) out.alpha.clear();
  return std::move(out);
}

FittedImage DecodeGifFitted(const std::string& path, Color background, const std::function<Size(Size)>& size,
                            int64_t maxPixels) {
  FittedRows rows(background, size);
  ReadFirstImage(path, maxPixels, rows);
  return rows.Take();
}

}  // namespace morvel
