// Loading pictures by file kind: which decoder an extension reaches, the colour
// behind transparent parts, a reduced JPEG decode that prepares to the same
// picture, and a folder of damaged and hostile files that must each fail with an
// error, without a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/Draw.h"
#include "platform/image/Encode.h"
#include "transition/PictureLoad.h"
#include "transition/PicturePrepare.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;

constexpr Color kBack = MakeColor(10, 20, 30);

class PictureLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("pictureload-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<char> Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  void Write(const std::string& name, const std::vector<char>& bytes) const {
    std::ofstream f(Path(name), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
};

Bitmap Solid(int32_t w, int32_t h, Color c) {
  Bitmap b(w, h);
  FillRect(b, b.Bounds(), c);
  return b;
}

// The upright test picture: 3 x 2 blocks of 16 pixels, each block its own colour.
constexpr int32_t kBlock = 16, kUprightW = 3 * kBlock, kUprightH = 2 * kBlock;
Color BlockColor(int32_t x, int32_t y) {
  static const Color colours[2][3] = {{MakeColor(230, 30, 30), MakeColor(30, 200, 30), MakeColor(30, 30, 230)},
                                      {MakeColor(240, 240, 40), MakeColor(40, 230, 230), MakeColor(230, 40, 230)}};
  return colours[y / kBlock][x / kBlock];
}

// The picture as a camera stores it for an EXIF orientation, built from the
// tag's own definition: where the stored picture's first row and first column
// lie in the upright picture (1: top and left, 2: top and right, 3: bottom and
// right, 4: bottom and left, 5: left and top, 6: right and top, 7: right and
// bottom, 8: left and bottom).
Bitmap StoredFor(int orientation) {
  enum Side { Top, Bottom, Left, Right };
  static const Side rowSide[9] = {Top, Top, Top, Bottom, Bottom, Left, Right, Right, Left};
  static const Side colSide[9] = {Left, Left, Right, Right, Left, Top, Top, Bottom, Bottom};
  const bool swap = orientation >= 5;
  Bitmap stored(swap ? kUprightH : kUprightW, swap ? kUprightW : kUprightH);
  for (int32_t r = 0; r < stored.Height(); ++r) {
    for (int32_t c = 0; c < stored.Width(); ++c) {
      int32_t x = 0, y = 0;
      switch (rowSide[orientation]) {
        case Top: y = r; break;
        case Bottom: y = kUprightH - 1 - r; break;
        case Left: x = r; break;
        case Right: x = kUprightW - 1 - r; break;
      }
      switch (colSide[orientation]) {
        case Top: y = c; break;
        case Bottom: y = kUprightH - 1 - c; break;
        case Left: x = c; break;
        case Right: x = kUprightW - 1 - c; break;
      }
      stored.SetPixel(c, r, BlockColor(x, y));
    }
  }
  return stored;
}

// An EXIF block that holds only the orientation tag, big-endian as many cameras
// write it, put right after the JPEG's start marker.
std::vector<char> WithOrientation(std::vector<char> jpeg, int orientation) {
  const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0,                     // identifier
                          'M', 'M', 0, 42, 0, 0, 0, 8,                   // TIFF header, first directory at 8
                          0, 1,                                          // one entry
                          0x01, 0x12, 0, 3, 0, 0, 0, 1,                  // orientation, SHORT, one value
                          0, static_cast<uint8_t>(orientation), 0, 0,    // the value
                          0, 0, 0, 0};                                   // no next directory
  const size_t length = sizeof exif + 2;
  std::vector<char> segment = {static_cast<char>(0xFF), static_cast<char>(0xE1), static_cast<char>(length >> 8),
                               static_cast<char>(length & 0xFF)};
  segment.insert(segment.end(), exif, exif + sizeof exif);
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// Every orientation comes out upright: the size of the upright picture and each
// block's colour at its centre (JPEG keeps flat blocks close to their colour).
TEST_F(PictureLoadTest, JpegPicturesAreTurnedUprightByTheirExifOrientation) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string name = "o" + std::to_string(orientation) + ".jpg";
    EncodeJpeg(StoredFor(orientation), Path("plain.jpg"));
    Write(name, WithOrientation(Read("plain.jpg"), orientation));
    Bitmap target;
    EXPECT_EQ(LoadPictureByKind(target, Path(name), clBlack), (Size{kUprightW, kUprightH})) << orientation;
    ASSERT_EQ(target.GetSize(), (Size{kUprightW, kUprightH})) << orientation;
    for (int32_t by = 0; by < 2; ++by) {
      for (int32_t bx = 0; bx < 3; ++bx) {
        const int32_t x = bx * kBlock + kBlock / 2, y = by * kBlock + kBlock / 2;
        const Color got = target.Pixel(x, y), want = BlockColor(x, y);
        EXPECT_NEAR(ColorR(got), ColorR(want), 24) << orientation << " block " << bx << "," << by;
        EXPECT_NEAR(ColorG(got), ColorG(want), 24) << orientation << " block " << bx << "," << by;
        EXPECT_NEAR(ColorB(got), ColorB(want), 24) << orientation << " block " << bx << "," << by;
      }
    }
  }
}

