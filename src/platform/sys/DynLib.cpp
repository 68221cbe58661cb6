// dlopen-based loading of libraries named the Windows way.
#include "platform/sys/DynLib.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/sys/Files.h"

namespace morvel {
namespace {

// A file of the folder whose name equals `file` without regard to case, as
// Windows matches file names; empty when there is none.
std::string MatchIgnoringCase(const std::string& folder, const std::string& file) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (strcasecmp(entry.name.c_str(), file.c_str()) == 0) return folder + entry.name;
  }
  return {};
}

}  // namespace

DynLib::DynLib(DynLib&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

DynLib::~DynLib() { Unload(); }

bool DynLib::LoadFile(const std::string& path) {
  Unload();
  // RTLD_LOCAL keeps one library's symbols from resolving another's.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) path_ = path;
  return handle_ != nullptr;
}

const DynLib* DynLib::LoadForGood(const std::string& path) {
  auto* lib = new DynLib;
  if (lib->LoadFile(path)) return lib;
  delete lib;
  return nullptr;
}

std::vector<std::string> LibraryFileNames(const std::string& name) {
  std::string stem = name;
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return {name, "lib" + stem + ".so"};
}

bool DynLib::LoadByName(const std::string& name, const std::vector<std::string>& folders,
                        bool defaultSearch) {
  // A name with a folder part would let a setting point the loader anywhere.
  if (name.empty() || name.find('/') != std::string::npos) return false;
  const std::vector<std::string> files = LibraryFileNames(name);
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& file : files) {
      if (LoadFile(base + file)) return true;
      const std::string other = MatchIgnoringCase(base, file);
      if (!other.empty() && other != base + file && LoadFile(other)) return true;
    }
  }
  return defaultSearch && LoadFile(files.back());
}

void* DynLib::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void DynLib::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

}  // namespace morvel
