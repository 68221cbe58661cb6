// Dynamic libraries loaded by name at run time: a system library such as
// "PASSWORD.CPL" or the decoder library is looked for as that file, or as
// lib<name>.so, in the program folder, then the system folder, then the default
// search of the dynamic loader.
#pragma once

#include <string>
#include <vector>

namespace morvel {

class DynLib {
 public:
  DynLib() = default;
  DynLib(DynLib&& other) noexcept;
  DynLib& operator=(DynLib&& other) noexcept;
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;
  ~DynLib();

  // Loads exactly the file at path. False when it does not load.
  bool LoadFile(const std::string& path);
  // Loads the file for the rest of the run, never to be unloaded (its code may
  // still run on another thread on the way out); null when it does not load.
  // Keep the result in a static: it is never freed.
  static const DynLib* LoadForGood(const std::string& path);
  // Loads a library by its Windows-style name ("MPR.DLL"): for each folder of
  // folders, the file itself, then lib<name in lower case, without extension>.so,
  // each also under any other case of its name, as Windows matches names;
  // then, with defaultSearch, the loader's default search for lib<name>.so.
  // False when none loads.
  bool LoadByName(const std::string& name, const std::vector<std::string>& folders,
                  bool defaultSearch = true);

  bool Loaded() const { return handle_ != nullptr; }
  // The address of an exported function, or nullptr.
  void* Symbol(const char* name) const;
  // Sets f to the exported function `name`; false when there is none.
  template <typename F>
  bool Find(F*& f, const char* name) const {
    f = reinterpret_cast<F*>(Symbol(name));
    return f != nullptr;
  }
  const std::string& Path() const { return path_; }
  void Unload();

 private:
  void* handle_ = nullptr;
  std::string path_;
};

// The candidate file names LoadByName tries in one folder, in order.
std::vector<std::string> LibraryFileNames(const std::string& name);

}  // namespace morvel
