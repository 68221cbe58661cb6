// The orientation a camera records in a picture's EXIF data, and turning a
// decoded picture the right way up by it.
#pragma once

#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel {

// The EXIF orientation of the file (1 to 8, as the tag defines them: 1 upright,
// 3 upside down, 6 to be turned 90 degrees clockwise, 8 anticlockwise, 2, 4, 5
// and 7 mirrored); 1 when the file has no EXIF data or no valid tag.
int ReadExifOrientation(const std::string& path);

// True for the orientations whose upright picture has width and height swapped.
constexpr bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored picture turned the right way up for the orientation; any value
// outside 2 to 8 returns a copy.
Bitmap ApplyOrientation(const Bitmap& stored, int orientation);

}  // namespace morvel
