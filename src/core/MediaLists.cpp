// Media lists and entry resolution.
#include "core/MediaLists.h"

#include <utility>

#include "core/Package.h"
#include "core/SaverState.h"
#include "platform/sys/Files.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Random.h"

namespace morvel {
namespace {

constexpr std::string_view kUrl = "(URL) ";
constexpr std::string_view kFavorites = "(Favorites) ";
constexpr std::string_view kFile = "(File) ";
constexpr std::string_view kResource = "(Resource) ";
constexpr std::string_view kExternal = "(External) ";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Paths in settings files may be written for Windows. One with a drive letter
// cannot name anything here, so it never counts as found; the lookup by file
// name of a saver without a package still finds the file.
bool EntryFileExists(const std::string& path) { return !HasDriveLetter(path) && FileExists(ToNativePath(path)); }
bool EntryFolderExists(const std::string& path) {
  return !HasDriveLetter(path) && DirectoryExists(ToNativePath(path));
}

// A file name a package item may be extracted under: nothing that leaves the folder.
bool IsUsableFileName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

void LoadList(const std::string& section, std::vector<std::string>& list) {
  list.clear();
  const IniFile& ini = State().BuiltInSettings;
  for (const std::string& key : ini.ReadSection(section)) {
    if (!ini.ReadBool(section, key, true)) continue;
    if (StartsWith(key, kResource) || StartsWith(key, kExternal)) {
      ExtractListResource(key);
      continue;
    }
    list.push_back(key);
  }
}

void ExtractListResource(const std::string& entry) {
  const SaverState& state = State();
  if (!state.PackagePresent) return;
  std::string itemName = entry;
  std::string fileName = ReplaceAll(entry, "**", "=");
  if (StartsWith(fileName, kResource)) {
    fileName.erase(0, kResource.size());
    itemName.erase(0, kResource.size());
  }
  if (StartsWith(fileName, kExternal)) {
    fileName.erase(0, kExternal.size());
    itemName.erase(0, kExternal.size());
  }
  // The item keeps its whole name; the file it becomes is written under the bare
  // name only, so that "..\x" or "/etc/x" cannot place a file outside the folder.
  fileName = ExtractFileName(fileName);
  if (!IsUsableFileName(fileName)) return;
  ExtractItem(itemName, state.ExtractionFolder + fileName, "");
}

void ShuffleLists() {
  TSaverSetting& setting = State().Setting;
  if (setting.ImageSequence == 2) ShuffleList(setting.PictureList);
  if (setting.FlashSequence == 2) ShuffleList(setting.FlashList);
  if (setting.VideoSequence == 2) ShuffleList(setting.VideoList);
  if (setting.WebSequence == 2) ShuffleList(setting.WebList);
}

// A linear shuffle: position k takes a uniformly drawn entry of those not yet
// placed, k .. count - 1, which gives every order the same chance. The draws are
// those of taking entries one by one out of a shrinking list, Random(count),
// Random(count - 1), ... Random(1), so the program-wide generator advances just as
// it would with that (quadratic) way of shuffling.
void ShuffleList(std::vector<std::string>& list) {
  Randomize();
  const size_t count = list.size();
  RandomRun random;
  for (size_t k = 0; k < count; ++k) {
    const auto pick = k + static_cast<size_t>(random(static_cast<int32_t>(count - k)));
    if (pick != k) std::swap(list[k], list[pick]);
  }
}

std::string StripPrefix(std::string& entry, std::string_view prefix, bool replace) {
  if (!StartsWith(entry, prefix)) return entry;
  std::string rest = entry.substr(prefix.size());
  if (replace) entry = rest;
  return rest;
}

bool ResolveEntry(std::string& entry) {
  const SaverState& state = State();
  // The item's name in the package is the file-name part as the list writes it.
  const std::string key = ExtractFileName(entry);
  entry = ReplaceAll(entry, "**", "=");
  if (entry.empty()) return false;

  if (entry.find("://") != std::string::npos) {
    StripPrefix(entry, kUrl, true);
    return true;
  }
  if (entry.back() == '\\' || entry.back() == '/') {
    if (EntryFolderExists(entry)) return true;
    StripPrefix(entry, kFavorites, true);
    return EntryFolderExists(entry);
  }
  if (StartsWith(entry, kUrl)) {
    StripPrefix(entry, kUrl, true);
    return EntryFileExists(entry);
  }
  if (StartsWith(entry, kFile)) {
    StripPrefix(entry, kFile, true);
    if (state.PackagePresent) return ExtractEntryFile(entry, key);
    return EntryFileExists(entry);
  }
  if (StartsWith(entry, kResource) || StartsWith(entry, kExternal)) {
    const std::string rest = StripPrefix(entry, StartsWith(entry, kResource) ? kResource : kExternal, false);
    return EntryFileExists(rest);
  }
  if (state.PackagePresent) return ExtractEntryFile(entry, key);

  if (!IsAbsolutePath(entry)) entry = state.ProgramFolder + "sample/" + ToNativePath(entry);
  if (EntryFileExists(entry)) {
    entry = ToNativePath(entry);
    return true;
  }
  const std::string name = ExtractFileName(entry);
  for (const std::string& candidate : {state.InstallFolder + name, state.InstallFolder + "sample/" + name,
                                       state.ProgramFolder + name}) {
    if (FileExists(candidate)) {
      entry = candidate;
      return true;
    }
  }
  return false;
}

bool ExtractEntryFile(std::string& entry, const std::string& key) {
  const SaverState& state = State();
  const std::string name = ExtractFileName(entry);
  entry = state.ExtractionFolder + name;
  if (!IsUsableFileName(name)) return false;
  if (!FileExists(entry)) {
    try {
      ExtractItem(key, entry, "");
    } catch (...) {
      // A damaged item leaves the entry unresolved; the caller skips it.
    }
  }
  if (!FileExists(entry)) return false;
  SetAttributesNormal(entry);
  return true;
}

}  // namespace morvel
