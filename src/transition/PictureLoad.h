// Loading a picture file into a bitmap, the decoder chosen by the file name's
// extension: JPEG and GIF by their own decoders, every other kind by the general
// picture loader and then redrawn onto the component's colour.
#pragma once

#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel {

// Loads fileName into target. Raises (std::runtime_error) when the file cannot be
// read or decoded, except for a missing JPEG file, which changes nothing.
// Pictures of kinds other than JPEG, GIF and BMP are redrawn onto color, so
// their transparent parts show it.
void LoadPictureByKind(Bitmap& target, const std::string& fileName, Color color);

}  // namespace morvel
