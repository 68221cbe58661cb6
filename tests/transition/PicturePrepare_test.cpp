// Picture preparation: fitting, background and random placement, captions and
// growing over the previous picture, with the exact sizes and offsets the
// integer arithmetic gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/gfx/Draw.h"
#include "platform/gfx/Font.h"
#include "platform/sys/Random.h"
#include "transition/PicturePrepare.h"

namespace morvel {
namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
constexpr Color kGreen = MakeColor(0, 255, 0);

Bitmap Solid(int32_t w, int32_t h, Color c) {
  Bitmap b(w, h);
  FillRect(b, b.Bounds(), c);
  return b;
}

PrepareInput Control(int32_t w, int32_t h, uint8_t fitMode = 0) {
  PrepareInput in;
  in.clientWidth = w;
  in.clientHeight = h;
  in.color = kBlue;
  in.fitMode = fitMode;
  return in;
}

PreparedPicture First(Bitmap picture) {
  PreparedPicture s;
  s.picture = std::move(picture);
  return s;
}

// The bounding box of the pixels for which pred holds; empty when none does.
template <class Pred>
Rect BoundingBox(const Bitmap& b, Pred pred) {
  Rect r{b.Width(), b.Height(), 0, 0};
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (pred(b.Pixel(x, y))) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r.IsEmpty() ? Rect{} : r;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

TEST(PicturePrepare, FitSizes) {
  struct Case {
    uint8_t mode;
    Size picture;
    Size expected;
  } cases[] = {
      {0, {1600, 1200}, {1024, 768}},
      {0, {1000, 900}, {853, 768}},  // height limits: Trunc(1000 / 1.171875)
      {0, {800, 600}, {800, 600}},   // smaller: left alone
      {0, {2000, 500}, {1024, 256}},
      {2, {800, 600}, {1024, 768}},  // enlarged
      {2, {100, 300}, {256, 768}},
      {1, {2000, 500}, {1024, 768}},
      {1, {800, 600}, {800, 600}},
      {7, {2000, 500}, {2000, 500}},  // no fitting
  };
  for (const Case& c : cases) {
    PreparedPicture s = First(Solid(c.picture.width, c.picture.height, kRed));
    PreparePicture(Control(1024, 768, c.mode), s);
    EXPECT_EQ(s.picture.GetSize(), c.expected) << int(c.mode) << ": " << c.picture.width << " x " << c.picture.height;
    EXPECT_EQ(s.contentRect, (Rect{0, 0, c.expected.width, c.expected.height}));
    ASSERT_TRUE(s.previousSize);
    EXPECT_EQ(*s.previousSize, c.expected);
  }
}

TEST(PicturePrepare, ScaledFitIsSmooth) {
  // One-pixel black and white stripes halved: a smooth resample gives grey, a
  // nearest-pixel copy would give one of the two stripes.
  Bitmap stripes(2048, 1536);
  for (int32_t y = 0; y < 1536; ++y)
    for (int32_t x = 0; x < 2048; x += 2) stripes.SetPixel(x, y, clWhite);
  PreparedPicture s = First(std::move(stripes));
  PreparePicture(Control(1024, 768), s);
  ASSERT_EQ(s.picture.GetSize(), (Size{1024, 768}));
  for (Point p : {Point{0, 0}, Point{511, 300}, Point{1023, 767}}) EXPECT_NEAR(ColorG(s.picture.Pixel(p.x, p.y)), 128, 2);
}

TEST(PicturePrepare, OriginalSizeCutsAroundTheCentre) {
  // Each pixel names its own column and row.
  Bitmap pic(2000, 500);
  for (int32_t y = 0; y < 500; ++y)
    for (int32_t x = 0; x < 2000; ++x) pic.SetPixel(x, y, MakeColor(x & 0xFF, x >> 8, y & 0xFF));
  PreparedPicture s = First(std::move(pic));
  PreparePicture(Control(1024, 768, 1), s);
  ASSERT_EQ(s.picture.GetSize(), (Size{1024, 768}));
  // The middle 1024 columns, from column 488, at row 134.
  for (Point p : {Point{0, 0}, Point{1023, 0}, Point{500, 499}})
    EXPECT_EQ(s.picture.Pixel(p.x, 134 + p.y), MakeColor((p.x + 488) & 0xFF, (p.x + 488) >> 8, p.y & 0xFF));
  EXPECT_EQ(s.picture.Pixel(10, 133), kBlue);
  EXPECT_EQ(s.picture.Pixel(10, 634), kBlue);
}

TEST(PicturePrepare, ReducedDecodeStillGivesTheFullSizeFit) {
  // A 1999 x 1001 picture on 250 x 130: the width limits, 250 x Trunc(1001 / 7.996) = 125.
  PrepareInput in = Control(250, 130);
  EXPECT_EQ(FitDecodeSize(in, {1999, 1001}), (Size{250, 125}));
  // Decoded at 1/8 the picture is 250 x 126; fitted from its full size it is 250 x 125.
  PreparedPicture s = First(Solid(250, 126, kRed));
  in.sourceSize = {1999, 1001};
  PreparePicture(in, s);
  EXPECT_EQ(s.picture.GetSize(), (Size{250, 125}));
  EXPECT_EQ(s.picture.Pixel(100, 124), kRed);

  // Fitting that does not shrink needs the full size.
  EXPECT_EQ(FitDecodeSize(Control(1024, 768), {800, 600}), (Size{800, 600}));
  EXPECT_EQ(FitDecodeSize(Control(1024, 768, 2), {800, 600}), (Size{800, 600}));
  EXPECT_EQ(FitDecodeSize(Control(1024, 768, 1), {4000, 3000}), (Size{4000, 3000}));
  EXPECT_EQ(FitDecodeSize(Control(1024, 768, 2), {4000, 3000}), (Size{1024, 768}));
}

TEST(PicturePrepare, RandomPosition) {
  // A picture of the control's size is not placed at random and not recomposed.
  {
    PrepareInput in = Control(1024, 768);
    in.randomPosition = true;
    Bitmap pic = Solid(1024, 768, kRed);
    pic.SetPixel(0, 0, kGreen);
    PreparedPicture s = First(std::move(pic));
    PreparePicture(in, s);
    EXPECT_EQ(s.picture.Pixel(0, 0), kGreen);
    EXPECT_EQ(s.picture.Pixel(1023, 767), kRed);
  }
  // As wide as the control but lower: x is 0, y is random within the free rows.
  std::set<int32_t> ys;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    RandSeed(seed);
    PrepareInput in = Control(1024, 768);
    in.randomPosition = true;
    PreparedPicture s = First(Solid(1024, 500, kRed));
    PreparePicture(in, s);
    ASSERT_EQ(s.picture.GetSize(), (Size{1024, 768}));
    const Rect r = BoundingBox(s.picture, [](Color c) { return c == kRed; });
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.Width(), 1024);
    EXPECT_EQ(r.Height(), 500);
    EXPECT_LT(r.top, 268);
    ys.insert(r.top);
  }
  EXPECT_GT(ys.size(), 5u);
}

TEST(PicturePrepare, Backgrounds) {
  Bitmap tile = Solid(2, 2, kGreen);
  tile.SetPixel(0, 0, clWhite);
  PrepareInput in = Control(10, 8, 3);
  in.backgroundKind = 1;
  in.backgroundPicture = &tile;
  PreparedPicture s = First(Solid(4, 4, kRed));
  PreparePicture(in, s);
  ASSERT_EQ(s.picture.GetSize(), (Size{10, 8}));
  EXPECT_EQ(s.picture.Pixel(0, 0), clWhite);
  EXPECT_EQ(s.picture.Pixel(8, 6), clWhite);  // the pattern repeats from (0, 0)
  EXPECT_EQ(s.picture.Pixel(9, 7), kGreen);
  EXPECT_EQ(s.picture.Pixel(3, 2), kRed);  // centred at (3, 2)
  EXPECT_EQ(s.picture.Pixel(6, 5), kRed);
  // No growing over a background image.
  EXPECT_EQ(*s.previousSize, (Size{10, 8}));

  in.backgroundKind = 2;
  const Bitmap wide = Solid(1, 1, kGreen);
  in.backgroundPicture = &wide;
  PreparedPicture t = First(Solid(4, 4, kRed));
  PreparePicture(in, t);
  EXPECT_EQ(t.picture.Pixel(0, 0), kGreen);
  EXPECT_EQ(t.picture.Pixel(9, 7), kGreen);
}

