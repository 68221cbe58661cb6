// Preparing a loaded picture for the screen: fitting, background and placement,
// caption, and growing over the previous picture. Runs once per picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Types.h"

namespace morvel {

// The component's fields that preparation reads.
struct PrepareInput {
  int32_t clientWidth = 0;   // W
  int32_t clientHeight = 0;  // H
  Color color = clBlack;
  uint8_t fitMode = 0;
  uint8_t backgroundKind = 0;             // 0 colour, 1 tiled, 2 stretched
  const Bitmap* backgroundPicture = nullptr;
  bool randomPosition = false;
  std::string captionText;
  FontSpec captionFont;
  uint8_t captionPosition = 0;
  int32_t captionX = 10;
  int32_t captionY = 10;
  bool growToClient = false;
  // The picture's full size when it was decoded at a reduced scale (see
  // FitDecodeSize); fitting computes its result from this size. Empty: the
  // picture's own size.
  Size sourceSize{};
};

// The component's fields that preparation changes.
struct PreparedPicture {
  Bitmap picture;    // Picture
  Rect contentRect;  // ContentRect
  // The size of PreviousPicture, the previously prepared picture as it was
  // before growing (none before the first picture). Growing compares with its
  // rectangle and nothing else, so its pixels are not kept.
  std::optional<Size> previousSize;
  // The picture as it came, when fitting left nothing of it (a picture far
  // wider or taller than the control has a side rounded to nothing); the caller
  // keeps it if nothing else came of the preparation. Preparation replaces the
  // picture and never changes it in place, so a caller may hand its own picture
  // over instead of a copy.
  Bitmap vanished;
};

// The smallest size a picture of the given full size must be decoded at so that
// fitting loses nothing: the fitted size when fitting will shrink the picture,
// else the full size itself.
Size FitDecodeSize(const PrepareInput& in, Size full);

// Runs FitPicture, ComposeBackground, DrawCaption and GrowOverPrevious on
// state.picture. Raises on failure; the caller drops it.
void PreparePicture(const PrepareInput& in, PreparedPicture& state);

}  // namespace morvel
