// Text drawing for captions and dialogs: a font matched by family name through
// fontconfig and drawn antialiased with FreeType.
#pragma once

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

class Font {
 public:
  explicit Font(const FontSpec& fontSpec);
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  const FontSpec& Description() const;
  // Width of the UTF-8 text and the height of one line, in pixels.
  Size Measure(std::string_view utf8) const;
  // Draws the text with its line box's top-left corner at (x, y), transparent
  // background, in the font's colour; clipped to the bitmap.
  void DrawText(Bitmap& dst, int32_t x, int32_t y, std::string_view utf8) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvel
