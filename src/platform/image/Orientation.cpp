// EXIF orientation through libexif.
#include "platform/image/Orientation.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/image/Decode.h"
#include "platform/image/FileCheck.h"

namespace morvel {

int ReadExifOrientation(const std::string& path) {
  // Opened as every picture is, so that a pipe or a device can never block here.
  FILE* file = nullptr;
  try {
    file = OpenPictureFile(path);
  } catch (const ImageError&) {
    return 1;
  }
  std::unique_ptr<FILE, decltype(&std::fclose)> closer(file, &std::fclose);
  std::unique_ptr<ExifLoader, decltype(&exif_loader_unref)> loader(exif_loader_new(), &exif_loader_unref);
  if (!loader) return 1;
  // The loader takes bytes until it has the EXIF block or knows there is none;
  // the block lies near the start of a JPEG file, so a bounded read suffices.
  constexpr size_t kMaxRead = 1 << 20;
  unsigned char buffer[4096];
  size_t total = 0;
  while (total < kMaxRead) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) break;
    total += got;
    if (exif_loader_write(loader.get(), buffer, static_cast<unsigned int>(got)) == 0) break;
  }
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_loader_get_data(loader.get()), &exif_data_unref);
  if (!data) return 1;
  ExifEntry* entry = exif_data_get_entry(data.get(), EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 1;
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

Bitmap ApplyOrientation(const Bitmap& stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored.Clone();
  const int32_t w = stored.Width(), h = stored.Height();
  const bool swap = SwapsSides(orientation);
  Bitmap upright(swap ? h : w, swap ? w : h);
  // For each stored pixel (x, y): where it goes in the upright picture.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = stored.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      int32_t ux = x, uy = y;
      switch (orientation) {
        case 2: ux = w - 1 - x; break;                  // mirrored left to right
        case 3: ux = w - 1 - x; uy = h - 1 - y; break;  // upside down
        case 4: uy = h - 1 - y; break;                  // mirrored top to bottom
        case 5: ux = y; uy = x; break;                  // rows become columns
        case 6: ux = h - 1 - y; uy = x; break;          // turned 90 degrees clockwise
        case 7: ux = h - 1 - y; uy = w - 1 - x; break;  // rows become reversed columns
        case 8: ux = y; uy = w - 1 - x; break;          // turned 90 degrees anticlockwise
        default: break;
      }
      std::memcpy(upright.ScanLine(uy) + static_cast<size_t>(ux) * 3, row + static_cast<size_t>(x) * 3, 3);
    }
  }
  return upright;
}

}  // namespace morvel
