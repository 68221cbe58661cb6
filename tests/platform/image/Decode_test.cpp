// The picture decoders: round trips through our own encoders, the JPEG library's
// reduced scales, GIF transparency and placement, and alpha composition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/Draw.h"
#include "platform/image/Decode.h"
#include "platform/image/Encode.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;

// Each test writes a picture to disk with one of the encoders, decodes that file again and
// compares sizes, pixels and, where it matters, alpha with values worked out by hand or through a
// second decoding path. The fixture gives every test a directory of its own, created before the
// body and removed after it, so file names can repeat between tests. Path turns a bare name into a
// full path there, and nothing can be encoded before SetUp has run.
class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep the directories apart when several test processes
    // share one temporary directory.
    dir_ = fs::path(::testing::TempDir()) / ("decode-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // This also runs after a failed ASSERT, which only leaves the test body, so no files stay
  // behind.
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Four flat quadrants of 16 x 16 pixels: JPEG keeps flat 8 x 8 blocks almost exactly.
Bitmap Quadrants() {
  Bitmap b(32, 32);
  const Color c[4] = {MakeColor(200, 30, 30), MakeColor(30, 200, 30), MakeColor(30, 30, 200), MakeColor(220, 220, 40)};
  // Integer division picks the quadrant: (27, 4) gives 0 * 2 + 1 = 1, the green one, and (4, 27)
  // gives 1 * 2 + 0 = 2, the blue one.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) b.SetPixel(x, y, c[(y / 16) * 2 + x / 16]);
  return b;
}

// Channels are compared one by one because JPEG is lossy, and a failure then names the channel
// that strayed.
void ExpectNear(Color a, Color b, int tolerance) {
  EXPECT_NEAR(ColorR(a), ColorR(b), tolerance);
  EXPECT_NEAR(ColorG(a), ColorG(b), tolerance);
  EXPECT_NEAR(ColorB(a), ColorB(b), tolerance);
}

TEST_F(DecodeTest, JpegRoundTripKeepsSizeAndColours) {
  const Bitmap src = Quadrants();
  EncodeJpeg(src, Path("q.jpg"), 95);
  const JpegResult r = DecodeJpeg(Path("q.jpg"));
  ASSERT_EQ(r.pixels.GetSize(), (Size{32, 32}));
  EXPECT_EQ(r.fullSize, (Size{32, 32}));
  // One point per quadrant, each near the middle of an 8 x 8 block and away from the colour
  // borders, where compression would blend neighbours.
  for (Point p : {Point{4, 4}, Point{27, 4}, Point{4, 27}, Point{27, 27}})
    ExpectNear(r.pixels.Pixel(p.x, p.y), src.Pixel(p.x, p.y), 6);
}

TEST_F(DecodeTest, JpegReducedScaleIsTheSmallestThatCoversTheNeed) {
  Bitmap src(800, 600);
  EncodeJpeg(src, Path("big.jpg"));
  // The scale goes in eighths and both sides must reach the need. For 300 x 10, 2/8 gives only 200
  // columns, so 3/8 is taken and yields 225 rows although 10 would do.
  struct Case {
    Size need;
    Size decoded;
  } cases[] = {
      {{100, 75}, {100, 75}},    // 1/8
      {{101, 75}, {200, 150}},   // 2/8: 1/8 is one column short
      {{300, 10}, {300, 225}},   // 3/8
      {{800, 600}, {800, 600}},  // full size
      {{900, 700}, {800, 600}},  // more than there is: full size, never enlarged
  };
  for (const Case& c : cases) {
    JpegOptions o;
    o.minimumSize = [&](Size full) {
      EXPECT_EQ(full, (Size{800, 600}));
      return c.need;
    };
    const JpegResult r = DecodeJpeg(Path("big.jpg"), o);
    EXPECT_EQ(r.pixels.GetSize(), c.decoded) << c.need.width << " x " << c.need.height;
    EXPECT_EQ(r.fullSize, (Size{800, 600}));
  }
}

TEST_F(DecodeTest, JpegOverThePixelLimitIsRefusedBeforeDecoding) {
  EncodeJpeg(Bitmap(100, 100), Path("p.jpg"));
  // 100 x 100 is 10000 pixels, so the limit is inclusive: 9999 refuses the file and 10000 accepts
  // it. The empty first member asks for no reduced size.
  EXPECT_THROW(DecodeJpeg(Path("p.jpg"), JpegOptions{{}, 9999}), ImageError);
  EXPECT_NO_THROW(DecodeJpeg(Path("p.jpg"), JpegOptions{{}, 10000}));
}

TEST_F(DecodeTest, GifFirstImageWithTransparencyAndOffset) {
  // A 3 x 2 image at (1, 1) of a 5 x 4 screen; index 2 is transparent.
  GifPicture g;
  g.screenWidth = 5;
  g.screenHeight = 4;
  g.left = 1;
  g.top = 1;
  g.width = 3;
  g.height = 2;
  // Indices run row by row over the image, not the screen: 0, 1, 2 land at y = 1 and 1, 0, 3 at y
  // = 2. The transparent index is therefore at screen position (3, 1).
  g.indices = {0, 1, 2, 1, 0, 3};
  g.palette = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(1, 2, 3), MakeColor(0, 0, 255)};
  g.transparentIndex = 2;
  EncodeGif(g, Path("t.gif"));

  const DecodedImage d = DecodeGif(Path("t.gif"));
  ASSERT_EQ(d.pixels.GetSize(), (Size{5, 4}));
  // One alpha byte for each of the 5 x 4 screen pixels, including those the image does not cover.
  ASSERT_EQ(d.alpha.size(), 20u);
  auto alpha = [&](int x, int y) { return d.alpha[static_cast<size_t>(y) * 5 + x]; };
  EXPECT_EQ(d.pixels.Pixel(1, 1), MakeColor(255, 0, 0));
  EXPECT_EQ(d.pixels.Pixel(2, 1), MakeColor(0, 255, 0));
  EXPECT_EQ(d.pixels.Pixel(3, 2), MakeColor(0, 0, 255));
  EXPECT_EQ(alpha(1, 1), 255);
  EXPECT_EQ(alpha(3, 1), 0);  // transparent index
  EXPECT_EQ(alpha(0, 0), 0);  // screen area outside the image
  EXPECT_EQ(alpha(4, 3), 0);

  const Bitmap over = ComposeOver(d, MakeColor(9, 9, 9));
  EXPECT_EQ(over.Pixel(3, 1), MakeColor(9, 9, 9));
  EXPECT_EQ(over.Pixel(0, 0), MakeColor(9, 9, 9));
  EXPECT_EQ(over.Pixel(2, 2), MakeColor(255, 0, 0));
}

