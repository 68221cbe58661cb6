// A saver program file under arbitrary bytes: the package located and every
// item its settings name extracted, as start-up does; then a look at what was
// written.
//
// The saver lives three folders below the watched root, so that a name that
// climbs out of the extraction folder ("..", "../..", "../../..") still lands
// inside the root where the look finds it:
//
//   package/            the watched root: nothing else may appear below it
//     a/b/bin/Fuzz.scr  the program file (the input)
//     a/b/run/Morvel/   the extraction folder, with its tmp/
//     a/b/system/       the system folder (the decoder library goes there)
#include <filesystem>
#include <set>

#include "FuzzEntries.h"
#include "core/MediaLists.h"
#include "core/Package.h"
#include "core/SaverState.h"
#include "core/Settings.h"
#include "platform/sys/Files.h"
#include "platform/sys/Zip.h"

namespace morvel::fuzz {
namespace {

namespace fs = std::filesystem;

const char* const kLists[] = {"Pictures", "Music", "Flash", "Video", "Web"};

// What may be below the root after a run: the folders laid out above, the
// program file, and plain files directly inside the extraction folder or the
// system folder.
std::string CheckWritten(const fs::path& root) {
  const std::set<std::string> folders = {"a", "a/b", "a/b/bin", "a/b/run", "a/b/run/Morvel", "a/b/run/Morvel/tmp",
                                         "a/b/system"};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = fs::relative(it->path(), root).generic_string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_directory(status)) {
      if (folders.count(name) == 0) return "a folder appeared: " + name;
      continue;
    }
    const std::string parent = fs::path(name).parent_path().generic_string();
    if (name == "a/b/bin/Fuzz.scr") continue;
    if (parent != "a/b/run/Morvel" && parent != "a/b/system") return "a file was written outside its folder: " + name;
    if (!fs::is_regular_file(status)) return "something other than a plain file was written: " + name;
  }
  if (ec) return "the folders cannot be listed: " + ec.message();
  return {};
}

}  // namespace

Outcome PackageInput(std::string_view bytes) {
  Outcome out;
  const fs::path root = ScratchFolder() + "package";
  const fs::path home = root / "a" / "b";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(home / "bin", ec);
  fs::create_directories(home / "run" / "Morvel" / "tmp", ec);
  fs::create_directories(home / "system", ec);
  const std::string program = (home / "bin" / "Fuzz.scr").string();
  if (ec || !WriteWholeFile(program, bytes)) {
    out.broken = "cannot lay out the scratch folders under " + root.string();
    return out;
  }

  ClosePackage();
  ResetState();
  SaverState& state = State();
  state.Arguments = {program};
  state.ProgramFolder = (home / "bin").string() + "/";
  state.InstallFolder = (home / "install").string() + "/";
  state.ExtractionFolder = (home / "run" / "Morvel").string() + "/";
  state.SystemFolder = (home / "system").string() + "/";

  size_t resolved = 0;
  try {
    LocatePackage();
    if (state.PackagePresent) {
      state.BuiltInSettingsOpen = state.BuiltInSettings.LoadFromFile(state.SettingsFilePath);
      ReadBuiltInSettings(state);
      for (const char* section : kLists) {
        std::vector<std::string> list;
        try {
          LoadList(section, list);
        } catch (const PackageError&) {
        } catch (const ZipError&) {
        }
        for (std::string entry : list)
          if (ResolveEntry(entry)) ++resolved;
      }
      for (std::string* entry : {&state.Setting.SplashImage, &state.Setting.Build_StaticImage}) {
        std::string copy = *entry;
        if (!copy.empty() && ResolveEntry(copy)) ++resolved;
      }
      ExtractDecoderLibrary();
    }
  } catch (const PackageError&) {
  } catch (const ZipError&) {
  }
  ClosePackage();
  ResetState();

  out.broken = CheckWritten(root);
  out.accepted = out.broken.empty() && resolved > 0;
  return out;
}

}  // namespace morvel::fuzz
