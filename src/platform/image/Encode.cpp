// Picture encoders: JPEG through libjpeg-turbo, GIF through giflib, PNG and BMP
// through SDL2_image and SDL2.
#include "platform/image/Encode.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <SDL.h>
#include <gif_lib.h>
#include <jpeglib.h>

#include "platform/image/SdlImageLib.h"

namespace morvel {
namespace {

// Writes pictures as JPEG, PNG, BMP or GIF files, one whole file per call, and reports a failed
// step as ImageError. JPEG goes through RunEncoder, where a library error comes back as a jump
// that EncodeJpeg turns into an exception after cleaning up. PNG and BMP first copy the picture
// into an SDL surface with ToSurface, whose pixel format depends on whether alpha is given. GIF is
// written straight from palette indices, row by row.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// pub must stay the first member: the library hands back a pointer to it, and OnJpegError casts
// that pointer to the whole struct to reach jump.
struct JpegErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Allocated by EncodeJpeg, outside the function that calls setjmp, so created and cinfo keep their
// latest values after a jump.
struct JpegState {
  jpeg_compress_struct cinfo;
  JpegErrors err;
  bool created = false;
};

bool RunEncoder(JpegState& s, const Bitmap& bitmap, FILE* f, int quality) {
  s.cinfo.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = OnJpegError;
  if (setjmp(s.err.jump)) return false;
  jpeg_create_compress(&s.cinfo);
  // Set once the compressor exists, so a jump out of jpeg_create_compress leaves it false and
  // EncodeJpeg skips the destroy call.
  s.created = true;
  jpeg_stdio_dest(&s.cinfo, f);
  s.cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  s.cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  s.cinfo.input_components = 3;
  s.cinfo.in_color_space = JCS_EXT_BGR;
  // Depends on in_color_space, so it must follow that assignment, and it resets the quality
  // tables, so it must precede jpeg_set_quality.
  jpeg_set_defaults(&s.cinfo);
  jpeg_set_quality(&s.cinfo, quality, TRUE);
  jpeg_start_compress(&s.cinfo, TRUE);
  while (s.cinfo.next_scanline < s.cinfo.image_height) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(bitmap.ScanLine(static_cast<int32_t>(s.cinfo.next_scanline)))};
    jpeg_write_scanlines(&s.cinfo, row, 1);
  }
  jpeg_finish_compress(&s.cinfo);
  return true;
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

std::unique_ptr<SDL_Surface, SurfaceFree> ToSurface(const Bitmap& b, const std::vector<uint8_t>* alpha) {
  std::unique_ptr<SDL_Surface, SurfaceFree> s(
      SDL_CreateRGBSurfaceWithFormat(0, b.Width(), b.Height(), 32, alpha ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_BGR24));
  if (!s) throw ImageError(std::string("cannot create surface: ") + SDL_GetError());
  for (int32_t y = 0; y < b.Height(); ++y) {
    // Rows are found by pitch because a surface may pad them; the alpha plane is unpadded and is
    // indexed by width.
    uint8_t* dst = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    const uint8_t* src = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      if (alpha) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = (*alpha)[static_cast<size_t>(y) * b.Width() + x];
      } else {
        dst[3 * x] = src[3 * x];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x + 2];
      }
    }
  }
  return s;
}

}  // namespace

void EncodeJpeg(const Bitmap& bitmap, const std::string& path, int quality) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) throw ImageError("cannot write " + path);
  auto state = std::make_unique<JpegState>();
  const bool ok = RunEncoder(*state, bitmap, f.get(), quality);
  if (state->created) jpeg_destroy_compress(&state->cinfo);
  if (!ok) throw ImageError("cannot encode JPEG " + path);
}

void EncodePng(const DecodedImage& image, const std::string& path) {
  auto s = ToSurface(image.pixels, image.alpha.empty() ? nullptr : &image.alpha);
  const SdlImageLib* img = SdlImage();
  if (img == nullptr) throw ImageError(std::string("cannot write PNG: cannot load ") + kSdlImageFile);
  if (img->SavePNG(s.get(), path.c_str()) != 0) throw ImageError(std::string("cannot write PNG: ") + SDL_GetError());
}

void EncodeBmp(const Bitmap& bitmap, const std::string& path) {
  auto s = ToSurface(bitmap, nullptr);
  if (SDL_SaveBMP(s.get(), path.c_str()) != 0) throw ImageError(std::string("cannot write BMP: ") + SDL_GetError());
}

void EncodeBmp(const DecodedImage& image, const std::string& path) {
  auto s = ToSurface(image.pixels, image.alpha.empty() ? nullptr : &image.alpha);
  if (SDL_SaveBMP(s.get(), path.c_str()) != 0) throw ImageError(std::string("cannot write BMP: ") + SDL_GetError());
}

void EncodeGif(const GifPicture& g, const std::string& path) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) throw ImageError("cannot write " + path);
  // Doubles from 2 until the palette fits: 5 colours give 8 entries, and the loop below fills the
  // last three with black.
  int size = 2;
  while (size < static_cast<int>(g.palette.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (int i = 0; i < size; ++i) {
    const Color c = i < static_cast<int>(g.palette.size()) ? g.palette[i] : clBlack;
    map->Colors[i] = {ColorR(c), ColorG(c), ColorB(c)};
  }
  bool ok = EGifPutScreenDesc(gif, g.screenWidth, g.screenHeight, 8, 0, map) != GIF_ERROR;
  if (ok && g.transparentIndex >= 0) {
    EGifSetGifVersion(gif, true);
    // Flag 1 marks the index in the last byte as transparent. The extension applies to the image
    // that follows, so it goes before the image descriptor.
    GifByteType gce[4] = {0x01, 0, 0, static_cast<GifByteType>(g.transparentIndex)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  ok = ok && EGifPutImageDesc(gif, g.left, g.top, g.width, g.height, g.interlaced, nullptr) != GIF_ERROR;
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  const int passes = g.interlaced ? 4 : 1;
  for (int pass = 0; ok && pass < passes; ++pass) {
    // Interlaced rows go out in four passes: with height 10 these are 0 and 8, then 4, then 2 and
    // 6, then the odd rows. Otherwise a single pass takes the rows in order.
    for (int y = g.interlaced ? kStart[pass] : 0; ok && y < g.height; y += g.interlaced ? kStep[pass] : 1) {
      std::vector<GifPixelType> line(g.indices.begin() + static_cast<size_t>(y) * g.width,
                                     g.indices.begin() + static_cast<size_t>(y + 1) * g.width);
      ok = EGifPutLine(gif, line.data(), g.width) != GIF_ERROR;
    }
  }
  GifFreeMapObject(map);
  // Runs after a failed step too, since it releases gif; its own failure also counts, because
  // closing still writes the end of the file.
  if (EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
  if (!ok) throw ImageError("cannot encode GIF " + path);
}

}  // namespace morvel
