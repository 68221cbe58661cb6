// The seed inputs of each target, made from the project's own writers and a few
// bytes laid out by hand: small, valid, and reaching the main paths.
#include "FuzzEntries.h"
#include "core/IniFile.h"
#include "core/Package.h"
#include "platform/image/Encode.h"
#include "platform/sys/Files.h"
#include "platform/sys/Zip.h"

namespace morvel::fuzz {
namespace {

using Seed = std::pair<std::string, std::string>;

// An xorshift generator, so the same size and seed give the same bytes on every run. The + 1 turns
// seed 0 into state 1: a zero state would stay zero and fill the string with zero bytes.
std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Writes a file through `write`, returns its bytes and removes it.
template <typename Write>
std::string BytesOf(const std::string& name, Write write) {
  const std::string path = ScratchFolder() + "seed-" + name;
  write(path);
  // A file that cannot be read gives an empty seed, not an error.
  std::string bytes = ReadWholeFile(path).value_or("");
  // Removing the file lets the next call use the same name, as each ZipBytes call does.
  RemoveFile(path);
  return bytes;
}

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& members,
                     ZipMethod method = ZipMethod::Deflate) {
  // The writer is destroyed when the lambda returns, so BytesOf reads the archive only after the
  // commit and the writer's end.
  return BytesOf("archive.zip", [&](const std::string& path) {
    ZipWriter writer(path);
    for (const auto& [name, bytes] : members) writer.AddBytes(name, bytes, method);
    writer.Commit();
  });
}

// Three bytes per pixel, each channel rising at its own rate. The casts wrap: at x = 7 the first
// byte is 280 - 256 = 24, so wider pictures also get sharp edges.
Bitmap Gradient(int32_t w, int32_t h) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      p[3 * x] = static_cast<uint8_t>(x * 40);
      p[3 * x + 1] = static_cast<uint8_t>(y * 50);
      p[3 * x + 2] = static_cast<uint8_t>((x + y) * 20);
    }
  }
  return b;
}

// Low byte first, whatever the host's byte order. Put32 builds on this: 0x12345678 becomes 78 56
// 34 12.
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

// An uncompressed 2 x 2 RGB TIFF, little-endian, in one strip.
std::string TinyTiff() {
  struct Tag {
    uint16_t tag, type;
    uint32_t count, value;
  };
  constexpr uint32_t kEntries = 10, kIfd = 8;
  // Offsets from the start of the file: 8 + 2 for the entry count + 10 * 12 for the entries + 4
  // for the next-directory offset puts kBits at 134. Three 16-bit numbers follow, so kPixels is
  // 140. Adding a tag means raising kEntries, which moves both.
  constexpr uint32_t kBits = kIfd + 2 + kEntries * 12 + 4, kPixels = kBits + 6;
  // TIFF wants the entries in ascending tag order. A value that fits in four bytes stands in the
  // entry itself; the three 16-bit sample sizes need six, so tag 258 holds the offset kBits
  // instead. The strip's 12 bytes are 2 * 2 pixels * 3 samples.
  const Tag tags[kEntries] = {{256, 3, 1, 2},     {257, 3, 1, 2},      {258, 3, 3, kBits}, {259, 3, 1, 1},
                              {262, 3, 1, 2},     {273, 4, 1, kPixels}, {277, 3, 1, 3},    {278, 3, 1, 2},
                              {279, 4, 1, 12},    {284, 3, 1, 1}};
  // The explicit length keeps the zero byte, which would otherwise end the literal; the pixel
  // strings need theirs for the same reason.
  std::string s = std::string("II*\0", 4);
  Put32(s, kIfd);
  Put16(s, kEntries);
  for (const Tag& t : tags) {
    Put16(s, t.tag);
    Put16(s, t.type);
    Put32(s, t.count);
    // A 16-bit value may go out as 32 bits because in little-endian order it lands in the first
    // two bytes of the field, where TIFF looks for it.
    Put32(s, t.value);
  }
  // A zero next-directory offset ends the chain.
  Put32(s, 0);
  for (int i = 0; i < 3; ++i) Put16(s, 8);
  s += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
  return s;
}

// A 2 x 2 true-colour TGA, rows from the top.
std::string TinyTga() {
  std::string s(18, '\0');
  // Width and height are 16-bit fields whose high bytes stay zero. The pixels are stored blue,
  // green, red, so 00 00 FF is red and the picture matches the one in TinyTiff.
  s[2] = 2;
  s[12] = 2;
  s[14] = 2;
  s[16] = 24;
  s[17] = 0x20;
  s += std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\xFF\xFF\xFF", 12);
  return s;
}

