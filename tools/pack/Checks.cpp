// The packer's checks of its inputs.
#include "pack/Checks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "core/IniFile.h"
#include "core/Settings.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Text.h"

namespace morvel::pack {
namespace {

// Lower-cases a copy, used as the key wherever names are compared without regard to case. The
// lambda takes unsigned char because tolower is undefined for negative values, which a plain char
// above 127 can be.
std::string Folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Tests for a signature at an offset. The length test comes first, so a file too short for the
// signature is simply no match and compare never gets an offset beyond the end, for which it would
// throw.
bool At(const std::string& bytes, size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.compare(offset, magic.size(), magic) == 0;
}

// An MPEG audio frame header: 11 sync bits, a layer (1 to 3), a bit-rate index
// other than 15 and a sampling rate other than the reserved one. AAC's ADTS
// frames have layer 0 and so do not pass.
bool MpegFrameAt(const std::string& b, size_t at) {
  // The test reads three bytes but asks for the whole four-byte header. For example FF FB 90 00
  // passes: sync bits set, layer bits 01, bit-rate index 9, sampling index 0. FF F1 fails, its
  // layer bits being 00.
  if (b.size() < at + 4) return false;
  const auto u = [&](size_t i) { return static_cast<uint8_t>(b[at + i]); };
  return u(0) == 0xFF && (u(1) & 0xE0) == 0xE0 && ((u(1) >> 1) & 3) != 0 && ((u(2) >> 4) & 0xF) != 0xF &&
         ((u(2) >> 2) & 3) != 3;
}

// A colour as people write it: "#rrggbb".
std::string Range(const SettingInfo& info) {
  return std::to_string(info.minimum) + " to " + std::to_string(info.maximum);
}

// The finding for a style list: pieces that are no style number, and text after
// the last comma, which is never read.
std::string CheckEffectList(std::string_view list) {
  // Each piece between start and the next comma is checked, and the first bad one ends the search.
  // In "3,x,5" the piece "3" is parsed, start moves to 2, and "x" is reported; the 5 is not
  // reached.
  size_t start = 0;
  for (size_t comma = list.find(','); comma != std::string_view::npos; comma = list.find(',', start)) {
    const std::string_view piece = list.substr(start, comma - start);
    const auto number = ParseIniInteger(piece);
    if (!number || *number < 0 || *number > kLastStyle)
      return "\"" + std::string(piece) + "\" is not a style number (0 to " + std::to_string(kLastStyle) + ")";
    start = comma + 1;
  }
  // What is left has no comma behind it. Leading blanks are dropped so that "1,2, " is accepted,
  // while "1, 2" yields the finding for "2". An empty list passes.
  std::string_view rest = list.substr(start);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty())
    return "the text after the last comma (\"" + std::string(rest) + "\") is ignored; end each number with a comma";
  return {};
}

// The finding for one value of a catalogued key, empty when it is sound.
std::string CheckValue(const SettingInfo& info, const std::string& value) {
  // The opening bracket is missing here on purpose of the callers below: each message puts "[" in
  // front of shown.
  const std::string shown = info.section + "] " + info.key + "=" + value;
  switch (info.type) {
    case SettingType::Text:
      return {};
    case SettingType::EffectList: {
      const std::string finding = CheckEffectList(value);
      return finding.empty() ? finding : "[" + info.section + "] " + info.key + ": " + finding;
    }
    case SettingType::Color:
      if (!ParseColorSetting(value))
        return "[" + shown + " is not a colour (a number 0x00BBGGRR or #rrggbb); the saver uses " + info.defaultText;
      return {};
    default:
      break;
  }
  // The types that are left are all read as integers, so one parse serves them; the type only
  // changes the wording when it fails.
  const auto number = ParseIniInteger(value);
  if (!number)
    return "[" + shown + " is not " + (info.type == SettingType::Bool ? "0 or 1" : "an integer") + "; the saver uses " +
           info.defaultText;
  // A minimum above the maximum means the setting has no range, and the test is then skipped.
  if (info.minimum <= info.maximum && (*number < info.minimum || *number > info.maximum))
    return "[" + shown + " is outside " + Range(info) + (info.allowed.empty() ? "" : " (" + info.allowed + ")");
  // Reached by a byte setting whose catalogue range is absent or wider than a byte. 300, for
  // instance, is 256 + 44, so its low 8 bits give 44.
  if (info.type == SettingType::Byte && (*number < 0 || *number > 255))
    return "[" + shown + " is outside 0 to 255; only its low 8 bits count";
  return {};
}

// The closest of the candidates, when it is close enough to be a slip.
std::optional<std::string> Closest(std::string_view name, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  // The limit grows with the name: two edits are accepted for names of up to 8 characters, and a
  // third of the length after that, so 12 characters allow 4. The 1 is added because the
  // comparison below is strict. On a tie the earlier candidate stays.
  size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
  for (const std::string& candidate : candidates) {
    const size_t d = EditDistance(name, candidate);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

}  // namespace

// Counts the insertions, deletions and substitutions that turn a into b, ignoring case. It keeps
// one row of the usual table: after round i, row[j] is the distance between the first i characters
// of a and the first j of b.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  // Before any character of a is used, reaching j characters of b takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] must be saved before it is overwritten, as it is the diagonal neighbour of
      // the next column.
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The three choices are dropping a character of a, inserting one of b, or pairing the two,
      // which is free when they match. For "ab" and "b" the first round leaves 1 in the last
      // column, and the second pairs the two b's on the diagonal 1, so the result is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Tells the kind of a file from its leading bytes, trying distinct signatures first and the weaker
// tests last. A file that cannot be opened gives Unknown, the same as one that is not recognised.
ContentKind SniffContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ContentKind::Unknown;
  // The furthest signature is four bytes at offset 1080, hence 1084. A shorter file is no error:
  // the buffer is cut to the bytes actually read, and the tests check against that length.
  std::string b(1084, '\0');
  in.read(b.data(), static_cast<std::streamsize>(b.size()));
  b.resize(static_cast<size_t>(in.gcount()));
  const auto u = [&](size_t i) { return i < b.size() ? static_cast<uint8_t>(b[i]) : 0; };

  if (At(b, 0, "\xFF\xD8\xFF")) return ContentKind::Jpeg;
  if (At(b, 0, "\x89PNG\r\n\x1a\n")) return ContentKind::Png;
  if (At(b, 0, "GIF87a") || At(b, 0, "GIF89a")) return ContentKind::Gif;
  if (At(b, 0, "BM") && b.size() >= 26) return ContentKind::Bmp;
  // The lengths are given because these signatures contain a zero byte, at which a string_view
  // made from the bare literal would end.
  if (At(b, 0, std::string_view("II*\0", 4)) || At(b, 0, std::string_view("MM\0*", 4))) return ContentKind::Tiff;
  // RIFF is a container shared by several formats: bytes 4 to 7 hold a size, and the type at
  // offset 8 decides between picture, sound and MIDI.
  if (At(b, 0, "RIFF") && At(b, 8, "WEBP")) return ContentKind::WebP;
  if (At(b, 0, "RIFF") && At(b, 8, "WAVE")) return ContentKind::Wav;
  if (At(b, 0, "RIFF") && At(b, 8, "RMID")) return ContentKind::Midi;
  if (At(b, 0, "MThd")) return ContentKind::Midi;
  if (At(b, 0, "OggS")) return ContentKind::Ogg;
  if (At(b, 0, "fLaC")) return ContentKind::Flac;
  if (At(b, 0, "FORM") && (At(b, 8, "AIFF") || At(b, 8, "AIFC"))) return ContentKind::Aiff;
  if (At(b, 0, "ID3") || MpegFrameAt(b, 0)) return ContentKind::Mp3;
  if (At(b, 0, "Extended Module: ") || At(b, 44, "SCRM") || At(b, 0, "IMPM") || At(b, 1080, "M.K.") ||
      At(b, 1080, "M!K!") || At(b, 1080, "FLT4") || At(b, 1080, "4CHN") || At(b, 1080, "6CHN") ||
      At(b, 1080, "8CHN"))
    return ContentKind::Module;
  // A TGA: colour-map flag 0 or 1, a known image type and a known pixel depth.
  if (AsciiUpper(ExtractFileExt(path)) == ".TGA" && b.size() >= 18 && u(1) <= 1) {
    // This format has no signature at its start, so the extension is required as well and the test
    // comes last. Type 2 with depth 24 passes; type 2 with depth 12 does not.
    const uint8_t type = u(2), depth = u(16);
    if ((type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) &&
        (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32))
      return ContentKind::Tga;
  }
  return ContentKind::Unknown;
}

const char* ContentKindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::Unknown: return "unknown";
    case ContentKind::Jpeg: return "JPEG";
    case ContentKind::Png: return "PNG";
    case ContentKind::Gif: return "GIF";
    case ContentKind::Bmp: return "BMP";
    case ContentKind::Tiff: return "TIFF";
    case ContentKind::WebP: return "WebP";
    case ContentKind::Tga: return "TGA";
    case ContentKind::Mp3: return "MP3";
    case ContentKind::Ogg: return "Ogg";
    case ContentKind::Wav: return "WAV";
    case ContentKind::Flac: return "FLAC";
    case ContentKind::Midi: return "MIDI";
    case ContentKind::Aiff: return "AIFF";
    case ContentKind::Module: return "tracker module";
  }
  return "";
}