class CaptionTest : public ::testing::Test {
 protected:
  // A red picture on a blue control; the caption is green, so every pixel with
  // green in it belongs to the caption.
  static PrepareInput CaptionInput(uint8_t position) {
    PrepareInput in = Control(1024, 768);
    in.captionText = "Harbour at dusk";
    in.captionFont.name = "DejaVu Sans";
    in.captionFont.size = 14;
    in.captionFont.color = kGreen;
    in.captionPosition = position;
    return in;
  }
  static Rect CaptionBox(const Bitmap& b) {
    return BoundingBox(b, [](Color c) { return ColorG(c) > 0; });
  }
  static Size TextSize(const PrepareInput& in) { return Font(in.captionFont).Measure(in.captionText); }
};

TEST_F(CaptionTest, AbovePictureAsHighAsTheControlIsRaisedTo10) {
  const PrepareInput in = CaptionInput(2);
  PreparedPicture s = First(Solid(600, 768, kRed));
  PreparePicture(in, s);
  ASSERT_EQ(s.picture.GetSize(), (Size{1024, 768}));
  const Rect box = CaptionBox(s.picture);
  ASSERT_FALSE(box.IsEmpty());
  const Size t = TextSize(in);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.bottom, 10 + t.height);
  EXPECT_GE(box.left, (1024 - t.width) / 2);
  EXPECT_LE(box.right, (1024 - t.width) / 2 + t.width);
  // The picture itself is centred under the caption.
  EXPECT_EQ(s.picture.Pixel(212, 700), kRed);
  EXPECT_EQ(s.picture.Pixel(211, 700), kBlue);
}

TEST_F(CaptionTest, FixedPlaceBeyondTheRightEdgeEndsAtIt) {
  PrepareInput in = CaptionInput(5);
  in.captionX = 5000;
  in.captionY = -20;  // becomes 0
  PreparedPicture s = First(Solid(1024, 768, kRed));
  PreparePicture(in, s);
  const Rect box = CaptionBox(s.picture);
  ASSERT_FALSE(box.IsEmpty());
  const Size t = TextSize(in);
  EXPECT_GE(box.left, 1024 - t.width);
  EXPECT_LE(box.left, 1024 - t.width + t.height);  // the first glyph starts near the left of the line box
  EXPECT_LE(box.bottom, t.height);
}

TEST_F(CaptionTest, BelowAndAboveUseTheCentredPlaceUnderRandomPosition) {
  for (uint8_t position : {uint8_t{1}, uint8_t{2}}) {
    for (uint32_t seed : {3u, 4u}) {
      RandSeed(seed);
      PrepareInput in = CaptionInput(position);
      in.randomPosition = true;
      PreparedPicture s = First(Solid(400, 300, kRed));
      PreparePicture(in, s);
      const Size t = TextSize(in);
      // Centred content: top = (768 - 300) / 2 = 234.
      const int32_t y = position == 1 ? 234 + 300 + 10 : 234 - (t.height + 10);
      const Rect box = CaptionBox(s.picture);
      ASSERT_FALSE(box.IsEmpty());
      EXPECT_GE(box.top, y) << int(position);
      EXPECT_LE(box.bottom, y + t.height) << int(position);
    }
  }
}

