// The general picture loader. The file's first bytes decide its kind; the
// declared size is read from the header and checked against the pixel limit
// before the image library allocates anything, because the library would
// otherwise allocate and clear whatever size a hostile header claims. Kinds
// whose size cannot be read this way are refused.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/image/Decode.h"
#include "platform/image/FileCheck.h"
#include "platform/image/SdlImageLib.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Text.h"

namespace morvel {
namespace {

enum class Kind { Unknown, Bmp, Png, Jpeg, Gif, WebP, Tiff, Tga };

struct Header {
  Kind kind = Kind::Unknown;
  int64_t width = -1;
  int64_t height = -1;
  bool ambiguous = false;
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le24(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

// The decoder registered for an extension; the file's content must then be of
// that kind.
Kind KindOfExtension(const std::string& ext) {
  if (ext == ".BMP" || ext == ".DIB") return Kind::Bmp;
  if (ext == ".PNG") return Kind::Png;
  if (ext == ".JPE" || ext == ".JFIF" || ext == ".JIF") return Kind::Jpeg;
  if (ext == ".GIF") return Kind::Gif;
  if (ext == ".WEBP") return Kind::WebP;
  if (ext == ".TIF" || ext == ".TIFF") return Kind::Tiff;
  if (ext == ".TGA") return Kind::Tga;
  return Kind::Unknown;
}

const char* KindName(Kind k) {
  static constexpr const char* kNames[] = {"", "BMP", "PNG", "JPEG", "GIF", "WebP", "TIFF", "TGA"};
  return kNames[static_cast<int>(k)];
}

// The size of a TIFF from the first image directory: tags 256 (width) and 257
// (length), stored as 16- or 32-bit values.
void ReadTiffSize(FILE* f, bool little, Header& h) {
  auto u16 = [little](const uint8_t* p) { return little ? Le16(p) : Be16(p); };
  auto u32 = [little](const uint8_t* p) { return little ? Le32(p) : Be32(p); };
  uint8_t b[12];
  if (std::fseek(f, 4, SEEK_SET) != 0 || std::fread(b, 1, 4, f) != 4) return;
  const uint32_t ifd = u32(b);
  if (std::fseek(f, static_cast<long>(ifd), SEEK_SET) != 0 || std::fread(b, 1, 2, f) != 2) return;
  const uint32_t count = u16(b);
  for (uint32_t i = 0; i < count && i < 1000; ++i) {
    if (std::fread(b, 1, 12, f) != 12) return;
    const uint32_t tag = u16(b), type = u16(b + 2);
    if (tag != 256 && tag != 257) continue;
    // A size given twice, or as more than one value, is ambiguous: this read
    // and the TIFF library's could take different ones, and the library would
    // allocate for a size that was never checked. Such a file is refused.
    int64_t& size = tag == 256 ? h.width : h.height;
    const int64_t value = type == 3 ? u16(b + 8) : type == 4 ? u32(b + 8) : -1;
    if (size != -1 || u32(b + 4) != 1 || value < 0) {
      h.ambiguous = true;
      return;
    }
    size = value;
  }
}

Header ReadHeader(FILE* f, const std::string& path) {
  uint8_t b[32] = {};
  const size_t n = std::fread(b, 1, sizeof b, f);
  Header h;
  if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
    h = {Kind::Png, Be32(b + 16), Be32(b + 20)};
  } else if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    const uint32_t info = Le32(b + 14);
    if (info == 12) {
      h = {Kind::Bmp, Le16(b + 18), Le16(b + 20)};
    } else {
      const int64_t w = static_cast<int32_t>(Le32(b + 18)), hh = static_cast<int32_t>(Le32(b + 22));
      h = {Kind::Bmp, w, hh < 0 ? -hh : hh};
    }
  } else if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
    h.kind = Kind::Jpeg;  // its own decoder checks the size
  } else if (n >= 6 && std::memcmp(b, "GIF8", 4) == 0) {
    h.kind = Kind::Gif;
  } else if (n >= 30 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) {
    if (std::memcmp(b + 12, "VP8X", 4) == 0) {
      h = {Kind::WebP, Le24(b + 24) + 1, Le24(b + 27) + 1};
    } else if (std::memcmp(b + 12, "VP8L", 4) == 0 && b[20] == 0x2F) {
      const uint32_t bits = Le32(b + 21);
      h = {Kind::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    } else if (std::memcmp(b + 12, "VP8 ", 4) == 0 && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A) {
      h = {Kind::WebP, Le16(b + 26) & 0x3FFF, Le16(b + 28) & 0x3FFF};
    }
  } else if (n >= 8 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0)) {
    h.kind = Kind::Tiff;
    ReadTiffSize(f, b[0] == 'I', h);
  } else if (n >= 18 && UpperExtension(path) == ".TGA") {
    // A TGA has no signature; the image library recognises it by the extension.
    const uint8_t type = b[2];
    if (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)
      h = {Kind::Tga, Le16(b + 12), Le16(b + 14)};
  }
  return h;
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

DecodedImage FromSurface(SDL_Surface* loaded, const std::string& path) {
  std::unique_ptr<SDL_Surface, SurfaceFree> s(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGRA32, 0));
  if (!s) throw ImageError(std::string("cannot convert picture: ") + SDL_GetError() + " (" + path + ")");
  DecodedImage out;
  out.pixels = Bitmap(s->w, s->h);
  out.alpha.resize(static_cast<size_t>(s->w) * s->h);
  bool opaque = true;
  if (SDL_MUSTLOCK(s.get())) SDL_LockSurface(s.get());
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    uint8_t* dst = out.pixels.ScanLine(y);
    uint8_t* a = out.alpha.data() + static_cast<size_t>(y) * s->w;
    for (int x = 0; x < s->w; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
      a[x] = src[4 * x + 3];
      opaque = opaque && a[x] == 255;
    }
  }
  if (SDL_MUSTLOCK(s.get())) SDL_UnlockSurface(s.get());
  if (opaque) out.alpha.clear();
  return out;
}

}  // namespace