TEST_F(DecodeTest, GifInterlacedRowsLandInPlace) {
  GifPicture g;
  g.screenWidth = g.width = 2;
  g.screenHeight = g.height = 11;
  // Each row is filled with its own number, so a misplaced row shows as a wrong red value.
  // Interlaced GIF stores these eleven rows as 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, which puts at
  // least one row in each of the four passes.
  for (int y = 0; y < 11; ++y) g.indices.insert(g.indices.end(), 2, static_cast<uint8_t>(y));
  for (int i = 0; i < 16; ++i) g.palette.push_back(MakeColor(static_cast<uint8_t>(i * 10), 0, 0));
  g.interlaced = true;
  EncodeGif(g, Path("i.gif"));
  const DecodedImage d = DecodeGif(Path("i.gif"));
  // Without a transparent index, and with the image covering the whole screen, no alpha is
  // reported.
  EXPECT_TRUE(d.alpha.empty());
  for (int y = 0; y < 11; ++y) EXPECT_EQ(d.pixels.Pixel(1, y), MakeColor(static_cast<uint8_t>(y * 10), 0, 0)) << y;
}

TEST_F(DecodeTest, GifFittedMatchesTheFullDecodeLaidOverAndResampled) {
  // A 5 x 3 image at (2, 1) of a 9 x 7 screen, with a transparent index; once
  // interlaced, once not, and at the full size, smaller and larger.
  for (const bool interlaced : {false, true}) {
    GifPicture g;
    g.screenWidth = 9;
    g.screenHeight = 7;
    g.left = 2;
    g.top = 1;
    g.width = 5;
    g.height = 3;
    // Five columns against a cycle of four shift the pattern by one each row (0 1 2 3 0, then 1 2
    // 3 0 1), so swapped rows would be noticed.
    for (int i = 0; i < 15; ++i) g.indices.push_back(static_cast<uint8_t>(i % 4));
    g.palette = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(1, 2, 3), MakeColor(0, 0, 255)};
    g.transparentIndex = 2;
    g.interlaced = interlaced;
    EncodeGif(g, Path("f.gif"));
    const Color back = MakeColor(9, 90, 200);
    const Bitmap over = ComposeOver(DecodeGif(Path("f.gif")), back);
    // 20 x 5 widens the columns while it shrinks the rows, so the two axes are scaled in opposite
    // directions at once.
    for (const Size target : {Size{9, 7}, Size{4, 3}, Size{20, 5}}) {
      const FittedImage f = DecodeGifFitted(Path("f.gif"), back, [&](Size full) {
        EXPECT_EQ(full, (Size{9, 7}));
        return target;
      });
      EXPECT_EQ(f.fullSize, (Size{9, 7}));
      // At the screen's own size the composed picture must come back unchanged, without a pass
      // through the resampler.
      const Bitmap expected = target == Size{9, 7} ? over.Clone() : ResampleSmooth(over, target.width, target.height);
      ASSERT_EQ(f.pixels.GetSize(), target);
      for (int32_t y = 0; y < target.height; ++y)
        for (int32_t x = 0; x < target.width; ++x)
          EXPECT_EQ(f.pixels.Pixel(x, y), expected.Pixel(x, y)) << interlaced << " " << target.width << " at " << x << "," << y;
    }
  }
}