TEST_F(CaptionTest, ExtremeFontSizesAreHeldAndWideCaptionsAreCut) {
  // A 4096-pixel em on a full-HD control: only part of a glyph or two shows.
  auto prepare = [](int32_t fontSize, const std::string& text, int32_t x) {
    PrepareInput in = CaptionInput(5);
    in.clientWidth = 1920;
    in.clientHeight = 1080;
    in.captionFont.size = fontSize;
    in.captionText = text;
    in.captionX = x;
    in.captionY = 0;
    PreparedPicture s = First(Solid(1920, 1080, kRed));
    PreparePicture(in, s);
    return std::move(s.picture);
  };
  // Full blocks ("\u2588") ink their whole advance and the whole line height.
  const std::string block = "\xe2\x96\x88";
  const int32_t largest = kMaxFontPixels * 72 / 96;  // points
  const Bitmap held = prepare(largest, block + block + " Harbour", 0);
  const Rect box = CaptionBox(held);
  // The line starts at the left edge and runs off the right and the bottom one.
  EXPECT_EQ(box, (Rect{0, 0, 1920, 1080}));
  for (int32_t size : {INT32_MIN, INT32_MIN + 1, -100000, 100000, INT32_MAX}) {
    EXPECT_TRUE(SamePixels(prepare(size, block + block + " Harbour", 0), held)) << size;
  }

  // 40,000 characters placed beyond the right edge end at it: the picture is that
  // of the last few characters alone, the last of which covers the control.
  std::string caption;
  while (caption.size() < 39990) caption += "Harbour at dusk. ";
  caption.resize(39990);
  caption += "dusk." + block;
  const Bitmap tail = prepare(100000, "dusk." + block, 5000);
  EXPECT_EQ(CaptionBox(tail), (Rect{0, 0, 1920, 1080}));
  EXPECT_TRUE(SamePixels(prepare(100000, caption, 5000), tail));
}

TEST_F(CaptionTest, NoCaptionForEmptyTextOrPositionZero) {
  for (auto [text, position] : {std::pair{"", 1}, std::pair{"x", 0}}) {
    PrepareInput in = CaptionInput(static_cast<uint8_t>(position));
    in.captionText = text;
    PreparedPicture s = First(Solid(400, 300, kRed));
    PreparePicture(in, s);
    EXPECT_EQ(s.picture.GetSize(), (Size{400, 300}));
  }
}

TEST(PicturePrepare, GrowOverPrevious) {
  const PrepareInput in = Control(1024, 768);
  PreparedPicture s = First(Solid(800, 600, kRed));
  PreparePicture(in, s);
  EXPECT_EQ(s.picture.GetSize(), (Size{800, 600}));  // the first picture is compared with itself

  s.picture = Solid(400, 300, kGreen);
  PreparePicture(in, s);
  ASSERT_EQ(s.picture.GetSize(), (Size{803, 603}));
  EXPECT_EQ(s.contentRect, (Rect{202, 152, 602, 452}));  // one pixel right of and below the centre
  EXPECT_EQ(s.picture.Pixel(202, 152), kGreen);
  EXPECT_EQ(s.picture.Pixel(201, 152), kBlue);
  EXPECT_EQ(s.picture.Pixel(601, 451), kGreen);
  EXPECT_EQ(s.picture.Pixel(602, 451), kBlue);
  EXPECT_EQ(*s.previousSize, (Size{400, 300}));  // as it was before growing

  s.picture = Solid(400, 300, kRed);
  PreparePicture(in, s);
  EXPECT_EQ(s.picture.GetSize(), (Size{400, 300}));
  EXPECT_EQ(s.contentRect, (Rect{0, 0, 400, 300}));
}

TEST(PicturePrepare, GrowToClientGrowsEvenTheFirstPicture) {
  PrepareInput in = Control(1024, 768);
  in.growToClient = true;
  PreparedPicture s = First(Solid(400, 300, kRed));
  PreparePicture(in, s);
  ASSERT_EQ(s.picture.GetSize(), (Size{1027, 771}));
  EXPECT_EQ(s.contentRect, (Rect{314, 236, 714, 536}));
  EXPECT_EQ(*s.previousSize, (Size{400, 300}));
}

TEST(PicturePrepare, EmptyPictureIsLeftAlone) {
  PrepareInput in = Control(1024, 768, 2);
  in.randomPosition = true;
  PreparedPicture s;
  PreparePicture(in, s);
  EXPECT_TRUE(s.picture.Empty());
  EXPECT_FALSE(s.previousSize);
}

}  // namespace
}  // namespace morvel
