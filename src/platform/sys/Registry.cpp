// The user-settings store as a REGEDIT4 text file.
#include "platform/sys/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/sys/Files.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Text.h"

namespace morvel {

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr const char* kEol = "\r\n";

// Only ASCII letters are folded, independent of the locale; other bytes must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads a quoted text at the start of `s` ("\\" and "\"" are escapes) and
// moves `s` past it; nullopt when the closing quote is missing.
std::optional<std::string> TakeQuoted(std::string_view& s) {
  // `s` moves only on success; on nullopt it is left where it was.
  if (s.empty() || s[0] != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      // A backslash at the very end has nothing to escape, so the text is unclosed. Whatever
      // character follows a backslash is taken as itself, not only a quote or another backslash.
      if (++i == s.size()) return std::nullopt;
      out += s[i];
    } else if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// The inverse of TakeQuoted: C:\pics is written as "C:\\pics" and read back unchanged.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// "hex:01,02" or "hex(7):00,ff": bytes as two hex digits separated by commas.
bool IsHexData(std::string_view data) {
  // The caller has already matched "hex", so three characters are there to remove.
  data.remove_prefix(3);
  if (!data.empty() && data[0] == '(') {
    size_t close = data.find(')');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : data.substr(1, close - 1)) {
      if (!IsHex(c)) return false;
    }
    data.remove_prefix(close + 1);
  }
  if (data.empty() || data[0] != ':') return false;
  data.remove_prefix(1);
  // "hex:" with nothing after it is valid data of zero bytes.
  if (data.empty()) return true;
  // Each step covers two digits and a comma. For "01,02" (size 5), i = 0 finds digits and a comma,
  // then i = 3 finds digits ending exactly at 5. A trailing comma fails, because the next pair
  // would lie past the end.
  for (size_t i = 0;; i += 3) {
    if (i + 2 > data.size() || !IsHex(data[i]) || !IsHex(data[i + 1])) return false;
    if (i + 2 == data.size()) return true;
    if (data[i + 2] != ',') return false;
  }
}

// The full path of a key given relative to HKEY_CURRENT_USER; empty for a key
// name the file cannot hold.
std::string FullPath(std::string_view key) {
  // A line break would split the "[key]" header in the file. The empty result is unambiguous,
  // since even an empty key gives the root's own path.
  if (key.find_first_of("\r\n") != std::string_view::npos) return {};
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  std::string path(kRoot);
  // Outer backslashes are gone by now, so "\Software\X\" and "Software\X" both give
  // "HKEY_CURRENT_USER\Software\X".
  if (!key.empty()) path += "\\" + std::string(key);
  return path;
}

// The pointer goes into the vector and holds only until a key is added to it or the vector is
// replaced.
Registry::Key* FindKey(std::vector<Registry::Key>& keys, std::string_view path) {
  for (Registry::Key& k : keys) {
    if (SameText(k.path, path)) return &k;
  }
  return nullptr;
}

void SetValue(Registry::Key& key, Registry::Value value) {
  for (Registry::Value& v : key.values) {
    if (SameText(v.name, value.name)) {
      // The stored name has to be moved out before the next line overwrites its holder.
      value.name = std::move(v.name);  // the stored spelling of the name stays
      v = std::move(value);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

// The lines are views into `text`, which must outlive them. Blank lines are kept as empty views.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    // CR LF counts as one line end, and so does either alone: "a\r\nb" gives "a" and "b", with no
    // empty line between.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

}  // namespace

std::string DefaultRegistryPath() {
  if (const char* over = std::getenv("MORVEL_REGISTRY"); over && *over) return over;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // As the XDG rules ask, a relative path in the variable is ignored.
  if (config && config[0] == '/') {
    base = IncludeTrailingSeparator(config);
  } else {
    const char* home = std::getenv("HOME");
    base = IncludeTrailingSeparator(home ? home : "") + ".config/";
  }
  return base + "morvel/registry.reg";
}

std::vector<Registry::Key> Registry::Parse(std::string_view text) {
  std::vector<Key> keys;
  Key* current = nullptr;
  std::vector<std::string_view> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = Trim(lines[i]);
    if (line.empty()) continue;
    if (line[0] == '[') {
      // Cleared first, so that values below a rejected header are skipped rather than added to the
      // key before it.
      current = nullptr;
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') continue;  // damaged or a deletion
      std::string_view path = line.substr(1, line.size() - 2);
      // A header that occurs twice, in any case of its letters, continues the first key instead of
      // making a second.
      current = FindKey(keys, path);
      if (!current) {
        keys.push_back(Key{std::string(path), {}});
        // push_back may move the keys, so the pointer is taken afterwards; none is added again
        // before the next header resets it.
        current = &keys.back();
      }
      continue;
    }
    if (!current) continue;  // the format line, or values under a damaged header

    Value value;
    std::string_view rest = line;
    // "@" marks the key's default value, held under an empty name; Format turns an empty name back
    // into "@".
    if (rest[0] == '@') {
      rest.remove_prefix(1);
    } else if (std::optional<std::string> name = TakeQuoted(rest)) {
      value.name = std::move(*name);
    } else {
      continue;
    }
    rest = Trim(rest);
    if (rest.empty() || rest[0] != '=') continue;
    rest = Trim(rest.substr(1));

    if (!rest.empty() && rest[0] == '"') {
      std::optional<std::string> text = TakeQuoted(rest);
      if (!text || !Trim(rest).empty()) continue;
      value.type = Type::String;
      value.text = std::move(*text);
    } else if (StartsWithText(rest, "dword:")) {
      std::string_view digits = rest.substr(6);
      // Exactly eight hex digits are required, so the strtoul below cannot fail or exceed 32 bits:
      // "dword:0000000a" gives 10.
      bool ok = digits.size() == 8;
      for (char c : digits) ok = ok && IsHex(c);
      if (!ok) continue;
      value.type = Type::DWord;
      value.number = static_cast<uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
    } else if (StartsWithText(rest, "hex")) {
      // Long binary data continues over lines that end in "\".
      std::string data(rest);
      bool cut = false;
      // Each pass drops the backslash and joins the next trimmed line: "hex:01,\" followed by "
      // 02" gives "hex:01,02". Advancing the outer index `i` keeps the joined lines from being
      // parsed again as values.
      while (!data.empty() && data.back() == '\\') {
        data.pop_back();
        if (++i == lines.size()) {
          cut = true;
          break;
        }
        data += Trim(lines[i]);
      }
      if (cut || !IsHexData(data)) continue;
      // Such data is kept as its text, type included, so that Format can write back what the
      // program does not interpret.
      value.type = Type::Other;
      value.text = std::move(data);
    } else {
      continue;  // a deletion ("-") or damaged data
    }
    // When a name occurs twice under a key, the later line wins.
    SetValue(*current, std::move(value));
  }
  return keys;
}

// Writes what Parse reads. Line breaks in paths, names and texts are not escaped here; FullPath,
// WriteValue and WriteString refuse them beforehand.
std::string Registry::Format(const std::vector<Key>& keys) {
  std::string out = std::string("REGEDIT4") + kEol + kEol;
  for (const Key& key : keys) {
    out += "[" + key.path + "]" + kEol;
    for (const Value& v : key.values) {
      out += v.name.empty() ? std::string("@") : Quote(v.name);
      out += '=';
      switch (v.type) {
        case Type::String:
          out += Quote(v.text);
          break;
        case Type::DWord: {
          char digits[16];
          std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(v.number));
          out += digits;
          break;
        }
        case Type::Other:
          out += v.text;
          break;
      }
      out += kEol;
    }
    out += kEol;
  }
  return out;
}

Registry::Registry() : Registry(DefaultRegistryPath()) {}

Registry::Registry(std::string filePath) : filePath_(std::move(filePath)) {}

std::vector<Registry::Key> Registry::Load() const {
  std::optional<std::string> bytes = ReadWholeFile(filePath_);
  // A file that cannot be read, such as one not created yet, counts as an empty store.
  if (!bytes) return {};
  return Parse(DecodeText(*bytes));
}

void Registry::Store(const std::vector<Key>& keys) {
  std::string folder = ExtractFilePath(filePath_);
  if (!folder.empty() && !ForceDirectories(folder)) {
    throw RegistryError("cannot create the folder of " + filePath_);
  }
  // The whole file is rewritten for every change, and atomically, so that another reader never
  // sees half a store.
  if (!WriteFileAtomic(filePath_, Format(keys))) throw RegistryError("cannot write " + filePath_);
}

// With only "Software\X" stored, "Software" exists too. The test for a backslash right after the
// prefix keeps "Soft" from matching. This reads the file afresh and ignores the open key's
// snapshot.
bool Registry::KeyExists(std::string_view key) const {
  std::string path = FullPath(key);
  if (path.empty()) return false;
  for (const Key& k : Load()) {
    // A key exists also as the parent of a stored one.
    if (SameText(k.path, path) || (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
                                   SameText(std::string_view(k.path).substr(0, path.size()), path))) {
      return true;
    }
  }
  return false;
}

bool Registry::OpenKey(std::string_view key, bool canCreate) {
  // The old key is closed first, so after a failed open no key is open and WriteValue throws.
  CloseKey();
  std::string path = FullPath(key);
  if (path.empty()) return false;
  keys_ = Load();
  if (!FindKey(keys_, path)) {
    // A key known only as the parent of a stored one opens without being added; the first write to
    // it adds its entry.
    if (!KeyExists(key)) {
      if (!canCreate) return false;
      keys_.push_back(Key{path, {}});
      try {
        Store(keys_);
      } catch (const RegistryError&) {
        keys_.clear();
        return false;
      }
    }
  }
  openKey_ = path;
  return true;
}

void Registry::CloseKey() {
  openKey_.clear();
  keys_.clear();
}

// Looks in the snapshot taken by OpenKey or the last write, not in the file. The pointer goes into
// keys_, so it ends with the next OpenKey, CloseKey or write.
const Registry::Value* Registry::FindValue(std::string_view name) const {
  if (openKey_.empty()) return nullptr;
  for (const Key& k : keys_) {
    if (!SameText(k.path, openKey_)) continue;
    for (const Value& v : k.values) {
      if (SameText(v.name, name)) return &v;
    }
  }
  return nullptr;
}

bool Registry::ValueExists(std::string_view name) const { return FindValue(name) != nullptr; }

int32_t Registry::ReadInteger(std::string_view name) const {
  const Value* v = FindValue(name);
  // A missing number throws, whereas ReadString gives an empty string for a missing value; callers
  // with a default ask ValueExists first.
  if (!v) throw RegistryError("no value \"" + std::string(name) + "\"");
  if (v->type != Type::DWord) throw RegistryError("value \"" + std::string(name) + "\" is not a number");
  // The 32 bits are reinterpreted as signed, undoing the cast in WriteInteger: -1 is stored as
  // ffffffff and comes back as -1.
  return static_cast<int32_t>(v->number);
}

std::string Registry::ReadString(std::string_view name) const {
  const Value* v = FindValue(name);
  if (!v) return {};
  if (v->type != Type::String) throw RegistryError("value \"" + std::string(name) + "\" is not a string");
  return v->text;
}

void Registry::WriteValue(Value value) {
  if (openKey_.empty()) throw RegistryError("no key is open");
  if (value.name.find_first_of("\r\n") != std::string::npos) {
    throw RegistryError("a registry value name cannot hold a line break");
  }
  // Re-read first, so that a write never undoes what another writer stored
  // since this key was opened.
  keys_ = Load();
  Key* key = FindKey(keys_, openKey_);
  if (!key) {
    // The key may have been removed from the file since it was opened, or may have existed only as
    // a parent.
    keys_.push_back(Key{openKey_, {}});
    key = &keys_.back();
  }
  SetValue(*key, std::move(value));
  Store(keys_);
}

void Registry::WriteInteger(std::string_view name, int32_t value) {
  WriteValue(Value{std::string(name), Type::DWord, {}, static_cast<uint32_t>(value)});
}

void Registry::WriteString(std::string_view name, std::string_view value) {
  // Quote escapes only backslashes and quotes, so a line break would end the value's line early
  // and Parse would drop it as unclosed.
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    throw RegistryError("a registry string cannot hold a line break");
  }
  WriteValue(Value{std::string(name), Type::String, std::string(value), 0});
}

}  // namespace morvel
