// Opens SDL2_image once and keeps it for the rest of the run.
#include "platform/image/SdlImageLib.h"

#include "platform/sys/DynLib.h"

namespace morvel {

namespace {

const SdlImageLib* Open() {
  // Never unloaded: a picture may be decoding on another thread at exit.
  static DynLib* const lib = new DynLib;
  static SdlImageLib functions;
  if (!lib->LoadFile(kSdlImageFile)) return nullptr;
  const bool ok = lib->Find(functions.LoadBMP_RW, "IMG_LoadBMP_RW") &&
                  lib->Find(functions.LoadTGA_RW, "IMG_LoadTGA_RW") &&
                  lib->Find(functions.LoadTIF_RW, "IMG_LoadTIF_RW") &&
                  lib->Find(functions.LoadWEBP_RW, "IMG_LoadWEBP_RW") && lib->Find(functions.SavePNG, "IMG_SavePNG");
  return ok ? &functions : nullptr;
}

}  // namespace

const SdlImageLib* SdlImage() {
  static const SdlImageLib* const lib = Open();
  return lib;
}

}  // namespace morvel
