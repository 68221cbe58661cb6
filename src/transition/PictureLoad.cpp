// Loading a picture file by its kind. JPEG and GIF have decoders of their own;
// every other kind goes through the general loader and is then redrawn onto the
// component's colour, except BMP, whose pixels stay as decoded.
#include "transition/PictureLoad.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/image/Decode.h"
#include "platform/image/Orientation.h"

namespace morvel {
namespace {

// The redraw of a picture of any other kind onto a bitmap filled with color.
Bitmap RedrawAsBitmap(const DecodedImage& image, Color color) { return ComposeOver(image, color); }

std::atomic<bool> followExifOrientation{true};

}  // namespace

void SetFollowExifOrientation(bool on) { followExifOrientation.store(on); }
bool FollowExifOrientation() { return followExifOrientation.load(); }

Size LoadJpegFile(Bitmap& bitmap, const std::string& fileName, const ReducedDecode& reduce) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return bitmap.GetSize();
  const int orientation = FollowExifOrientation() ? ReadExifOrientation(fileName) : 1;
  const bool swap = SwapsSides(orientation);
  JpegOptions options;
  if (reduce.minimumSize && swap) {
    // The fit is for the upright picture, whose sides are the stored one's swapped.
    options.minimumSize = [&reduce](Size stored) {
      const Size needed = reduce.minimumSize(Size{stored.height, stored.width});
      return Size{needed.height, needed.width};
    };
  } else {
    options.minimumSize = reduce.minimumSize;
  }
  options.resample = reduce.exactSize;
  JpegResult r = DecodeJpeg(fileName, options);
  bitmap = orientation == 1 ? std::move(r.pixels) : ApplyOrientation(r.pixels, orientation);
  return swap ? Size{r.fullSize.height, r.fullSize.width} : r.fullSize;
}

void LoadGifFile(Bitmap& bitmap, const std::string& fileName, Color color) {
  bitmap = ComposeOver(DecodeGif(fileName), color);
}

Size LoadPictureByKind(Bitmap& target, const std::string& fileName, Color color, const ReducedDecode& reduce) {
  const std::string ext = UpperExtension(fileName);
  if (ext == ".JPG" || ext == ".JPEG") return LoadJpegFile(target, fileName, reduce);
  if (ext == ".GIF") {
    if (!reduce.minimumSize) {
      LoadGifFile(target, fileName, color);
      return target.GetSize();
    }
    // Laid over the colour and resampled while it is read: a GIF may declare a
    // screen far larger than it is shown at.
    FittedImage fitted = DecodeGifFitted(fileName, color, reduce.minimumSize);
    target = std::move(fitted.pixels);
    return fitted.fullSize;
  }
  DecodedImage image = DecodeGeneral(fileName);
  if (ext == ".BMP") {
    target = std::move(image.pixels);  // a bitmap keeps its pixels as decoded
  } else {
    target = RedrawAsBitmap(image, color);
  }
  return target.GetSize();
}

}  // namespace morvel