TEST_F(DecodeTest, GifDeclaringAHugeScreenIsDeliveredSmall) {
  // A one-pixel image on a declared screen of 6400 x 14336: shown at screen
  // size, the result has the fitted size and the file's size is reported.
  GifPicture g;
  g.screenWidth = 6400;
  g.screenHeight = 14336;
  g.width = g.height = 1;
  g.indices = {0};
  g.palette = {MakeColor(255, 255, 255), MakeColor(0, 0, 0)};
  EncodeGif(g, Path("h.gif"));
  const FittedImage f = DecodeGifFitted(Path("h.gif"), clBlack, [](Size) { return Size{482, 1080}; });
  EXPECT_EQ(f.fullSize, (Size{6400, 14336}));
  ASSERT_EQ(f.pixels.GetSize(), (Size{482, 1080}));
  // The image's single pixel is white and sits in the corner; this point is far from it and must
  // show the backdrop.
  EXPECT_EQ(f.pixels.Pixel(300, 500), clBlack);
  // Over the pixel limit it is refused as before.
  EXPECT_THROW(DecodeGifFitted(Path("h.gif"), clBlack, {}, 6400 * 14336 - 1), ImageError);
}

TEST_F(DecodeTest, PngKeepsAlphaAndBmpKeepsPixels) {
  DecodedImage img;
  img.pixels = Bitmap(3, 1);
  img.pixels.SetPixel(0, 0, MakeColor(10, 20, 30));
  img.pixels.SetPixel(1, 0, MakeColor(200, 100, 0));
  img.pixels.SetPixel(2, 0, MakeColor(0, 0, 255));
  img.alpha = {255, 0, 128};
  EncodePng(img, Path("a.png"));
  const DecodedImage p = DecodeGeneral(Path("a.png"));
  ASSERT_EQ(p.pixels.GetSize(), (Size{3, 1}));
  EXPECT_EQ(p.alpha, img.alpha);
  const Bitmap over = ComposeOver(p, MakeColor(255, 255, 255));
  EXPECT_EQ(over.Pixel(0, 0), MakeColor(10, 20, 30));
  EXPECT_EQ(over.Pixel(1, 0), MakeColor(255, 255, 255));
  // Blue gives (255 * 128 + 255 * 127 + 127) / 255 = 255, so a channel equal to the backdrop's is
  // not darkened by rounding.
  EXPECT_EQ(over.Pixel(2, 0), MakeColor(127, 127, 255));  // (0 * 128 + 255 * 127 + 127) / 255

  EncodeBmp(DecodedImage{img.pixels.Clone(), {}}, Path("b.bmp"));
  const DecodedImage b = DecodeGeneral(Path("b.bmp"));
  EXPECT_TRUE(b.alpha.empty());
  for (int x = 0; x < 3; ++x) EXPECT_EQ(b.pixels.Pixel(x, 0), img.pixels.Pixel(x, 0));
}

TEST_F(DecodeTest, GeneralLoaderTakesTheExtensionsDecoderAndChecksTheContent) {
  EncodeJpeg(Quadrants(), Path("photo.jpe"));
  EXPECT_EQ(DecodeGeneral(Path("photo.jpe")).pixels.GetSize(), (Size{32, 32}));
  DecodedImage img;
  img.pixels = Bitmap(2, 2);
  EncodePng(img, Path("a.PNG"));
  EXPECT_EQ(DecodeGeneral(Path("a.PNG")).pixels.GetSize(), (Size{2, 2}));
  // The same PNG bytes under a known but wrong extension, an unknown one and none at all: each
  // must be refused, not recognised by content.
  for (const char* name : {"a.bmp", "a.xyz", "a.jpe", "a"}) {
    std::filesystem::copy_file(Path("a.PNG"), Path(name));
    EXPECT_THROW(DecodeGeneral(Path(name)), ImageError) << name;
  }
}

}  // namespace
}  // namespace morvel