// Both tests rest on the order of the enumeration: the picture kinds must stand together from Jpeg
// to Tga, and everything from Mp3 onwards must be a song. A new kind has to be placed accordingly.
bool IsPictureKind(ContentKind kind) { return kind >= ContentKind::Jpeg && kind <= ContentKind::Tga; }
bool IsSongKind(ContentKind kind) { return kind >= ContentKind::Mp3; }

// Gives the kind that the extension promises, without opening the file. The keys are upper case
// with the dot, matching the converted extension, so "a.jpeg" and "A.JPG" both give Jpeg.
ContentKind PictureKindOfName(const std::string& name) {
  static const std::map<std::string, ContentKind> kByExtension = {
      {".JPG", ContentKind::Jpeg}, {".JPEG", ContentKind::Jpeg}, {".JPE", ContentKind::Jpeg},
      {".JFIF", ContentKind::Jpeg}, {".JIF", ContentKind::Jpeg}, {".GIF", ContentKind::Gif},
      {".BMP", ContentKind::Bmp},  {".DIB", ContentKind::Bmp},   {".PNG", ContentKind::Png},
      {".WEBP", ContentKind::WebP}, {".TIF", ContentKind::Tiff}, {".TIFF", ContentKind::Tiff},
      {".TGA", ContentKind::Tga},
  };
  const auto found = kByExtension.find(AsciiUpper(ExtractFileExt(name)));
  return found == kByExtension.end() ? ContentKind::Unknown : found->second;
}

