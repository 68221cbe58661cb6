// The in-memory settings file.
#include "core/IniFile.h"

#include "platform/sys/Files.h"
#include "platform/sys/Text.h"

namespace morvel {

namespace {

// Keys match without regard to case over all of Unicode: the captions, effects
// and intervals sections are keyed by file names in any language.
std::string Fold(std::string_view text) { return FoldCase(text); }

// Used for section names only; keys go through Fold. Just the ASCII letters are folded, so any
// other letter in a section name must match byte for byte.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  text = Trim(text);
  // A bare "0x" fails the length test and drops to the decimal loop, which rejects it at the "x".
  // A sign before the prefix, as in "-0x10", ends the same way.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint64_t value = 0;
    for (char c : text.substr(2)) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
      // Testing after every digit also keeps the 64-bit value from overflowing on a long run of
      // digits.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The limit is one above the largest int32_t, because the sign is applied later: "-2147483648"
    // must pass here, while "2147483648" is turned away by the check after the negation.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Positions in the index go stale when a line is removed, so the map is rebuilt from nothing.
// emplace leaves an existing entry alone, which keeps the first of equal keys.
void IniFile::Section::Reindex() {
  index.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].isKey) index.emplace(Fold(lines[i].key), i);
  }
}

// The name is stored before the read, so a later UpdateFile can create a file that was missing.
bool IniFile::LoadFromFile(const std::string& fileName) {
  fileName_ = fileName;
  std::optional<std::string> bytes = ReadWholeFile(fileName);
  LoadFromText(bytes ? *bytes : std::string());
  return bytes.has_value();
}

void IniFile::LoadFromText(std::string_view bytes) {
  sections_.clear();
  // Editors that add a byte-order mark to a file that already has one leave
  // several in a row. All of them go, or the second would hide the first
  // section's name, and a write-back would then change what the file says.
  while (bytes.size() >= 6 && bytes.substr(0, 6) == "\xEF\xBB\xBF\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string text = DecodeText(bytes);
  // A single CR LF anywhere decides for the whole file, so text with mixed line ends is written
  // back with CR LF throughout.
  if (text.find("\r\n") != std::string::npos) {
    lineEnd_ = "\r\n";
  } else if (text.find('\n') != std::string::npos) {
    lineEnd_ = "\n";
  } else {
    lineEnd_ = "\r\n";
  }

  // Points into sections_, where push_back may move the elements; it is therefore set again right
  // after each push_back below.
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end;
    // CR LF, a lone CR and a lone LF each end one line.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;

    if (line.empty()) continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      // A repeated header continues the section already stored. With [A], [B], [A] the lines under
      // the second [A] join the first, and are written back there.
      current = FindSection(name);
      if (!current) {
        sections_.push_back(Section{std::string(name), true, {}, {}});
        current = &sections_.back();
      }
      continue;
    }
    // Reached only before the first header, so the nameless section is always the first one.
    if (!current) {
      sections_.push_back(Section{std::string(), false, {}, {}});
      current = &sections_.back();
    }
    size_t eq = line.find('=');
    // The semicolon is tested first, so a comment such as "; a=b" stays text and never enters the
    // index.
    if (line.front() == ';' || eq == std::string_view::npos) {
      current->lines.push_back(Line{false, {}, std::string(line)});
      continue;
    }
    // The split is at the first "=": "a=b=c" gives key "a" and value "b=c". A key can therefore
    // never contain "=".
    Line entry{true, std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))};
    // Must come before the push_back, as the current size is the position the entry will take. A
    // duplicate key is stored as a line but not indexed.
    current->index.emplace(Fold(entry.key), current->lines.size());
    current->lines.push_back(std::move(entry));
  }
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const Section& s : sections_) {
    // The header test keeps the lines before the first section out of reach, even for a lookup
    // with an empty name.
    if (s.hasHeader && SameText(s.name, name)) return &s;
  }
  return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  // The cast is sound because this overload runs only on a non-const IniFile.
  return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

// The pointer leads into the section's lines and holds only until the content is next changed.
const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  auto it = s->index.find(Fold(key));
  return it == s->index.end() ? nullptr : &s->lines[it->second];
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Line* line = FindKey(section, key);
  return line ? line->value : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const Line* line = FindKey(section, key);
  if (!line) return def;
  return ParseIniInteger(line->value).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{std::string(section), true, {}, {}});
    s = &sections_.back();
  }
  auto it = s->index.find(Fold(key));
  if (it != s->index.end()) {
    // Only the value changes: the key keeps the spelling it has in the file, and later duplicates
    // stay as they are.
    s->lines[it->second].value = std::string(value);
    return;
  }
  s->index.emplace(Fold(key), s->lines.size());
  s->lines.push_back(Line{true, std::string(key), std::string(value)});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section)) {
    // Duplicate keys are listed each time they occur, though reading any of them gives the first
    // one's value.
    for (const Line& line : s->lines) {
      if (line.isKey) keys.push_back(line.key);
    }
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) {
    if (s.hasHeader) names.push_back(s.name);
  }
  return names;
}

void IniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (it->hasHeader && SameText(it->name, section)) {
      sections_.erase(it);
      // Stopping at the first match is enough, since loading and WriteString both look a name up
      // before adding a section.
      return;
    }
  }
}

// Removes just the indexed line. With "a=1" and "a=2" in a section, deleting "a" leaves the
// second, which the rebuilt index then finds.
void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  auto it = s->index.find(Fold(key));
  if (it == s->index.end()) return;
  s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(it->second));
  s->Reindex();
}

std::string IniFile::ToText() const {
  std::string out;
  for (const Section& s : sections_) {
    if (s.hasHeader) out += "[" + s.name + "]" + lineEnd_;
    for (const Line& line : s.lines) {
      out += line.isKey ? line.key + "=" + line.value : line.value;
      out += lineEnd_;
    }
    // Loading drops blank lines, so this one separates sections without piling up over repeated
    // loads and writes.
    out += lineEnd_;
  }
  return out;
}

void IniFile::UpdateFile() const {
  if (fileName_.empty()) throw IniFileError("settings file has no name");
  if (!WriteFileAtomic(fileName_, ToText())) throw IniFileError("cannot write settings file " + fileName_);
}

}  // namespace morvel
