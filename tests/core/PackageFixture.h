// A sandbox for package tests: the private temporary folder and the system folder
// point into a fresh test folder, and saver files are composed byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Package.h"
#include "core/SaverState.h"
#include "platform/sys/Zip.h"

namespace morvel::test {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every path below `folder`, relative to it.
inline std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).generic_string());
  return names;
}

// Bytes that look like nothing in particular, different for every seed.
inline std::string Noise(size_t size, unsigned seed) {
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

// A ZIP archive as bytes.
inline std::string ZipBytes(const fs::path& scratch,
                            const std::vector<std::pair<std::string, std::string>>& members,
                            ZipMethod method = ZipMethod::Deflate) {
  const fs::path file = scratch / "compose.zip";
  {
    ZipWriter writer(file.string());
    for (const auto& [name, bytes] : members) writer.AddBytes(name, bytes, method);
    writer.Commit();
  }
  std::string bytes = ReadAll(file);
  fs::remove(file);
  return bytes;
}

struct PackedItem {
  std::string name;    // the item's name in "zippos"
  std::string member;  // the member name inside its archive
  std::string bytes;
  bool plain = false;
  // Further members of the item's archive, stored before its own member.
  std::vector<std::pair<std::string, std::string>> others = {};
};

// The parts of a saver file, put together by Compose.
struct SaverSpec {
  std::string program = Noise(4000, 1);
  std::vector<PackedItem> items;
  std::string settingsName = "saver.ini";
  std::string settings = "[Set]\r\nImageInterval=7\r\n";  // "zippos" and "notzip" are added
  // Further members of the tail archive, stored before the settings file.
  std::vector<std::pair<std::string, std::string>> tailOthers = {};
};

class PackageSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("morvel-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "scratch");
    setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    setenv("MORVEL_SYSTEM_DIR", (root_ / "system").c_str(), 1);
    setenv("MORVEL_REGISTRY", (root_ / "registry.reg").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ClosePackage();
    ResetState();
    PrepareFolders();
  }
  void TearDown() override {
    ClosePackage();
    ResetState();
    fs::remove_all(root_);
  }

  fs::path Extraction() const { return root_ / "runtime" / "Morvel"; }
  fs::path System() const { return root_ / "system"; }

  // Composes a saver file and returns its bytes; `offsets` receives each item's
  // first and end offsets.
  std::string Compose(const SaverSpec& saver, std::vector<std::pair<int64_t, int64_t>>* offsets = nullptr) {
    std::string file = saver.program;
    IniFile ini;
    ini.LoadFromText(saver.settings);
    for (const PackedItem& item : saver.items) {
      auto members = item.others;
      members.push_back({item.member, item.bytes});
      const std::string bytes = item.plain ? item.bytes : ZipBytes(root_ / "scratch", members);
      const auto first = static_cast<int64_t>(file.size());
      file += bytes;
      const auto end = static_cast<int64_t>(file.size());
      if (offsets) offsets->push_back({first, end});
      ini.WriteInteger("zippos", item.name + "_1", static_cast<int32_t>(first));
      ini.WriteInteger("zippos", item.name + "_2", static_cast<int32_t>(end));
      if (item.plain) ini.WriteBool("notzip", item.name, true);
    }
    file += kPackageMarker;
    file += saver.settingsName + "**";
    auto tail = saver.tailOthers;
    tail.push_back({saver.settingsName, ini.ToText()});
    file += ZipBytes(root_ / "scratch", tail);
    return file;
  }

  // Writes a saver under bin/ and makes it the program start-up reads.
  fs::path Install(const std::string& bytes, const std::string& fileName = "Sunset.scr") {
    const fs::path path = root_ / "bin" / fileName;
    WriteAll(path, bytes);
    State().Arguments = {path.string()};
    State().ProgramFolder = (root_ / "bin").string() + "/";
    return path;
  }

  // LocatePackage and the settings read, as start-up runs them.
  void Start() {
    LocatePackage();
    if (State().PackagePresent) State().BuiltInSettings.LoadFromFile(State().SettingsFilePath);
  }

  fs::path root_;
};

}  // namespace morvel::test
