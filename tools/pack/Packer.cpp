// The packer: collects the inputs, writes the items and the tail, and checks that
// the run-time will find everything it wrote.
#include "pack/Packer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/IniFile.h"
#include "core/Package.h"
#include "pack/Checks.h"
#include "platform/sys/TempFile.h"
#include "platform/sys/Zip.h"

namespace fs = std::filesystem;

namespace morvel::pack {
namespace {

constexpr int64_t kMaxOffset = INT32_MAX;  // offsets are stored as signed 32-bit integers

struct Input {
  std::string path;  // the file to read
  std::string name;  // stored name: the member name and, "=" written "**", the list entry
  std::string item;  // item name in "zippos"
  enum class List { Pictures, Music, None } list = List::None;
  bool plain = false;
  uint64_t size = 0;
};

std::string Fold(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

uint64_t SizeOf(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) throw PackError("missing file: " + path);
  std::ifstream probe(path, std::ios::binary);
  if (!probe) throw PackError("cannot read " + path);
  const auto size = fs::file_size(path, error);
  if (error) throw PackError("cannot read " + path);
  return size;
}

// A file, or every file directly inside a folder in name order. Subfolders are
// not searched; each one skipped, and a folder that gives no file, is a warning.
std::vector<std::string> Expand(const std::string& path, const char* option, std::vector<std::string>& warnings) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    std::vector<std::string> files, skipped;
    for (const auto& entry : fs::directory_iterator(path, error)) {
      if (entry.is_regular_file())
        files.push_back(entry.path().string());
      else if (entry.is_directory())
        skipped.push_back(entry.path().string());
    }
    if (error) throw PackError("cannot read the folder " + path);
    std::sort(files.begin(), files.end());
    std::sort(skipped.begin(), skipped.end());
    for (const std::string& folder : skipped)
      warnings.push_back(folder + ": subfolder skipped (" + option + " takes only the files directly in " + path + ")");
    if (files.empty()) warnings.push_back(path + ": no files in this folder");
    return files;
  }
  if (!fs::exists(path, error)) throw PackError("missing file: " + path);
  return {path};
}

// One path a line; blank lines and lines starting with "#" are skipped; a relative
// path is taken from the list's own folder.
std::vector<std::string> ReadList(const std::string& listFile, const char* what) {
  std::ifstream in(listFile, std::ios::binary);
  if (!in) throw PackError(std::string("cannot read the ") + what + " list " + listFile);
  std::vector<std::string> paths;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    fs::path path = line.substr(start);
    if (path.is_relative()) path = fs::path(listFile).parent_path() / path;
    paths.push_back(path.string());
  }
  if (in.bad()) throw PackError(std::string("cannot read the ") + what + " list " + listFile);
  return paths;
}

// Appends a file's bytes to the output stream.
void AppendFile(std::ofstream& out, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("cannot read " + path);
  std::vector<char> buffer(256 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0) out.write(buffer.data(), in.gcount());
  }
  if (in.bad()) throw PackError("cannot read " + path);
}

// Removes a scratch file when it goes out of scope.
struct Scratch {
  std::string path;
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
  }
};

Scratch NewScratch(const std::string& prefix, const std::string& suffix) {
  auto path = WriteUniqueFile(prefix, suffix, "");
  if (!path) throw PackError("cannot write beside " + prefix);
  return Scratch{*path};
}

}  // namespace

std::string DecoderBeside(const std::string& runtime) {
  const fs::path folder = fs::absolute(runtime).parent_path();
  std::error_code error;
  if (fs::is_regular_file(folder / "libmpegdll.so", error)) return (folder / "libmpegdll.so").string();
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && Fold(entry.path().filename().string()) == "mpegdll.dll")
      return entry.path().string();
  }
  return {};
}

