// morvel-render run as a program: pixel facts of single frames, reproducible
// random styles, the gallery sheet and the error exits.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/EffectSet.h"
#include "platform/gfx/Bitmap.h"
#include "platform/image/Decode.h"
#include "platform/image/Encode.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

// Both sides stay below 256 so that a coordinate fits one colour channel without wrapping, and kW
// divides by 4, so a quarter of the width is exactly 20 columns.
constexpr int32_t kW = 80, kH = 60;

// Every pixel of the picture tells where it came from: red = x, green = y.
Bitmap Tagged(uint8_t tag) {
  Bitmap b(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) b.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), tag));
  return b;
}

class RenderToolTest : public ::testing::Test {
 protected:
  // The tags 10 and 200 end up in the blue channel, so blue tells which picture a pixel came from
  // while red and green tell its place.
  RenderToolTest() {
    EncodeBmp(Tagged(10), folder_ / "old.bmp");
    EncodeBmp(Tagged(200), folder_ / "new.bmp");
  }

  // Runs the tool with the arguments and returns its exit status.
  int Run(const std::string& args) {
    // The redirections truncate both files on each run, so Slurp sees the output of the latest run
    // only.
    const std::string command = std::string(MORVEL_RENDER_TOOL) + " " + args + " >" + (folder_ / "out.txt") +
                                " 2>" + (folder_ / "err.txt");
    // std::system returns a wait status, not the exit code, so it has to be unpacked; -1 lies
    // outside 0..255 and marks an end without a normal exit.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Only builds the argument text for Run. The output name may contain a folder, which the error
  // cases use to reach one that does not exist.
  std::string Frame(const std::string& args, const std::string& out = "frame.png") {
    return "frame " + args + " --old " + (folder_ / "old.bmp") + " --new " + (folder_ / "new.bmp") + " -o " +
           (folder_ / out);
  }
  Bitmap ReadPng(const std::string& name) { return DecodeGeneral(folder_ / name).pixels; }
  std::string Slurp(const std::string& name) {
    // Binary mode keeps the bytes of a PNG unchanged for comparison. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempFolder folder_;
};

TEST_F(RenderToolTest, RevealFromLeftAtAQuarterShowsExactlyTheLeftQuarterOfTheNewPicture) {
  ASSERT_EQ(Run(Frame("--style 5 --progress 25")), 0) << Slurp("err.txt");
  const Bitmap frame = ReadPng("frame.png");
  // The parentheses around Size keep the macro from splitting its argument at the comma within the
  // braces.
  ASSERT_EQ(frame.GetSize(), (Size{kW, kH}));
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      // 80 / 4 = 20: columns 0..19 carry tag 200 and 20..79 tag 10. Red and green must equal the
      // pixel's own position, so neither picture may have moved.
      const uint8_t tag = x < kW / 4 ? 200 : 10;
      ASSERT_EQ(frame.Pixel(x, y), MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), tag)) << x << "," << y;
    }
  }
}

