// Text drawing for captions and dialogs: a font matched by family name through
// fontconfig and drawn antialiased with FreeType.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"

namespace morvel {

struct FontSpec {
  std::string name = "MS Sans Serif";
  int32_t size = 9;  // points at 96 dots per inch
  Color color = clBlack;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The size of a line of text; the width in 64 bits, so that no text, however
// long and large, overflows it.
struct TextExtent {
  int64_t width = 0;
  int32_t height = 0;
};

// Font sizes are kept to what can be drawn and shown: the em is at least 1 and at
// most kMaxFontPixels pixels high, whatever the size asked for (a negative size
// counts by its magnitude, as a negative font height does).
inline constexpr int32_t kMaxFontPixels = 4096;

class Font {
 public:
  explicit Font(const FontSpec& fontSpec);
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  const FontSpec& Description() const;
  // Width of the UTF-8 text and the height of one line, in pixels.
  TextExtent Extent(std::string_view utf8) const;
  // As Extent, with the width held at INT32_MAX for texts wider than that.
  Size Measure(std::string_view utf8) const;
  // Draws the text with its line box's top-left corner at (x, y), transparent
  // background, in the font's colour; cut at the bitmap's edges. Only the glyphs
  // that fall on the bitmap are rendered.
  void DrawText(Bitmap& dst, int64_t x, int64_t y, std::string_view utf8) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvel
