// Frames of the transition styles rendered outside a window: the component runs
// on the headless backend in manual mode and every frame goes through its real
// frame pipeline. Used by morvel-render and its tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel::render {

// The two pictures of a transition: files to load and prepare as the saver
// does, or bitmaps given as they are.
struct PicturePair {
  std::string oldFile, newFile;  // used when not empty
  const Bitmap* oldBitmap = nullptr;
  const Bitmap* newBitmap = nullptr;
};

struct FrameRequest {
  int style = 1;
  int step = 4;
  std::vector<int> progress;     // the frames wanted, in order
  std::optional<Size> size;      // the control's size; default: the old picture's
  std::optional<uint32_t> seed;  // seeds the program-wide generator first
};

// Renders the frames of one transition from the old to the new picture, one
// bitmap per requested progress. Raises std::runtime_error with a clear message
// when a picture cannot be read.
std::vector<Bitmap> RenderFrames(const PicturePair& pictures, const FrameRequest& request);

// The two built-in test pictures: a numbered grid (old) and a colour gradient
// with a frame and a cross (new), whose geometry is easy to read.
Bitmap GridPicture(int32_t width, int32_t height);
Bitmap GradientPicture(int32_t width, int32_t height);

// The number and name of a style, "97 Criss Cross reveal …".
std::string StyleLabel(int style);

// A sheet with one cell per style of the catalogue: the frames of every
// progress value side by side, the style's number and name below them.
Bitmap Gallery(const PicturePair& pictures, Size frameSize, const std::vector<int>& progress,
               std::optional<uint32_t> seed);

// Frames of one style side by side, each labelled with its progress.
Bitmap Strip(const PicturePair& pictures, const FrameRequest& request);

}  // namespace morvel::render
