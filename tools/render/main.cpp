// morvel-render: frames of any transition style as PNG pictures, a contact sheet
// of all the styles, or the frames of one transition side by side.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Render.h"
#include "platform/gfx/Draw.h"
#include "platform/image/Encode.h"
#include "transition/Effects.h"
#include "transition/PictureLoad.h"

namespace {

using namespace morvel;

// "LAST" stands for the highest style number.
const char* const kUsage = R"(usage:
  morvel-render frame --style N --progress P [--step S] [--size WxH] [--seed K]
                      --old A --new B -o OUT.png
  morvel-render gallery [--size WxH] [--progress 25,50,75] [--old A --new B]
                        [--seed K] -o OUT.png
  morvel-render strip --style N [--frames K] [--step S] [--size WxH] [--seed K]
                      [--old A --new B] -o OUT.png
  morvel-render --help

frame    renders the frame of style N (0..LAST) at progress P (0..100) of the
         transition from picture A to picture B, through the transition
         component's own frame pipeline, and writes it as PNG. Both pictures are
         loaded and prepared as the saver does; without --size the control has
         the size of A, with it the given size.
gallery  one sheet with a cell per style 1..LAST, showing the frames at each
         progress value (default 25,50,75) and the style's number and name.
         Each frame is 96x72 unless --size says otherwise; without --old/--new
         two built-in pictures are used (a numbered grid and a gradient).
strip    K frames (default 8, 2..50) of one transition side by side, at evenly
         spaced progress from 0 to 100.

--step S  progress step of the transition (1..100, default 4); some styles
          use it in their geometry.
--seed K  seeds the random generator, so that the random styles draw the same
          frames every time.

Exit status: 0 done, 1 a picture could not be read or the output not written,
2 a usage error.
)";

// Kept apart from other runtime errors so that main can answer a bad command line with exit status
// 2 instead of 1. It derives from std::runtime_error, so its handler has to stand before the one
// for std::exception.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts text only if std::stoi consumes all of it and the value lies within lo..hi, both ends
// included. For "12x" stoi returns 12 with used at 2, which differs from the length 3, so the text
// is refused. Leading spaces and a sign pass, as stoi takes them.
int ParseInt(const std::string& text, const std::string& what, int lo, int hi) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    // stoi throws when there are no digits or the number overflows int; a count of 0 sends both
    // cases to the error below.
    used = 0;
  }
  if (used == 0 || used != text.size() || value < lo || value > hi) {
    throw UsageError(what + " must be a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not \"" + text + "\"");
  }
  return value;
}

Size ParseSize(const std::string& text) {
  // The split is at the first x of either case. In "320x240x2" the height part is "240x2", which
  // ParseInt refuses, as it does the empty width of "x240".
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw UsageError("--size takes WxH, for example 320x240, not \"" + text + "\"");
  return {ParseInt(text.substr(0, x), "the width of --size", 1, 8192),
          ParseInt(text.substr(x + 1), "the height of --size", 1, 8192)};
}

// Keeps the values in the order given, duplicates included. An empty piece, as in "25,,75", fails
// in ParseInt, while empty text yields no pieces at all and is caught by the count check.
std::vector<int> ParseProgressList(const std::string& text) {
  std::vector<int> values;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, ',')) values.push_back(ParseInt(piece, "a progress value", 0, 100));
  if (values.empty() || values.size() > 10) throw UsageError("--progress takes 1 to 10 values, such as 25,50,75");
  return values;
}

struct Args {
  std::string command;
  std::map<std::string, std::string> options;

  bool Has(const std::string& k) const { return options.count(k) != 0; }
  // Serves as the check for required options: a missing one becomes a usage error naming the
  // command. The reference points into the map, so it lives no longer than this Args.
  const std::string& Get(const std::string& k) const {
    auto it = options.find(k);
    if (it == options.end()) throw UsageError(command + " needs " + k);
    return it->second;
  }
};

Args ParseArgs(int argc, char** argv) {
  Args a;
  if (argc < 2) throw UsageError("no command given");
  a.command = argv[1];
  if (a.command != "frame" && a.command != "gallery" && a.command != "strip") {
    throw UsageError("unknown command \"" + a.command + "\"");
  }
  static const char* const known[] = {"--style", "--progress", "--step", "--size", "--seed",
                                      "--old",   "--new",      "-o",     "--frames"};
  for (int i = 2; i < argc; ++i) {
    std::string k = argv[i];
    // Both spellings share one key, so the rest of the program looks up only "-o".
    if (k == "--output") k = "-o";
    bool ok = false;
    for (const char* n : known) ok = ok || k == n;
    if (!ok) throw UsageError("unknown option \"" + k + "\"");
    if (i + 1 >= argc) throw UsageError(k + " needs a value");
    // The next argument is taken as the value whatever it looks like, even with a leading dash. A
    // repeated option overwrites the earlier value.
    a.options[k] = argv[++i];
  }
  if (a.Has("--old") != a.Has("--new")) throw UsageError("--old and --new go together");
  return a;
}

