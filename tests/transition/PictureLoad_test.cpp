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
