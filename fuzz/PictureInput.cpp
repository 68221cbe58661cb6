// A picture file under arbitrary bytes, through the loader the slideshow uses.
#include <cstring>

#include "FuzzEntries.h"
#include "platform/image/Decode.h"
#include "platform/sys/Files.h"

namespace morvel::fuzz {
namespace {

// A limit far below the program's own keeps each input quick; a header that
// slips past the check still shows, as an allocation the fuzzer's memory
// limit catches.
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 22;

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The extension the loader is given: the kind the first bytes claim, so that
// the fuzzer reaches every decoder; TGA, which has no signature, for the rest.
const char* ExtensionFor(std::string_view bytes) {
  using namespace std::literals;
  if (StartsWith(bytes, "\x89PNG"sv)) return ".png";
  if (StartsWith(bytes, "BM"sv)) return ".bmp";
  if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) return ".jpe";
  if (StartsWith(bytes, "GIF8"sv)) return ".gif";
  if (bytes.size() >= 12 && StartsWith(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) return ".webp";
  if (StartsWith(bytes, "II*\0"sv) || StartsWith(bytes, "MM\0*"sv)) return ".tif";
  return ".tga";
}

std::string CheckPicture(const DecodedImage& image) {
  const int64_t w = image.pixels.Width(), h = image.pixels.Height();
  if (w <= 0 || h <= 0) return "a picture without pixels was returned";
  if (w * h > kFuzzMaxPixels) return "a picture above the pixel limit was returned";
  if (!image.alpha.empty() && static_cast<int64_t>(image.alpha.size()) != w * h)
    return "the alpha channel does not match the picture";
  // Laying it over a colour walks every pixel and alpha value.
  const Bitmap composed = ComposeOver(image, 0x203040);
  if (composed.Width() != w || composed.Height() != h) return "the composed picture changed size";
  return {};
}

}  // namespace

Outcome PictureInput(std::string_view bytes) {
  Outcome out;
  const char* ext = ExtensionFor(bytes);
  const std::string path = ScratchFolder() + "picture" + ext;
  if (!WriteWholeFile(path, bytes)) {
    out.broken = "cannot write the scratch file " + path;
    return out;
  }
  try {
    const DecodedImage image = DecodeGeneral(path, kFuzzMaxPixels);
    out.broken = CheckPicture(image);
    out.accepted = out.broken.empty();
  } catch (const ImageError&) {
  }
  if (!out.broken.empty() || std::strcmp(ext, ".jpe") != 0) return out;

  // The JPEG decoder's own scaling, as the slideshow asks for a small screen.
  JpegOptions options;
  options.maxPixels = kFuzzMaxPixels;
  options.minimumSize = [](Size full) { return Size{full.width / 3, full.height / 3}; };
  try {
    const JpegResult result = DecodeJpeg(path, options);
    const int64_t w = result.pixels.Width(), h = result.pixels.Height();
    if (w <= 0 || h <= 0 || w > result.fullSize.width || h > result.fullSize.height ||
        w < result.fullSize.width / 3 || h < result.fullSize.height / 3)
      out.broken = "a scaled JPEG has a size outside the one asked for";
  } catch (const ImageError&) {
  }
  return out;
}

}  // namespace morvel::fuzz
