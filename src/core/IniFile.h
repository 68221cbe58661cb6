// The in-memory settings file.
//
// A settings file is INI text:
//
//   [Set]                 a line holding a name in brackets opens a section
//   ImageInterval=5       key=value lines belong to the section above them
//   ; comment             kept in place, never read as a key
//
// Section names and keys are matched without regard to (ASCII) case, the first
// of two equal keys counts, and a section that appears twice is one section.
// The file is read whole into memory and written back whole: sections, keys,
// comments and their order are kept, so everything the program does not know
// survives a write. Text is UTF-8 in memory; a file that is not valid UTF-8 is
// read as Windows-1252. The file is written as UTF-8, with the line ending it
// was read with (CR LF for a new file).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvel {

class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The integer rule of settings values: decimal with an optional sign, or "0x"
// followed by up to eight hexadecimal digits (read as a 32-bit pattern, so
// "0xFFFFFFFF" is -1). Surrounding blanks are allowed; anything else, and a
// decimal outside the 32-bit range, is not an integer.
std::optional<int32_t> ParseIniInteger(std::string_view text);

class IniFile {
 public:
  IniFile() = default;

  // Reads the file into memory and remembers its name for UpdateFile. A file
  // that is missing or cannot be read gives an empty settings file; the result
  // tells whether it was read.
  bool LoadFromFile(const std::string& fileName);
  // Replaces the content by the given file text (bytes as stored on disk).
  void LoadFromText(std::string_view bytes);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

  // Values. A missing key, or an integer or boolean whose text is not an
  // integer, gives the default. A boolean is an integer: 0 is false.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Writes replace the value of an existing key in place; a new key goes to the
  // end of its section, a new section to the end of the file.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The keys of a section in file order, as written in the file.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // The section names in file order.
  std::vector<std::string> ReadSections() const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // The whole file as it would be written.
  std::string ToText() const;
  // Writes the whole file to FileName() atomically; throws IniFileError.
  void UpdateFile() const;

 private:
  struct Line {
    bool isKey = false;
    std::string key;    // for a key line
    std::string value;  // for a key line; the raw text of any other line
  };
  struct Section {
    std::string name;
    bool hasHeader = true;  // false for the lines before the first section
    std::vector<Line> lines;
    std::unordered_map<std::string, size_t> index;  // folded key -> first line
    void Reindex();
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::string fileName_;
  std::string lineEnd_ = "\r\n";
  std::vector<Section> sections_;
};

}  // namespace morvel
