// Text measured and drawn through fontconfig and FreeType: ink stays inside the
// measured box, styles change what they should.
#include <gtest/gtest.h>

#include "platform/gfx/Draw.h"
#include "platform/gfx/Font.h"

namespace morvel {
namespace {

constexpr const char* kCaption = "Morvel caption: Ag";

struct Ink {
  Rect box;                  // bounding box of every changed pixel
  int32_t partial = 0;       // pixels between background and text colour
  int32_t full = 0;          // pixels exactly the text colour
  int32_t widestRowRun = 0;  // longest run of full-colour pixels on one row
  int32_t widestRow = -1;
};

Ink Scan(const Bitmap& b, Color background, Color text) {
  Ink ink{{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}};
  for (int32_t y = 0; y < b.Height(); ++y) {
    int32_t run = 0;
    for (int32_t x = 0; x < b.Width(); ++x) {
      const Color c = b.Pixel(x, y);
      run = c == text ? run + 1 : 0;
      if (run > ink.widestRowRun) {
        ink.widestRowRun = run;
        ink.widestRow = y;
      }
      if (c == background) continue;
      ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x + 1),
                 std::max(ink.box.bottom, y + 1)};
      if (c == text) ++ink.full;
      else ++ink.partial;
    }
  }
  return ink;
}

Ink DrawOnWhite(const Font& font, int32_t x, int32_t y, Size& measured) {
  measured = font.Measure(kCaption);
  Bitmap canvas(measured.width + 40, measured.height + 40);
  FillRect(canvas, canvas.Bounds(), clWhite);
  font.DrawText(canvas, x, y, kCaption);
  return Scan(canvas, clWhite, font.Description().color);
}

void ExpectInkInside(const Ink& ink, int32_t x, int32_t y, Size m) {
  ASSERT_GT(ink.full + ink.partial, 0) << "nothing drawn";
  EXPECT_GE(ink.box.left, x);
  EXPECT_GE(ink.box.top, y);
  EXPECT_LE(ink.box.right, x + m.width);
  EXPECT_LE(ink.box.bottom, y + m.height);
  // The ink fills most of the measured width: the measure is not padded.
  EXPECT_GE(ink.box.right - ink.box.left, m.width * 8 / 10);
}

TEST(Font, CaptionInTheDefaultFaceFallsBackAndStaysInItsBox) {
  const Font font(FontSpec{});
  Size m;
  const Ink ink = DrawOnWhite(font, 17, 11, m);
  // 9 points at 96 dots per inch is a 12-pixel em; a line is a little taller.
  EXPECT_GE(m.height, 12);
  EXPECT_LE(m.height, 20);
  EXPECT_GT(m.width, 60);
  ExpectInkInside(ink, 17, 11, m);
  EXPECT_GT(ink.partial, 0) << "text is antialiased";
  EXPECT_GT(ink.full, 0) << "fully covered pixels take the font's colour";
  // No row is a solid bar without underline.
  EXPECT_LT(ink.widestRowRun, m.width / 2);
  EXPECT_EQ(font.Measure("").width, 0);
  EXPECT_EQ(font.Measure("").height, m.height);
}

TEST(Font, BoldItalicUnderlinedVariant) {
  FontSpec fontSpec;
  fontSpec.size = 14;
  fontSpec.color = MakeColor(200, 0, 0);
  fontSpec.bold = fontSpec.italic = fontSpec.underline = true;
  const Font font(fontSpec);
  Size m;
  const Ink ink = DrawOnWhite(font, 5, 3, m);
  ExpectInkInside(ink, 5, 3, m);
  // The underline is one solid row across the text, below the middle of the line.
  EXPECT_GE(ink.widestRowRun, m.width * 8 / 10);
  EXPECT_GT(ink.widestRow, 3 + m.height / 2);
  EXPECT_LT(ink.widestRow, 3 + m.height);

  FontSpec plain = fontSpec;
  plain.bold = plain.italic = plain.underline = false;
  EXPECT_GT(m.width, Font(plain).Measure(kCaption).width) << "bold is wider";
}

TEST(Font, SizesAreHeldToWhatCanBeDrawnAndWidthsDoNotOverflow) {
  auto lineHeight = [](int32_t size) {
    FontSpec fontSpec;
    fontSpec.size = size;
    return Font(fontSpec).Measure(kCaption).height;
  };
  const int32_t largest = kMaxFontPixels * 72 / 96;  // points
  struct Case {
    int32_t size;
    int32_t sameAs;
  } cases[] = {{INT32_MIN, largest}, {INT32_MAX, largest}, {100000, largest}, {-100000, largest},
               {0, 1},               {-9, 9}};
  for (const Case& c : cases) EXPECT_EQ(lineHeight(c.size), lineHeight(c.sameAs)) << c.size;
  EXPECT_GE(lineHeight(largest), kMaxFontPixels);
  EXPECT_LT(lineHeight(largest), 2 * kMaxFontPixels);

  // Six hundred thousand glyphs of the largest size are wider than 32 bits count.
  FontSpec fontSpec;
  fontSpec.size = largest;
  const Font font(fontSpec);
  const int64_t one = font.Extent("W").width;
  const int64_t advance = font.Extent("WW").width - one;
  ASSERT_GT(advance, 0);
  const std::string wide(600000, 'W');
  EXPECT_EQ(font.Extent(wide).width, one + 599999 * advance);
  EXPECT_GT(font.Extent(wide).width, int64_t{INT32_MAX});
  EXPECT_EQ(font.Measure(wide).width, INT32_MAX);
}

TEST(Font, DrawingOffTheBitmapIsClipped) {
  const Font font(FontSpec{});
  Bitmap small(10, 6);
  FillRect(small, small.Bounds(), clWhite);
  font.DrawText(small, -5, -7, kCaption);
  font.DrawText(small, INT32_MAX - 3, INT32_MIN + 1, kCaption);
  font.DrawText(small, 8, 4, "\xff\xfe broken UTF-8 \xe2\x82");
  // Under AddressSanitizer a write outside the pixels fails the run; the part
  // that does fall on the bitmap is drawn.
  const Ink ink = Scan(small, clWhite, clBlack);
  EXPECT_GT(ink.full + ink.partial, 0);
}

}  // namespace
}  // namespace morvel
