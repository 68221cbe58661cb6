// GIF decoding through giflib: only the records up to the first image are read,
// so a long animation costs no more than its first frame.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <unistd.h>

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

}  // namespace

DecodedImage DecodeGif(const std::string& path, int64_t maxPixels) {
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

    DecodedImage out;
    out.pixels = Bitmap(static_cast<int32_t>(sw), static_cast<int32_t>(sh));
    out.alpha.assign(static_cast<size_t>(sw * sh), 0);

    std::vector<GifPixelType> line(static_cast<size_t>(iw));
    // Interlaced images arrive in four passes over every 8th, 8th, 4th and 2nd row.
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int64_t start = desc.Interlace ? kStart[pass] : 0;
      const int64_t step = desc.Interlace ? kStep[pass] : 1;
      for (int64_t row = start; row < ih; row += step) {
        if (DGifGetLine(gif.get(), line.data(), static_cast<int>(iw)) == GIF_ERROR) Fail("image data", gif->Error, path);
        const int64_t y = top + row;
        if (y < 0 || y >= sh) continue;
        uint8_t* dst = out.pixels.ScanLine(static_cast<int32_t>(y));
        uint8_t* a = out.alpha.data() + y * sw;
        for (int64_t i = 0; i < iw; ++i) {
          const int64_t x = left + i;
          if (x >= sw) break;
          const int index = line[static_cast<size_t>(i)];
          if (index == transparent) continue;
          if (index < map->ColorCount) {
            const GifColorType& c = map->Colors[index];
            dst[3 * x] = c.Blue;
            dst[3 * x + 1] = c.Green;
            dst[3 * x + 2] = c.Red;
          }
          a[x] = 255;
        }
      }
    }
    bool opaque = true;
    for (uint8_t v : out.alpha)
      if (v != 255) {
        opaque = false;
        break;
      }
    if (opaque) out.alpha.clear();
    return out;
  }
}

}  // namespace morvel