// With the setting off a picture is shown as stored; a reduced decode of a
// turned picture is asked for the upright picture's sides.
TEST_F(PictureLoadTest, ExifOrientationCanBeTurnedOffAndFitsTheUprightPicture) {
  EncodeJpeg(StoredFor(6), Path("plain.jpg"));
  Write("o6.jpg", WithOrientation(Read("plain.jpg"), 6));
  SetFollowExifOrientation(false);
  Bitmap stored;
  const Size declared = LoadPictureByKind(stored, Path("o6.jpg"), clBlack);
  SetFollowExifOrientation(true);
  EXPECT_EQ(declared, (Size{kUprightH, kUprightW}));
  EXPECT_EQ(stored.GetSize(), (Size{kUprightH, kUprightW}));

  Size asked{};
  ReducedDecode reduce;
  reduce.minimumSize = [&asked](Size full) {
    asked = full;
    return Size{full.width / 2, full.height / 2};
  };
  Bitmap upright;
  EXPECT_EQ(LoadPictureByKind(upright, Path("o6.jpg"), clBlack, reduce), (Size{kUprightW, kUprightH}));
  EXPECT_EQ(asked, (Size{kUprightW, kUprightH}));
  EXPECT_EQ(upright.GetSize(), (Size{kUprightW / 2, kUprightH / 2}));
}

TEST(PictureLoadNames, UpperExtension) {
  EXPECT_EQ(UpperExtension("a/b/photo.Jpg"), ".JPG");
  EXPECT_EQ(UpperExtension("photo.tar.jpeg"), ".JPEG");
  EXPECT_EQ(UpperExtension("photo"), "");
  EXPECT_EQ(UpperExtension("dir.v2/photo"), "");
  EXPECT_EQ(UpperExtension("dir.v2\\photo"), "");
  EXPECT_EQ(UpperExtension("photo."), ".");
}

// A missing file shows the route: only the JPEG decoder passes over it silently.
TEST_F(PictureLoadTest, ExtensionChoosesTheDecoder) {
  struct Case {
    const char* name;
    bool jpegRoute;
  } cases[] = {{"gone.jpeg", true}, {"gone.JPG", true}, {"gone.Jpg", true}, {"gone.jpe", false},
               {"gone.gif", false}, {"gone.png", false}, {"gone", false}};
  for (const Case& c : cases) {
    Bitmap target = Solid(3, 2, kBack);
    if (c.jpegRoute) {
      EXPECT_EQ(LoadPictureByKind(target, Path(c.name), clBlack), (Size{3, 2})) << c.name;
      EXPECT_EQ(target.Pixel(2, 1), kBack) << c.name;
    } else {
      EXPECT_THROW(LoadPictureByKind(target, Path(c.name), clBlack), std::runtime_error) << c.name;
    }
  }
  // JPEG content loads under both kinds of name.
  EncodeJpeg(Solid(16, 8, MakeColor(200, 40, 40)), Path("p.Jpg"), 95);
  fs::copy_file(Path("p.Jpg"), Path("p.jpe"));
  for (const char* name : {"p.Jpg", "p.jpe"}) {
    Bitmap target;
    LoadPictureByKind(target, Path(name), clBlack);
    EXPECT_EQ(target.GetSize(), (Size{16, 8})) << name;
  }
}

TEST_F(PictureLoadTest, TransparentPartsShowTheColourExceptInABitmap) {
  DecodedImage img;
  img.pixels = Solid(2, 1, MakeColor(200, 100, 50));
  img.alpha = {0, 255};
  EncodePng(img, Path("t.png"));
  EncodeBmp(img, Path("t.bmp"));
  fs::copy_file(Path("t.bmp"), Path("t.dib"));

  Bitmap png;
  LoadPictureByKind(png, Path("t.png"), kBack);
  EXPECT_EQ(png.Pixel(0, 0), kBack);
  EXPECT_EQ(png.Pixel(1, 0), MakeColor(200, 100, 50));

  // The same 32-bit bitmap: kept as decoded under .bmp, redrawn under any other name.
  Bitmap bmp, dib;
  LoadPictureByKind(bmp, Path("t.bmp"), kBack);
  LoadPictureByKind(dib, Path("t.dib"), kBack);
  EXPECT_EQ(bmp.Pixel(0, 0), MakeColor(200, 100, 50));
  EXPECT_EQ(dib.Pixel(0, 0), kBack);
  EXPECT_EQ(dib.Pixel(1, 0), MakeColor(200, 100, 50));

  // A GIF's transparent index shows the colour too.
  GifPicture g;
  g.screenWidth = g.width = 2;
  g.screenHeight = g.height = 1;
  g.indices = {0, 1};
  g.palette = {MakeColor(0, 255, 0), MakeColor(255, 255, 255)};
  g.transparentIndex = 0;
  EncodeGif(g, Path("t.gif"));
  Bitmap gif;
  LoadPictureByKind(gif, Path("t.gif"), kBack);
  EXPECT_EQ(gif.Pixel(0, 0), kBack);
  EXPECT_EQ(gif.Pixel(1, 0), clWhite);
}

