// Making a saver: the run-time program followed by a package with the settings
// file, the pictures, the songs and any further files.
//
//   | run-time | item | item | ... | [zero padding] | #morvel# | name | ** | tail ZIP |
//
// Each item is a ZIP archive with one member (the file under its stored name), or
// the file's own bytes for the names given as plain. The settings file carries the
// "Pictures" and "Music" lists and, in sections "zippos" and "notzip", where each
// item lies and how it is stored. Everything from the marker on must lie within
// the final 150000 bytes, and no other copy of the marker may stand in that
// stretch before it: when an item's bytes there contain one, zero padding moves
// the stretch to start at the marker.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvel::pack {

// An input the packer cannot use, or an output it cannot write. The text is the
// message for the user.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PackOptions {
  std::string runtime;       // the run-time program
  std::string output;        // the saver to write
  std::string settingsFile;  // empty: a settings file with the defaults
  std::string settingsName;  // empty: the settings file's name, else the saver's name + ".ini"
  std::vector<std::string> pictures;      // files, or folders whose files are all taken
  std::vector<std::string> pictureLists;  // text files naming one picture a line
  std::vector<std::string> music;
  std::vector<std::string> musicLists;
  std::vector<std::string> files;    // packaged but not listed (banner, readme.txt, ...)
  // The MP3 decoder library, packaged as the plain item "MPEGDLL.DLL". Empty: when
  // a song is an MP3, the library beside the run-time (DecoderBeside), unless
  // noDecoder leaves it out.
  std::string decoder;
  bool noDecoder = false;
  std::vector<std::string> plain;    // item names stored as plain bytes
  // Any warning refuses the pack: PackError, nothing written.
  bool strict = false;
};

// Called after each item with the bytes packed so far and in total.
using PackProgress = std::function<void(uint64_t done, uint64_t total, const std::string& item)>;

// Called with each warning, one line of text naming the file or key, before
// anything is written.
using PackWarning = std::function<void(const std::string& warning)>;

struct PackResult {
  size_t items = 0;
  uint64_t bytes = 0;  // size of the saver
  std::string decoder;  // the decoder library packed, empty for none
  // Songs in MP3 and no decoder library packed: the saver plays them only where
  // the library is installed.
  bool mp3WithoutDecoder = false;
  // What the saver will not do as the inputs may have meant: files that are not
  // pictures or songs, no pictures at all, skipped subfolders, songs that will
  // not play, settings the run-time does not read or cannot parse.
  std::vector<std::string> warnings;
};

// The decoder library in the run-time's folder, where the run-time loads it
// from ("libmpegdll.so", or "mpegdll.dll" in any case); empty when there is none.
std::string DecoderBeside(const std::string& runtime);

// Writes the saver. The output is written under a temporary name and renamed when
// complete, so it is either the whole saver or left as it was. Throws PackError;
// with options.strict also when there is any warning, after passing them all to
// `warn`.
PackResult Pack(const PackOptions& options, const PackProgress& progress = {}, const PackWarning& warn = {});

// The name an input file is stored under: its file name with ':' and '\' (which
// settings paths read as folder separators) turned into '_'.
std::string StoredName(const std::string& path);

}  // namespace morvel::pack