std::string UpperExtension(const std::string& path) { return AsciiUpper(ExtractFileExt(path)); }

DecodedImage DecodeGeneral(const std::string& path, int64_t maxPixels) {
  const std::string ext = UpperExtension(path);
  const Kind expected = KindOfExtension(ext);
  if (expected == Kind::Unknown)
    throw ImageError("no picture decoder for the extension \"" + ext + "\" (" + path + ")");
  Header h;
  {
    std::unique_ptr<FILE, FileCloser> f(OpenPictureFile(path));
    h = ReadHeader(f.get(), path);
  }
  if (h.kind != expected)
    throw ImageError(std::string("not a ") + KindName(expected) + " picture (" + path + ")");
  switch (h.kind) {
    case Kind::Unknown:
      throw ImageError("unrecognised picture format (" + path + ")");
    case Kind::Jpeg: {
      JpegOptions options;
      options.maxPixels = maxPixels;
      return DecodedImage{DecodeJpeg(path, options).pixels, {}};
    }
    case Kind::Gif:
      return DecodeGif(path, maxPixels);
    case Kind::Png:
      return DecodePng(path, maxPixels);
    default:
      break;
  }
  if (h.ambiguous) throw ImageError("picture header gives its size more than once (" + path + ")");
  if (h.width <= 0 || h.height <= 0) throw ImageError("picture header declares no size (" + path + ")");
  // Divided rather than multiplied: two 32-bit sizes overflow a signed product.
  if (h.width > maxPixels / h.height)
    throw ImageError("picture too large: " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                     " pixels (" + path + ")");

  const SdlImageLib* img = SdlImage();
  if (img == nullptr) throw ImageError(std::string("cannot decode picture: cannot load ") + kSdlImageFile + " (" + path + ")");
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) throw ImageError(std::string("cannot open picture file: ") + SDL_GetError());
  // The loader of the kind whose header was read, and no other: the library's
  // own detection could pick a different decoder for a crafted file.
  SDL_Surface* (*load)(SDL_RWops*) = nullptr;
  switch (h.kind) {
    case Kind::Bmp: load = img->LoadBMP_RW; break;
    case Kind::WebP: load = img->LoadWEBP_RW; break;
    case Kind::Tiff: load = img->LoadTIF_RW; break;
    default: load = img->LoadTGA_RW; break;
  }
  std::unique_ptr<SDL_Surface, SurfaceFree> loaded(load(rw));
  SDL_RWclose(rw);
  if (!loaded) throw ImageError(std::string("cannot decode picture: ") + SDL_GetError() + " (" + path + ")");
  if (loaded->w != h.width || loaded->h != h.height)
    throw ImageError("decoded size differs from the header (" + path + ")");
  return FromSurface(loaded.get(), path);
}

Bitmap ComposeOver(const DecodedImage& image, Color background) {
  Bitmap out = image.pixels.Clone();
  if (image.alpha.empty()) return out;
  const int bb = ColorB(background), bg = ColorG(background), br = ColorR(background);
  const int32_t w = out.Width();
  for (int32_t y = 0; y < out.Height(); ++y) {
    uint8_t* p = out.ScanLine(y);
    const uint8_t* a = image.alpha.data() + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const int k = a[x];
      if (k == 255) continue;
      p[3 * x] = static_cast<uint8_t>((p[3 * x] * k + bb * (255 - k) + 127) / 255);
      p[3 * x + 1] = static_cast<uint8_t>((p[3 * x + 1] * k + bg * (255 - k) + 127) / 255);
      p[3 * x + 2] = static_cast<uint8_t>((p[3 * x + 2] * k + br * (255 - k) + 127) / 255);
    }
  }
  return out;
}

void ReleaseDecoderThreadState() { SDL_TLSCleanup(); }

}  // namespace morvel
