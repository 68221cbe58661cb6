// SDL2_image, opened on first use. Only BMP, TGA, TIFF and WebP pictures and
// the tools' PNG writer need it, and linking it would load it and its dozens of
// libraries at every start of the program, before anything is shown.
#pragma once

#include <SDL_image.h>

namespace morvel {

struct SdlImageLib {
  decltype(&::IMG_LoadBMP_RW) LoadBMP_RW = nullptr;
  decltype(&::IMG_LoadTGA_RW) LoadTGA_RW = nullptr;
  decltype(&::IMG_LoadTIF_RW) LoadTIF_RW = nullptr;
  decltype(&::IMG_LoadWEBP_RW) LoadWEBP_RW = nullptr;
  decltype(&::IMG_SavePNG) SavePNG = nullptr;
};

// The library's file name, for messages.
inline constexpr const char* kSdlImageFile = "libSDL2_image-2.0.so.0";

// The library, or null when it cannot be opened. Any thread.
const SdlImageLib* SdlImage();

}  // namespace morvel
