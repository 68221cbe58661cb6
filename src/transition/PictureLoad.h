// Loading a picture file into a bitmap, the decoder chosen by the file name's
// extension: JPEG and GIF by their own decoders, every other kind by the general
// picture loader and then redrawn onto the component's colour.
#pragma once

#include <functional>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel {

// Allows a picture far larger than it will be shown to be loaded smaller.
// minimumSize gets the full size and returns the smallest size needed
// (FitDecodeSize): a JPEG is decoded at the library's smallest reduced scale
// that covers it, a GIF is delivered at exactly that size, laid over the colour
// and resampled as it is read. Unset, every picture is loaded at full size.
struct ReducedDecode {
  std::function<Size(Size)> minimumSize;
  // A JPEG too is delivered at exactly minimumSize's size, resampled from the
  // reduced scale as it is decoded (FitDecodeSize's size is the fitted one).
  bool exactSize = false;
};

// Loads fileName into target and returns the picture's full size as the file
// declares it (larger than target's size when a JPEG was decoded reduced; pass it
// on as PrepareInput::sourceSize). Raises (std::runtime_error) when the file
// cannot be read or decoded, except for a missing JPEG file, which changes
// nothing and returns target's present size. Pictures of kinds other than JPEG,
// GIF and BMP are redrawn onto color, so their transparent parts show it.
Size LoadPictureByKind(Bitmap& target, const std::string& fileName, Color color, const ReducedDecode& reduce = {});

// Whether JPEG pictures are turned the right way up by their EXIF orientation
// (on unless the saver's settings turn it off). Read at every load.
void SetFollowExifOrientation(bool on);
bool FollowExifOrientation();

// The two decoder calls: each fills bitmap from the file. LoadJpegFile does
// nothing when the file does not exist; LoadGifFile lays the first image over
// color.
Size LoadJpegFile(Bitmap& bitmap, const std::string& fileName, const ReducedDecode& reduce = {});
void LoadGifFile(Bitmap& bitmap, const std::string& fileName, Color color);

}  // namespace morvel