void Write(const Bitmap& b, const std::string& path) {
  DecodedImage image;
  image.pixels = b.Clone();
  EncodePng(image, path);
}

// Checks the shared options first, then branches by command. Usage errors and picture failures
// leave as exceptions, which main turns into exit statuses.
int Run(const Args& a) {
  const std::string out = a.Get("-o");
  std::optional<uint32_t> seed;
  // The upper bound is the largest 32-bit int, because ParseInt works in int.
  if (a.Has("--seed")) seed = static_cast<uint32_t>(ParseInt(a.Get("--seed"), "--seed", 0, 2147483647));
  std::optional<Size> size;
  if (a.Has("--size")) size = ParseSize(a.Get("--size"));
  const int step = a.Has("--step") ? ParseInt(a.Get("--step"), "--step", 1, 100) : 4;

  render::PicturePair pictures;
  // PicturePair holds plain pointers to these bitmaps, so they are declared here to outlive the
  // rendering calls below.
  Bitmap oldBuiltIn, newBuiltIn;
  if (a.Has("--old")) {
    pictures.oldFile = a.Get("--old");
    pictures.newFile = a.Get("--new");
  }

  if (a.command == "frame") {
    if (!a.Has("--old")) throw UsageError("frame needs --old and --new");
    render::FrameRequest request;
    request.style = ParseInt(a.Get("--style"), "--style", 0, kLastStyle);
    request.progress = {ParseInt(a.Get("--progress"), "--progress", 0, 100)};
    request.step = step;
    // Without --size this stays empty, and RenderFrames takes the size of the old picture.
    request.size = size;
    request.seed = seed;
    // One progress value gives exactly one frame, so front() is valid.
    Write(render::RenderFrames(pictures, request).front(), out);
    return 0;
  }

  const Size frameSize = size.value_or(a.command == "gallery" ? Size{96, 72} : Size{240, 180});
  if (!a.Has("--old")) {
    oldBuiltIn = render::GridPicture(frameSize.width, frameSize.height);
    newBuiltIn = render::GradientPicture(frameSize.width, frameSize.height);
  } else {
    // The pictures are read once and fitted to the frame, so that every cell
    // shows them whole.
    for (auto [file, target] : {std::pair{pictures.oldFile, &oldBuiltIn}, std::pair{pictures.newFile, &newBuiltIn}}) {
      Bitmap loaded;
      LoadPictureByKind(loaded, file, clBlack);
      if (loaded.Empty()) throw std::runtime_error("cannot read picture: " + file);
      *target = ResampleSmooth(loaded, frameSize.width, frameSize.height);
    }
    // RenderFrames prefers a file name to a bitmap; left set, these names would make it load the
    // files again and ignore the fitted bitmaps.
    pictures.oldFile.clear();
    pictures.newFile.clear();
  }
  pictures.oldBitmap = &oldBuiltIn;
  pictures.newBitmap = &newBuiltIn;

  if (a.command == "gallery") {
    const std::vector<int> progress =
        a.Has("--progress") ? ParseProgressList(a.Get("--progress")) : std::vector<int>{25, 50, 75};
    Write(render::Gallery(pictures, frameSize, progress, seed), out);
    return 0;
  }

  render::FrameRequest request;
  request.style = ParseInt(a.Get("--style"), "--style", 0, kLastStyle);
  const int frames = a.Has("--frames") ? ParseInt(a.Get("--frames"), "--frames", 2, 50) : 8;
  // Adding half the divisor rounds to the nearest whole number. With 8 frames the values are 0,
  // 14, 29, 43, 57, 71, 86 and 100. The minimum of 2 frames keeps the divisor above zero.
  for (int i = 0; i < frames; ++i) request.progress.push_back((100 * i + (frames - 1) / 2) / (frames - 1));
  request.step = step;
  request.size = frameSize;
  request.seed = seed;
  Write(render::Strip(pictures, request), out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is looked for before any parsing, so it works in any position and without a valid
  // command.
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--help" || s == "-h") {
      std::string usage = kUsage;
      // The search resumes where the number was put in; digits cannot contain "LAST", so the loop
      // ends.
      for (size_t at = usage.find("LAST"); at != std::string::npos; at = usage.find("LAST", at))
        usage.replace(at, 4, std::to_string(kLastStyle));
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
  }
  try {
    return Run(ParseArgs(argc, argv));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "morvel-render: %s\n(see morvel-render --help)\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvel-render: %s\n", e.what());
    return 1;
  }
}