TEST_F(RenderToolTest, PushRightAtAQuarterShowsTheNewRightQuarterAtTheLeft) {
  ASSERT_EQ(Run(Frame("--style 128 --progress 25")), 0) << Slurp("err.txt");
  const Bitmap frame = ReadPng("frame.png");
  ASSERT_EQ(frame.GetSize(), (Size{kW, kH}));
  // With q = 20, x = 20 expects old column 0 and x = 79 old column 59; old columns 60..79 have
  // left the frame.
  const int32_t q = kW / 4;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      // The new picture's columns 60..79 at 0..19; the old picture pushed right.
      const Color want = x < q ? MakeColor(static_cast<uint8_t>(x + kW - q), static_cast<uint8_t>(y), 200)
                               : MakeColor(static_cast<uint8_t>(x - q), static_cast<uint8_t>(y), 10);
      ASSERT_EQ(frame.Pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(RenderToolTest, RandomStyleIsReproducibleWithTheSameSeed) {
  ASSERT_EQ(Run(Frame("--style 127 --progress 40 --seed 7")), 0) << Slurp("err.txt");
  // Kept in memory because the next run writes to the same frame.png.
  const std::string first = Slurp("frame.png");
  ASSERT_EQ(Run(Frame("--style 127 --progress 40 --seed 7")), 0);
  EXPECT_EQ(Slurp("frame.png"), first);
  ASSERT_EQ(Run(Frame("--style 127 --progress 40 --seed 8")), 0);
  EXPECT_NE(Slurp("frame.png"), first);
}

// The size asked for is the size written, whatever the pictures' shape.
TEST_F(RenderToolTest, SizeOptionSetsTheControlSize) {
  // The same shape at half size, a wider one, a taller one, and one larger than the pictures.
  for (const Size size : {Size{40, 30}, Size{100, 30}, Size{30, 100}, Size{1280, 720}}) {
    const std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
    ASSERT_EQ(Run(Frame("--style 1 --progress 50 --size " + text)), 0) << Slurp("err.txt");
    EXPECT_EQ(ReadPng("frame.png").GetSize(), size) << text;
  }
}

// Style 12 draws at progress 0 already: the frame is not the old picture alone.
TEST_F(RenderToolTest, ProgressZeroIsTheStylesFirstFrame) {
  ASSERT_EQ(Run(Frame("--style 12 --progress 0")), 0) << Slurp("err.txt");
  const Bitmap frame = ReadPng("frame.png");
  ASSERT_EQ(frame.GetSize(), (Size{kW, kH}));
  // Counts pixels whose blue is exactly 200; a blend of the two pictures would not count.
  int32_t fromNew = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) fromNew += ColorB(frame.Pixel(x, y)) == 200;
  EXPECT_GT(fromNew, 0);
}

TEST_F(RenderToolTest, GalleryAndStripSheets) {
  ASSERT_EQ(Run("gallery --size 32x24 --progress 50 -o " + (folder_ / "g.png")), 0) << Slurp("err.txt");
  const Bitmap sheet = ReadPng("g.png");
  // Six cells a row, a cell for every style, each cell one 32x24 frame and a label line.
  EXPECT_EQ(sheet.Width(), 6 * (32 + 4) + 4);
  // Adding 5 before dividing by 6 rounds the rows up: 13 styles would give 18 / 6 = 3 rows, each
  // 42 pixels high with its gap.
  EXPECT_EQ(sheet.Height(), (kLastStyle + 5) / 6 * (24 + 14 + 4) + 4);

  ASSERT_EQ(Run("strip --style 52 --frames 5 --size 40x30 -o " + (folder_ / "s.png")), 0) << Slurp("err.txt");
  // Five cells of 44 pixels and the leading gap of 4 make 224.
  EXPECT_EQ(ReadPng("s.png").Width(), 4 + 5 * (40 + 4));
}

TEST_F(RenderToolTest, ErrorsAreClearWithUsageErrorsExitingTwo) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Status 2 is for faulty arguments, 1 for files that cannot be read or written. The lone --old
  // names no real file, yet expects 2, so the missing partner has to be reported ahead of any file
  // error.
  const Case cases[] = {
      {Frame("--style " + std::to_string(kLastStyle + 1) + " --progress 25"), 2,
       "--style must be a whole number from 0 to " + std::to_string(kLastStyle)},
      {Frame("--style 5 --progress 25 --size 0x10"), 2, "the width of --size"},
      {Frame("--style 5 --progress 25 --size big"), 2, "--size takes WxH"},
      {"frame --style 5 --progress 25 --old x.bmp -o y.png", 2, "--old and --new go together"},
      {"paint -o x.png", 2, "unknown command"},
      {"frame --style 5 --progress 25 --old " + (folder_ / "missing.jpg") + " --new " + (folder_ / "new.bmp") +
           " -o " + (folder_ / "f.png"),
       1, "missing.jpg"},
      {Frame("--style 5 --progress 25", "no-such-folder/x.png"), 1, "no-such-folder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args;
    // Only a part of the message is matched, so the wording around it may change.
    EXPECT_NE(Slurp("err.txt").find(c.message), std::string::npos) << Slurp("err.txt");
  }
  ASSERT_EQ(Run("--help"), 0);
  EXPECT_NE(Slurp("out.txt").find("morvel-render gallery"), std::string::npos);
  EXPECT_NE(Slurp("out.txt").find("style N (0.." + std::to_string(kLastStyle) + ")"), std::string::npos);
}

}  // namespace
}  // namespace morvel
