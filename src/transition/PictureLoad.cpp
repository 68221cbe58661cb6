// Loading a picture file by its kind. JPEG and GIF have decoders of their own;
// every other kind goes through the general loader and is then redrawn onto the
// component's colour, except BMP, whose pixels stay as decoded.
#include "transition/PictureLoad.h"

#include <filesystem>
#include <system_error>

#include "platform/image/Decode.h"

namespace morvel {
namespace {

// The redraw of a picture of any other kind onto a bitmap filled with color.
Bitmap RedrawAsBitmap(const DecodedImage& image, Color color) { return ComposeOver(image, color); }

}  // namespace

Size LoadJpegFile(Bitmap& bitmap, const std::string& fileName, const ReducedDecode& reduce) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return bitmap.GetSize();
  JpegOptions options;
  options.minimumSize = reduce.minimumSize;
  options.resample = reduce.exactSize;
  JpegResult r = DecodeJpeg(fileName, options);
  bitmap = std::move(r.pixels);
  return r.fullSize;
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