TEST_F(PictureLoadTest, ReducedJpegDecodePreparesToTheFullSizeResult) {
  // Soft diagonal bands, so that both decodes agree closely once fitted.
  Bitmap src(1999, 1001);
  for (int32_t y = 0; y < 1001; ++y)
    for (int32_t x = 0; x < 1999; ++x) src.SetPixel(x, y, MakeColor((x / 8) & 0xFF, (y / 4) & 0xFF, ((x + y) / 16) & 0xFF));
  EncodeJpeg(src, Path("big.jpg"), 90);

  PrepareInput in;
  in.clientWidth = 250;
  in.clientHeight = 130;

  PreparedPicture full;
  in.sourceSize = LoadPictureByKind(full.picture, Path("big.jpg"), kBack);
  EXPECT_EQ(full.picture.GetSize(), (Size{1999, 1001}));
  PreparePicture(in, full);

  PreparedPicture reduced;
  const Size declared = LoadPictureByKind(reduced.picture, Path("big.jpg"), kBack,
                                          {[&](Size s) { return FitDecodeSize(in, s); }});
  EXPECT_EQ(declared, (Size{1999, 1001}));
  EXPECT_EQ(reduced.picture.GetSize(), (Size{250, 126}));  // 1/8 scale, rounded up
  in.sourceSize = declared;
  PreparePicture(in, reduced);

  ASSERT_EQ(full.picture.GetSize(), (Size{250, 125}));
  ASSERT_EQ(reduced.picture.GetSize(), (Size{250, 125}));
  int64_t diff = 0;
  for (int32_t y = 0; y < 125; ++y)
    for (int32_t x = 0; x < 250; ++x) {
      const Color a = full.picture.Pixel(x, y), b = reduced.picture.Pixel(x, y);
      diff += std::abs(ColorR(a) - ColorR(b)) + std::abs(ColorG(a) - ColorG(b)) + std::abs(ColorB(a) - ColorB(b));
    }
  EXPECT_LT(static_cast<double>(diff) / (250 * 125 * 3), 6.0);

  // Loaded at the exact fitted size, resampled as it is decoded: the same
  // pixels as the reduced decode resampled by preparation.
  PreparedPicture exact;
  ReducedDecode fitted{[&](Size s) { return FitDecodeSize(in, s); }, true};
  in.sourceSize = LoadPictureByKind(exact.picture, Path("big.jpg"), kBack, fitted);
  EXPECT_EQ(in.sourceSize, (Size{1999, 1001}));
  ASSERT_EQ(exact.picture.GetSize(), (Size{250, 125}));
  PreparePicture(in, exact);
  ASSERT_EQ(exact.picture.GetSize(), (Size{250, 125}));
  for (int32_t y = 0; y < 125; ++y)
    for (int32_t x = 0; x < 250; ++x) ASSERT_EQ(exact.picture.Pixel(x, y), reduced.picture.Pixel(x, y)) << x << "," << y;
}