// Compares what the content is with what the name says and returns one finding, or an empty string
// when they agree. Content is judged first, since the later messages name the kind that was found.
std::string CheckPicture(const std::string& path) {
  const ContentKind kind = SniffContent(path);
  if (IsSongKind(kind))
    return path + ": " + ContentKindName(kind) + " sound, not a picture; the saver cannot show it";
  if (!IsPictureKind(kind)) return path + ": not a picture by its content; the saver cannot show it";
  const ContentKind byName = PictureKindOfName(path);
  const std::string extension = ExtractFileExt(path);
  if (byName == ContentKind::Unknown)
    return path + ": a " + std::string(ContentKindName(kind)) + " picture, but the saver shows no file named \"" +
           (extension.empty() ? std::string("(no extension)") : "*" + extension) + "\"; rename it to ." +
           Folded(ContentKindName(kind));
  // PNG bytes in "beach.jpg" end up here: the content says Png, the name Jpeg, and the advice is
  // ".png". The suggested extensions are the lower-cased kind names, each of which is in the table
  // of PictureKindOfName.
  if (byName != kind)
    return path + ": a " + std::string(ContentKindName(kind)) + " picture under a name the saver decodes as " +
           ContentKindName(byName) + "; it cannot show it (rename it to ." + Folded(ContentKindName(kind)) + ")";
  return {};
}

// Checks the content as CheckPicture does, but the name matters only for ".mp3". With
// mp3ThroughMediaPlayer set, other sound under that name brings no finding.
std::string CheckSong(const std::string& path, bool mp3ThroughMediaPlayer) {
  const ContentKind kind = SniffContent(path);
  if (IsPictureKind(kind))
    return path + ": a " + std::string(ContentKindName(kind)) + " picture, not a song; the saver cannot play it";
  if (!IsSongKind(kind)) return path + ": not a song by its content; the saver cannot play it";
  // ".mp3" names go to the MP3 decoder library, which plays MPEG audio only.
  if (kind != ContentKind::Mp3 && !mp3ThroughMediaPlayer && AsciiUpper(ExtractFileExt(path)) == ".MP3")
    return path + ": " + ContentKindName(kind) + " sound under a \".mp3\" name; the MP3 player cannot play it";
  return {};
}