// Beyond the typical file, these cover bare line feeds, sections and keys repeated in another
// case, a byte order mark before text that is not valid UTF-8, a key ahead of any section, and an
// unclosed header.
std::vector<Seed> SettingsSeeds() {
  return {
      {"typical.002",
       "[Set]\r\nImageInterval=5\r\nEffectSpeed2=3\r\nImageSequence=2\r\nPlayMusic=1\r\nBackgroundColor=0x00FF00\r\n"
       "useeffects=1,2,3,150\r\n[Caption]\r\nPosition=2\r\nFontName=DejaVu Sans\r\nFontSize=14\r\n"
       "FontColor=#ff0000\r\n[Pictures]\r\na.jpg=1\r\n(Resource) b.png=1\r\n[Captions]\r\na.jpg=Sunset\r\n"
       "[Intervals]\r\na.jpg=7\r\n"},
      {"unix-comments.002",
       "; saver settings\n[set]\nimageinterval = -12 \nImageInterval=9\n[Set]\nClearOldImage=0x1\n\n"
       "[Caption]\nFontColor=255\nX=-3\n[Other]\nkey=with=equals\n"},
      {"boms-1252.002",
       std::string("\xEF\xBB\xBF[Set]\r\nImageInterval=0xFFFFFFFF\r\n[Captions]\r\n\xE9t\xE9.jpg=caf\xE9\r\n")},
      {"no-section.002", "loose=1\r\n[Set\r\n=value\r\n[]\r\nImageSize=300\r\n"},
  };
}

// The key name Fuzz.scr must match the program name UserSettingsInput reads by; one seed spells it
// in another case. The damaged text has a seven-digit dword, an unclosed string and header, and a
// hex value whose continuation line never comes.
std::vector<Seed> UserSettingsSeeds() {
  return {
      {"typical.reg",
       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Fuzz.scr]\r\n\"ImageInterval\"=dword:00000005\r\n"
       "\"PlayMusic\"=dword:00000000\r\n\"CaptionForceHide\"=dword:00000001\r\n\"FlashColor\"=dword:00ff8000\r\n"
       "@=\"C:\\\\Program Files\\\\morvel\"\r\n\"Title\"=\"a \\\"quoted\\\" name\"\r\n"
       "\"Raw\"=hex:01,02,\\\r\n  03,04\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quenfor\\MorvelPro]\r\n@=\"/opt/x\"\r\n"},
      {"damaged.reg",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quenfor\\fuzz.SCR]\n\"imageinterval\"=dword:0000000\n"
       "\"VideoSize\"=dword:00000002\n\"Cut\"=\"no end\n[-HKEY_CURRENT_USER\\Gone]\n\"x\"=dword:00000001\n"
       "[HKEY_CURRENT_USER\\Software\\Quenfor\\Fuzz.scr\n\"ShowCursor\"=dword:00000001\n"
       "[HKEY_CURRENT_USER\\Other]\n\"Multi\"=hex(7):41,00,\\\n"},
      {"wrong-type.reg",
       std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Fuzz.scr]\r\n\"MouseMoveExit\"=dword:00000001\r\n"
                   "\"ImageSize\"=\"big\"\r\n\"Caf\xE9\"=\"1252\"\r\n")},
  };
}