// Damaged and hostile pictures: each load raises a runtime_error and leaves the
// target as it was. Under AddressSanitizer an overrun or a huge allocation ends
// the test.
TEST_F(PictureLoadTest, DamagedAndHostileFilesFailCleanly) {
  Bitmap photo(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) photo.SetPixel(x, y, MakeColor(x * 4, y * 5, (x ^ y) * 4));
  EncodeJpeg(photo, Path("good.jpg"));
  EncodePng(DecodedImage{photo.Clone(), {}}, Path("good.png"));
  GifPicture g;
  g.screenWidth = g.width = 64;
  g.screenHeight = g.height = 48;
  for (int i = 0; i < 64 * 48; ++i) g.indices.push_back(static_cast<uint8_t>((i * 7) & 0x0F));
  for (int i = 0; i < 16; ++i) g.palette.push_back(MakeColor(i * 16, 0, 255 - i * 16));
  EncodeGif(g, Path("good.gif"));

  std::vector<std::string> hostile;
  auto truncated = [&](const std::string& from, const std::string& to) {
    std::vector<char> b = Read(from);
    b.resize(b.size() / 2);
    Write(to, b);
    hostile.push_back(to);
  };
  truncated("good.jpg", "truncated.jpg");
  truncated("good.png", "truncated.png");
  truncated("good.gif", "truncated.gif");

  // A JPEG that declares 65500 x 65500 pixels, the most its header can hold.
  {
    std::vector<char> b = Read("good.jpg");
    for (size_t i = 0; i + 8 < b.size(); ++i)
      if (static_cast<uint8_t>(b[i]) == 0xFF && static_cast<uint8_t>(b[i + 1]) == 0xC0) {
        b[i + 5] = b[i + 7] = static_cast<char>(0xFF);
        b[i + 6] = b[i + 8] = static_cast<char>(0xDC);
        break;
      }
    Write("huge.jpg", b);
    hostile.push_back("huge.jpg");
  }
  // A PNG and a BMP whose headers declare 100000 x 100000 pixels.
  {
    std::vector<char> b = Read("good.png");
    const char size[8] = {0, 0x01, static_cast<char>(0x86), static_cast<char>(0xA0),
                          0, 0x01, static_cast<char>(0x86), static_cast<char>(0xA0)};
    std::copy(size, size + 8, b.begin() + 16);
    Write("huge.png", b);
    hostile.push_back("huge.png");

    EncodeBmp(photo, Path("good.bmp"));
    std::vector<char> m = Read("good.bmp");
    const char le[4] = {static_cast<char>(0xA0), static_cast<char>(0x86), 0x01, 0};
    std::copy(le, le + 4, m.begin() + 18);
    std::copy(le, le + 4, m.begin() + 22);
    Write("huge.bmp", m);
    hostile.push_back("huge.bmp");
  }
  // A GIF whose screen and image declare 65535 x 65535 pixels.
  {
    std::vector<char> b = Read("good.gif");
    b[6] = b[7] = b[8] = b[9] = static_cast<char>(0xFF);
    Write("huge.gif", b);
    hostile.push_back("huge.gif");
  }
  // Random bytes under every name, with and without a plausible signature.
  std::mt19937 rng(7);
  for (const char* name : {"noise.jpg", "noise.gif", "noise.png", "noise.bmp", "noise.tga", "noise.tif", "noise.webp"}) {
    std::vector<char> b(3000);
    for (char& c : b) c = static_cast<char>(rng());
    Write(name, b);
    hostile.push_back(name);
  }
  {
    std::vector<char> b(3000);
    for (char& c : b) c = static_cast<char>(rng());
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    std::copy(jpeg, jpeg + 4, b.begin());
    Write("signed-noise.jpg", b);
    std::copy_n("GIF89a", 6, b.begin());
    Write("signed-noise.gif", b);
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0, 64, 0, 0, 0, 48};
    std::copy(png, png + sizeof png, b.begin());
    Write("signed-noise.png", b);
    std::copy_n("BM", 2, b.begin());
    Write("signed-noise.bmp", b);
    hostile.insert(hostile.end(), {"signed-noise.jpg", "signed-noise.gif", "signed-noise.png", "signed-noise.bmp"});
  }
  // A file that is not what its name says, an empty file, a folder and a pipe.
  fs::copy_file(Path("good.png"), Path("png-named.jpg"));
  fs::copy_file(Path("good.jpg"), Path("jpeg-named.gif"));
  fs::copy_file(Path("good.png"), Path("png-named.bmp"));
  fs::copy_file(Path("good.png"), Path("png-named.xyz"));
  Write("empty.jpg", {});
  Write("empty.png", {});
  fs::create_directory(Path("folder.png"));
  ASSERT_EQ(::mkfifo(Path("pipe.jpg").c_str(), 0600), 0);
  hostile.insert(hostile.end(), {"png-named.jpg", "jpeg-named.gif", "png-named.bmp", "png-named.xyz", "empty.jpg", "empty.png", "folder.png", "pipe.jpg"});

  for (const std::string& name : hostile) {
    Bitmap target = Solid(5, 4, kBack);
    EXPECT_THROW(LoadPictureByKind(target, Path(name), clBlack), std::runtime_error) << name;
    EXPECT_EQ(target.GetSize(), (Size{5, 4})) << name;
    EXPECT_EQ(target.Pixel(4, 3), kBack) << name;
  }
  // The intact files load, so the failures above are the damage's doing.
  for (const char* name : {"good.jpg", "good.png", "good.gif", "good.bmp"}) {
    Bitmap target;
    LoadPictureByKind(target, Path(name), clBlack);
    EXPECT_EQ(target.GetSize(), (Size{64, 48})) << name;
  }
}

}  // namespace
}  // namespace morvel