std::string StoredName(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  std::replace(name.begin(), name.end(), ':', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  return name;
}

PackResult Pack(const PackOptions& options, const PackProgress& progress, const PackWarning& warn) {
  if (options.runtime.empty()) throw PackError("no run-time program given");
  if (options.output.empty()) throw PackError("no output file given");
  const uint64_t runtimeSize = SizeOf(options.runtime);
  {
    // A run-time that already carries a package would hide the new one.
    std::ifstream in(options.runtime, std::ios::binary);
    const uint64_t start = runtimeSize > kPackageSearchSize ? runtimeSize - kPackageSearchSize : 0;
    std::string tail(runtimeSize - start, '\0');
    in.seekg(static_cast<std::streamoff>(start));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    // A stray copy of the marker bytes is harmless (the padding below deals with it);
    // a marker followed by a settings file name, "**" and a ZIP archive is a package.
    for (size_t at = tail.find(kPackageMarker); at != std::string::npos; at = tail.find(kPackageMarker, at + 1)) {
      const size_t separator = tail.find("**", at);
      if (separator != std::string::npos && separator - at < 300 &&
          tail.compare(separator + 2, 4, "PK\x03\x04") == 0)
        throw PackError("the run-time " + options.runtime + " already carries a package");
    }
  }

  // The inputs, in the order they are written.
  std::vector<Input> inputs;
  auto add = [&](const std::string& path, Input::List list, std::string name) {
    Input input;
    input.path = path;
    input.name = std::move(name);
    input.list = list;
    input.size = SizeOf(path);
    inputs.push_back(std::move(input));
  };
  std::vector<std::string> warnings;
  auto addAll = [&](const std::vector<std::string>& paths, const std::vector<std::string>& lists, Input::List list,
                    const char* what) {
    const char* option = list == Input::List::Music ? "--music" : "--picture";
    for (const std::string& path : paths)
      for (const std::string& file : Expand(path, option, warnings)) add(file, list, StoredName(file));
    for (const std::string& listFile : lists)
      for (const std::string& file : ReadList(listFile, what)) add(file, list, StoredName(file));
  };
  addAll(options.pictures, options.pictureLists, Input::List::Pictures, "picture");
  addAll(options.music, options.musicLists, Input::List::Music, "music");
  for (const std::string& file : options.files) add(file, Input::List::None, StoredName(file));
  // Songs in MP3 need the decoder library: the one given, else the one beside the
  // run-time, where the run-time itself finds it. It is stored plain.
  if (options.noDecoder && !options.decoder.empty()) throw PackError("a decoder library was given and left out at once");
  const bool anyMp3 = std::any_of(inputs.begin(), inputs.end(), [](const Input& i) {
    return i.list == Input::List::Music && Fold(fs::path(i.name).extension().string()) == ".mp3";
  });
  std::string decoder = options.decoder;
  if (decoder.empty() && anyMp3 && !options.noDecoder) decoder = DecoderBeside(options.runtime);
  if (!decoder.empty()) add(decoder, Input::List::None, "MPEGDLL.DLL");

  std::set<std::string> plain;
  for (const std::string& name : options.plain) plain.insert(Fold(name));
  std::set<std::string> seen;
  for (Input& input : inputs) {
    if (input.name.empty() || input.name == "." || input.name == "..")
      throw PackError("no usable file name: " + input.path);
    if (input.name.find("**") != std::string::npos)
      throw PackError("a name containing \"**\" cannot be packed: " + input.path);
    input.item = Replace(input.name, "=", "**");
    // Settings keys are matched without regard to case, so two such names would be one item.
    if (!seen.insert(Fold(input.item)).second)
      throw PackError("two files are stored under the name " + input.name + " (" + input.path + ")");
    input.plain = plain.count(Fold(input.name)) > 0 || plain.count(Fold(input.item)) > 0 ||
                  (input.list == Input::List::None && input.name == "MPEGDLL.DLL" && input.path == decoder);
  }

  // The settings file.
  IniFile ini;
  std::string settingsName = options.settingsName;
  if (!options.settingsFile.empty()) {
    SizeOf(options.settingsFile);
    if (!ini.LoadFromFile(options.settingsFile)) throw PackError("cannot read the settings file " + options.settingsFile);
    if (settingsName.empty()) settingsName = fs::path(options.settingsFile).filename().string();
    for (std::string& warning : CheckSettings(ini, options.settingsFile)) warnings.push_back(std::move(warning));
  }
  if (settingsName.empty()) settingsName = fs::path(options.output).stem().string() + ".ini";
  if (settingsName.find("**") != std::string::npos)
    throw PackError("a name containing \"**\" cannot be packed: " + settingsName);
  if (settingsName == "." || settingsName == ".." || settingsName.find_first_of("/\\:") != std::string::npos)
    throw PackError("the settings file name must be a bare file name: " + settingsName);
  ini.EraseSection("zippos");
  ini.EraseSection("notzip");
  const bool anyPictures = std::any_of(inputs.begin(), inputs.end(),
                                       [](const Input& i) { return i.list == Input::List::Pictures; });
  const bool anyMusic =
      std::any_of(inputs.begin(), inputs.end(), [](const Input& i) { return i.list == Input::List::Music; });

  // What the saver would not do as the inputs meant, said before anything is
  // written.
  const bool mp3ThroughMediaPlayer = ini.ReadBool("Set", "MediaPlayerMp3", false);
  std::set<std::string> packedItems;
  size_t shown = 0;  // pictures the saver can show
  for (const Input& input : inputs) {
    packedItems.insert(Fold(input.item));
    std::string finding;
    if (input.list == Input::List::Pictures) {
      finding = CheckPicture(input.path);
      if (finding.empty()) ++shown;
    }
    if (input.list == Input::List::Music) finding = CheckSong(input.path, mp3ThroughMediaPlayer);
    if (!finding.empty()) warnings.push_back(std::move(finding));
  }
  if (anyMusic && !ini.ReadBool("Set", "PlayMusic", true))
    warnings.push_back(options.settingsFile + ": PlayMusic=0, so the songs given are packed but not played");
  // Without pictures given, the settings file's own list stays; with a package
  // its entries show only when they name a packed file.
  if (!anyPictures) {
    for (const std::string& entry : ini.ReadSection("Pictures")) {
      if (!ini.ReadBool("Pictures", entry, true)) continue;
      const size_t cut = entry.find_last_of("/\\:");
      const std::string name = cut == std::string::npos ? entry : entry.substr(cut + 1);
      if (packedItems.count(Fold(name)) > 0) ++shown;
    }
  }
  if (shown == 0) warnings.push_back("no pictures to show: the saver will show only its background (see --picture)");
  if (warn)
    for (const std::string& warning : warnings) warn(warning);
  if (options.strict && !warnings.empty())
    throw PackError(std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings") +
                    " and --strict: nothing written");

  if (anyPictures) ini.EraseSection("Pictures");
  if (anyMusic) ini.EraseSection("Music");

  uint64_t total = runtimeSize;
  for (const Input& input : inputs) total += input.size;

  // Everything is written under a temporary name beside the output.
  Scratch part = NewScratch(options.output + ".part-", "");
  std::ofstream out(part.path, std::ios::binary | std::ios::trunc);
  if (!out) throw PackError("cannot write " + options.output);
  AppendFile(out, options.runtime);
  uint64_t done = runtimeSize;
  std::map<std::string, std::pair<int64_t, int64_t>> offsets;
  for (const Input& input : inputs) {
    const auto first = static_cast<int64_t>(out.tellp());
    if (input.plain) {
      AppendFile(out, input.path);
    } else {
      Scratch zip = NewScratch(options.output + ".item-", ".zip");
      ZipWriter writer(zip.path);
      writer.AddFile(input.name, input.path);
      try {
        writer.Commit();
      } catch (const ZipError& error) {
        throw PackError(error.what());
      }
      AppendFile(out, zip.path);
    }
    const auto end = static_cast<int64_t>(out.tellp());
    if (!out) throw PackError("cannot write " + options.output);
    if (end > kMaxOffset) throw PackError("the saver would be larger than 2 GiB at " + input.path);
    offsets[input.item] = {first, end};
    ini.WriteInteger("zippos", input.item + "_1", static_cast<int32_t>(first));
    ini.WriteInteger("zippos", input.item + "_2", static_cast<int32_t>(end));
    if (input.plain) ini.WriteBool("notzip", input.item, true);
    if (input.list == Input::List::Pictures) ini.WriteBool("Pictures", input.item, true);
    if (input.list == Input::List::Music) ini.WriteBool("Music", input.item, true);
    done += input.size;
    if (progress) progress(done, total, input.name);
  }

  // The run-time reads the settings back: every name must survive the round trip.
  const std::string settingsText = ini.ToText();
  IniFile check;
  check.LoadFromText(settingsText);
  for (const Input& input : inputs) {
    const auto& [first, end] = offsets[input.item];
    const auto keys = check.ReadSection(input.list == Input::List::Music ? "Music" : "Pictures");
    const bool listed = input.list == Input::List::None || std::find(keys.begin(), keys.end(), input.item) != keys.end();
    if (check.ReadInteger("zippos", input.item + "_1", 0) != first ||
        check.ReadInteger("zippos", input.item + "_2", 0) != end || !listed ||
        check.ReadBool("notzip", input.item, false) != input.plain)
      throw PackError("the name " + input.name + " cannot be stored in a settings file (" + input.path + ")");
  }

  std::string tail;
  {
    Scratch zip = NewScratch(options.output + ".tail-", ".zip");
    ZipWriter writer(zip.path);
    writer.AddBytes(settingsName, settingsText);
    try {
      writer.Commit();
    } catch (const ZipError& error) {
      throw PackError(error.what());
    }
    std::ifstream in(zip.path, std::ios::binary);
    tail.assign(std::istreambuf_iterator<char>(in), {});
  }
  tail = kPackageMarker + settingsName + "**" + tail;
  if (tail.size() > static_cast<size_t>(kPackageSearchSize))
    throw PackError("the settings file does not fit in the final " + std::to_string(kPackageSearchSize) +
                    " bytes of the saver (" + std::to_string(tail.size()) + " bytes after packing)");

  // The run-time takes the first marker in the final stretch: look for a stray copy
  // in the item bytes that stretch covers.
  out.flush();
  const auto itemsEnd = static_cast<uint64_t>(out.tellp());
  const uint64_t reach = static_cast<uint64_t>(kPackageSearchSize) - tail.size();
  bool stray = false;
  {
    std::ifstream in(part.path, std::ios::binary);
    const uint64_t from = itemsEnd > reach ? itemsEnd - reach : 0;
    std::string bytes(itemsEnd - from, '\0');
    in.seekg(static_cast<std::streamoff>(from));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A copy may also begin in the last item bytes and end in the marker itself.
    const size_t itemBytes = bytes.size();
    bytes.append(kPackageMarker, sizeof kPackageMarker - 2);
    stray = bytes.find(kPackageMarker) < itemBytes;
  }
  if (stray) out << std::string(reach, '\0');
  out << tail;
  out.close();
  if (!out) throw PackError("cannot write " + options.output);

  std::error_code error;
  fs::permissions(part.path, fs::status(options.runtime).permissions(), error);
  fs::rename(part.path, options.output, error);
  if (error) throw PackError("cannot write " + options.output + ": " + error.message());
  part.path.clear();

  PackResult result;
  result.items = inputs.size();
  result.decoder = decoder;
  result.mp3WithoutDecoder = anyMp3 && decoder.empty();
  result.warnings = std::move(warnings);
  result.bytes = fs::file_size(options.output, error);
  return result;
}

}  // namespace morvel::pack