std::vector<Seed> PackageSeeds() {
  std::string file = Noise(3000, 7);
  IniFile ini;
  ini.LoadFromText(
      "[Set]\r\nImageInterval=4\r\nShowSplash=1\r\nSplashImage=splash.gif\r\n[Pictures]\r\na.png=1\r\nb.gif=1\r\n"
      "..\\..\\up.png=1\r\n(Resource) notes.txt=1\r\n[Music]\r\nsong.mp3=0\r\n");
  // Appends one member and records where it lies: name_1 is its first byte, name_2 the byte after
  // its last. The noise is already in place, so a.png starts at 3000; b.gif, stored raw, spans
  // exactly 40 bytes and is marked in notzip.
  auto add = [&](const std::string& name, const std::string& bytes, bool plain) {
    const auto first = static_cast<int32_t>(file.size());
    file += bytes;
    ini.WriteInteger("zippos", name + "_1", first);
    ini.WriteInteger("zippos", name + "_2", static_cast<int32_t>(file.size()));
    if (plain) ini.WriteBool("notzip", name, true);
  };
  const std::string png = BytesOf("a.png", [](const std::string& path) { EncodePng({Gradient(3, 2), {}}, path); });
  add("a.png", ZipBytes({{"a.png", png}}), false);
  add("b.gif", Noise(40, 3), true);
  // Here the member names climb out of their folder, and one entry is an empty directory.
  add("up.png", ZipBytes({{"../../up.png", png}, {"pics/", ""}}, ZipMethod::Store), false);
  add("notes.txt", ZipBytes({{"notes.txt", "hello"}}), false);
  add("splash.gif", ZipBytes({{"..\\splash.gif", "GIF89a"}}), false);
  add("MPEGDLL.DLL", ZipBytes({{"MPEGDLL.DLL", Noise(64, 9)}}), false);
  // Taken only after the last add, since the text must hold every offset. The marker and settings
  // archive go behind the members, so they shift none of them.
  const std::string settings = ini.ToText();
  std::string withPackage = file + kPackageMarker + "Fuzz.ini**" + ZipBytes({{"Fuzz.ini", settings}});
  // The second file reuses settings whose offsets start at 3000, though only 500 bytes of noise
  // precede its marker, and its name after the marker differs from the archive member's.
  return {
      {"saver.scr", withPackage},
      {"bare-name.scr", Noise(500, 2) + kPackageMarker + "../x.ini**" + ZipBytes({{"x.ini", settings}})},
  };
}

std::vector<Seed> PictureSeeds() {
  std::vector<Seed> seeds;
  seeds.push_back({"gradient.png", BytesOf("p.png", [](const std::string& path) {
                     // One alpha byte per pixel: 4 * 3 = 12.
                     DecodedImage image{Gradient(4, 3), std::vector<uint8_t>(12, 128)};
                     EncodePng(image, path);
                   })});
  seeds.push_back({"gradient.jpg", BytesOf("p.jpg", [](const std::string& path) {
                     // Neither side is a multiple of 16, and 17 rows leave a single row in the
                     // last line of 8 x 8 blocks, so partly filled blocks are covered.
                     EncodeJpeg(Gradient(24, 17), path, 80);
                   })});
  seeds.push_back({"gradient.bmp", BytesOf("p.bmp", [](const std::string& path) {
                     EncodeBmp(Gradient(3, 2), path);
                   })});
  seeds.push_back({"alpha.bmp", BytesOf("q.bmp", [](const std::string& path) {
                     EncodeBmp(DecodedImage{Gradient(2, 2), {0, 255, 128, 255}}, path);
                   })});
  seeds.push_back({"screen.gif", BytesOf("p.gif", [](const std::string& path) {
                     // The 2 x 2 picture is smaller than its 4 x 3 screen and starts one column
                     // in. Its four indices stay within the three palette entries; index 2, the
                     // third pixel, is the transparent one.
                     GifPicture gif;
                     gif.screenWidth = 4;
                     gif.screenHeight = 3;
                     gif.left = 1;
                     gif.width = 2;
                     gif.height = 2;
                     gif.indices = {0, 1, 2, 1};
                     gif.palette = {0x0000FF, 0x00FF00, 0xFF0000};
                     gif.transparentIndex = 2;
                     gif.interlaced = true;
                     EncodeGif(gif, path);
                   })});
  seeds.push_back({"tiny.tif", TinyTiff()});
  seeds.push_back({"tiny.tga", TinyTga()});
  // The smallest lossless and lossy WebP pictures, one pixel each.
  seeds.push_back({"lossless.webp", std::string("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88"
                                                "\xfe\x07\0",
                                                34)});
  seeds.push_back({"lossy.webp", std::string("RIFF\x22\0\0\0WEBPVP8 \x16\0\0\0\x30\x01\0\x9d\x01\x2a\x01\0\x01\0"
                                             "\x0e\xc0\xfe\x25\xa4\0\x03\x70\0\0\0\0",
                                             42)});
  return seeds;
}

}  // namespace

// The names must match those in Targets(); an unknown one gets an empty list. Package and picture
// seeds are built through files in the scratch folder, the other two in memory.
std::vector<std::pair<std::string, std::string>> Seeds(std::string_view target) {
  if (target == "settings") return SettingsSeeds();
  if (target == "user-settings") return UserSettingsSeeds();
  if (target == "package") return PackageSeeds();
  if (target == "picture") return PictureSeeds();
  return {};
}

}  // namespace morvel::fuzz