// Walks the sections and keys of a settings file and returns a finding for each problem, labelled
// with the given text; an empty list means none was found. Problems are collected rather than
// thrown, so one bad key does not hide the next.
std::vector<std::string> CheckSettings(const IniFile& ini, const std::string& label) {
  std::vector<std::string> findings;
  auto report = [&](const std::string& text) { findings.push_back(label + ": " + text); };

  std::vector<std::string> sectionNames;
  for (const SettingsSectionInfo& s : SettingsSections()) sectionNames.push_back(s.name);
  auto knownSection = [&](const std::string& name) {
    return std::any_of(sectionNames.begin(), sectionNames.end(),
                       [&](const std::string& known) { return Folded(known) == Folded(name); });
  };

  std::map<std::string, bool> sectionsSeen;  // a section given twice is one section
  for (const std::string& section : ini.ReadSections()) {
    // Looking up a new name inserts it as false, so only the first appearance goes on; "Set" and
    // "SET" share one entry.
    if (sectionsSeen[Folded(section)]) continue;
    sectionsSeen[Folded(section)] = true;
    if (!knownSection(section)) {
      const auto suggestion = Closest(section, sectionNames);
      report("unknown section [" + section + "]" +
             (suggestion ? " (did you mean [" + *suggestion + "]?)" : "") + "; the saver does not read it");
      continue;
    }
    const std::string folded = Folded(section);
    if (folded != "set" && folded != "caption") {
      // Per-picture sections: their values have a format of their own.
      if (folded != "effects" && folded != "intervals") continue;
      // Here the keys are not looked up in the catalogue, only the values are checked: a style
      // list for "effects", an integer for "intervals".
      for (const std::string& key : ini.ReadSection(section)) {
        const std::string value = ini.ReadString(section, key, "");
        const std::string finding =
            folded == "effects" ? CheckEffectList(value)
                                : (ParseIniInteger(value) ? "" : "is not a whole number of seconds");
        if (!finding.empty()) report("[" + section + "] " + key + "=" + value + ": " + finding);
      }
      continue;
    }
    // The candidates for a suggestion are limited to this section's keys; a key known elsewhere
    // gets a message of its own.
    std::vector<std::string> keysHere;
    for (const SettingInfo& info : SettingsCatalogue())
      if (Folded(info.section) == folded) keysHere.push_back(info.key);
    std::map<std::string, int> seen;
    for (const std::string& key : ini.ReadSection(section)) {
      // Comparing with exactly 2 reports a repeated key once, however often it returns. The line
      // below then skips each repeat, so a value is checked a single time.
      if (++seen[Folded(key)] == 2)
        report("[" + section + "] " + key + " is given twice; only the first counts");
      if (seen[Folded(key)] > 1) continue;
      const SettingInfo* info = FindSetting(section, key);
      if (info == nullptr) {
        // A key that exists in another section was probably put in the wrong place, so this is
        // tried before spelling. The loop runs to the end, so if several sections have the key,
        // the last in the catalogue is named.
        const SettingInfo* elsewhere = nullptr;
        for (const SettingInfo& other : SettingsCatalogue())
          if (Folded(other.key) == Folded(key)) elsewhere = &other;
        if (elsewhere != nullptr) {
          report("[" + section + "] " + key + " belongs in section [" + elsewhere->section +
                 "]; here the saver does not read it");
        } else {
          const auto suggestion = Closest(key, keysHere);
          report("[" + section + "] unknown key " + key + (suggestion ? " (did you mean " + *suggestion + "?)" : "") +
                 "; the saver does not read it");
        }
        continue;
      }
      // CheckValue writes section and key into its message itself, so the finding is reported
      // without adding them, unlike those of the per-picture sections above.
      const std::string finding = CheckValue(*info, ini.ReadString(section, key, ""));
      if (!finding.empty()) report(finding);
    }
  }
  return findings;
}

}  // namespace morvel::pack
