// The current user's settings store, kept as a text file in the registry's own
// export format:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Quenfor\Sunset Beach.scr]
//   "ImageInterval"=dword:00000005        a 32-bit number, eight hex digits
//   "Title"="a \"quoted\" C:\\path"       a string; \\ and \" are escapes
//   @="C:\\Program Files\\morvel"         the key's default (unnamed) value
//   "Raw"=hex:01,02,\                     any other type, kept as written
//     03
//
// Key paths and value names are matched without regard to (ASCII) case. The
// file is read afresh when a key is opened and on every write, and each write
// replaces the whole file through a temporary file and a rename, so the file on
// disk is always a complete old or new version. A damaged line (cut off, a
// string without its closing quote, a number of the wrong length, a section
// header without "]") is left out, and the values under a damaged header with
// it: what is damaged reads as "no such value", the rest as written.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $MORVEL_REGISTRY, else $XDG_CONFIG_HOME/morvel/registry.reg (default
// ~/.config/morvel/registry.reg).
std::string DefaultRegistryPath();

class Registry {
 public:
  Registry();
  explicit Registry(std::string filePath);

  const std::string& FilePath() const { return filePath_; }

  // Opens a key below HKEY_CURRENT_USER, such as "\Software\Quenfor\Name" (the
  // leading "\" is optional). Without `canCreate` a missing key is not opened;
  // with it the key is created and the file written. False when the key
  // cannot be opened.
  bool OpenKey(std::string_view key, bool canCreate);
  void CloseKey();
  bool KeyExists(std::string_view key) const;

  // Values of the open key; the name "" is the default value.
  bool ValueExists(std::string_view name) const;
  // Throws RegistryError when no key is open, the value is missing or it is not a number.
  int32_t ReadInteger(std::string_view name) const;
  bool ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }
  // A missing value reads as ""; a value that is not a string throws RegistryError.
  std::string ReadString(std::string_view name) const;

  // Writes go to disk at once; RegistryError when no key is open or the file
  // cannot be written.
  void WriteInteger(std::string_view name, int32_t value);
  void WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }
  void WriteString(std::string_view name, std::string_view value);

  enum class Type { String, DWord, Other };
  struct Value {
    std::string name;
    Type type = Type::String;
    std::string text;  // the string, or the raw data of another type
    uint32_t number = 0;
  };
  struct Key {
    std::string path;  // full path, "HKEY_CURRENT_USER\..."
    std::vector<Value> values;
  };

  // The file text's keys; damaged parts are left out. Exposed for tests.
  static std::vector<Key> Parse(std::string_view text);
  static std::string Format(const std::vector<Key>& keys);

 private:
  std::vector<Key> Load() const;
  void Store(const std::vector<Key>& keys);
  const Value* FindValue(std::string_view name) const;
  void WriteValue(Value value);

  std::string filePath_;
  std::string openKey_;  // full path of the open key; empty when none
  std::vector<Key> keys_;  // the file as read when the key was opened or last written
};

}  // namespace morvel
