// The table of targets and the process's scratch folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "FuzzEntries.h"

namespace morvel::fuzz {
namespace {

namespace fs = std::filesystem;

std::string MakeScratch() {
  // Shared memory when the machine has it: the entries write a few small files
  // for every input, and a fuzzer runs thousands of inputs a second.
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                  : fs::temp_directory_path();
  std::string pattern = (base / "morvel-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern + "/";
}

void RemoveScratch() {
  std::error_code ignored;
  fs::remove_all(ScratchFolder(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  // Never destroyed, so that the removal at exit still has the name.
  static const std::string* folder = [] {
    auto* made = new std::string(MakeScratch());
    std::atexit(RemoveScratch);
    return made;
  }();
  return *folder;
}

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"settings", SettingsInput},
      {"user-settings", UserSettingsInput},
      {"package", PackageInput},
      {"picture", PictureInput},
  };
  return targets;
}

}  // namespace morvel::fuzz
