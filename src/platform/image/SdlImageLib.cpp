// Opens SDL2_image once and keeps it for the rest of the run.
#include "platform/image/SdlImageLib.h"

#include <optional>

#include "platform/sys/DynLib.h"

namespace morvel {

namespace {

std::optional<SdlImageLib> Open() {
  // Never unloaded: a picture may be decoding on another thread at exit.
  static const DynLib* const lib = DynLib::LoadForGood(kSdlImageFile);
  SdlImageLib f;
  const bool ok = lib != nullptr && lib->Find(f.LoadBMP_RW, "IMG_LoadBMP_RW") &&
                  lib->Find(f.LoadTGA_RW, "IMG_LoadTGA_RW") && lib->Find(f.LoadTIF_RW, "IMG_LoadTIF_RW") &&
                  lib->Find(f.LoadWEBP_RW, "IMG_LoadWEBP_RW") && lib->Find(f.SavePNG, "IMG_SavePNG");
  if (!ok) return std::nullopt;
  return f;
}

}  // namespace

const SdlImageLib* SdlImage() {
  static const std::optional<SdlImageLib> lib = Open();
  return lib ? &*lib : nullptr;
}

}  // namespace morvel
