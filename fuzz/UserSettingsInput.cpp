// The user-settings store under arbitrary bytes: its text, and its file with
// every value read and written back.
#include "FuzzEntries.h"
#include "core/SaverState.h"
#include "core/Settings.h"
#include "platform/sys/Files.h"
#include "platform/sys/Registry.h"
#include "platform/sys/Text.h"

namespace morvel::fuzz {
namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr char kProgram[] = "Fuzz.scr";  // the seeds keep their values under this saver's key
// Bounds on the work one input can ask for: each write rewrites the whole file.
constexpr size_t kMaxKeys = 16;
constexpr size_t kMaxWrites = 32;

bool SameValue(const Registry::Value& a, const Registry::Value& b) {
  return a.name == b.name && a.type == b.type && a.text == b.text && a.number == b.number;
}

bool SameKeys(const std::vector<Registry::Key>& a, const std::vector<Registry::Key>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || a[i].values.size() != b[i].values.size()) return false;
    for (size_t j = 0; j < a[i].values.size(); ++j)
      if (!SameValue(a[i].values[j], b[i].values[j])) return false;
  }
  return true;
}

bool IsRootPrefix(std::string_view path) {
  if (path.size() < kRoot.size()) return false;
  for (size_t i = 0; i < kRoot.size(); ++i) {
    char c = path[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kRoot[i]) return false;
  }
  return true;
}

// The name a caller opens a stored key by, when it has one: the store takes
// names relative to the root and drops separators at both ends, so a stored
// path with a doubled or trailing separator (or none under the root) names no
// key a caller can open.
std::optional<std::string> OpenableName(std::string_view path) {
  if (!IsRootPrefix(path)) return std::nullopt;
  std::string_view rest = path.substr(kRoot.size());
  if (rest.empty()) return std::string();
  if (rest.size() < 2 || rest[0] != '\\' || rest[1] == '\\' || rest.back() == '\\') return std::nullopt;
  return std::string(rest);
}

std::vector<TSaverSetting> ReadForEveryKind(Registry& store) {
  std::vector<TSaverSetting> settings(4);
  for (uint8_t kind = 0; kind < 4; ++kind) ReadUserSettings(store, kProgram, kind, settings[kind]);
  return settings;
}

// Opens every stored key a caller can name, checks that each value reads as
// stored, and writes the numbers and strings back. Returns what went wrong;
// `reads` and `writes` count the values read and written.
std::string ReadAndWriteBack(Registry& store, const std::vector<Registry::Key>& keys, size_t& reads,
                             size_t& writes) {
  for (size_t k = 0; k < keys.size() && k < kMaxKeys; ++k) {
    const std::optional<std::string> name = OpenableName(keys[k].path);
    if (!name) continue;
    if (!store.OpenKey(*name, false)) return "a stored key cannot be opened: " + keys[k].path;
    for (const Registry::Value& v : keys[k].values) {
      try {
        switch (v.type) {
          case Registry::Type::DWord:
            if (store.ReadInteger(v.name) != static_cast<int32_t>(v.number))
              return "a stored number reads differently: " + v.name;
            ++reads;
            if (writes < kMaxWrites) {
              store.WriteInteger(v.name, static_cast<int32_t>(v.number));
              ++writes;
            }
            break;
          case Registry::Type::String:
            if (store.ReadString(v.name) != v.text) return "a stored string reads differently: " + v.name;
            ++reads;
            if (writes < kMaxWrites) {
              store.WriteString(v.name, v.text);
              ++writes;
            }
            break;
          case Registry::Type::Other:
            if (!store.ValueExists(v.name)) return "a stored value of another type is not found: " + v.name;
            break;
        }
      } catch (const RegistryError& e) {
        return std::string("a stored value cannot be read or written back: ") + e.what();
      }
    }
    store.CloseKey();
  }
  return {};
}

}  // namespace

Outcome UserSettingsInput(std::string_view bytes) {
  Outcome out;
  // The text: formatted and read again, the same keys; formatted again, the
  // same text.
  const std::vector<Registry::Key> keys = Registry::Parse(DecodeText(bytes));
  const std::string text = Registry::Format(keys);
  const std::vector<Registry::Key> reread = Registry::Parse(text);
  if (!SameKeys(reread, keys)) {
    out.broken = "the store's text reads differently after it is formatted";
    return out;
  }
  if (Registry::Format(reread) != text) {
    out.broken = "formatting the store's text twice gives two texts";
    return out;
  }

  // The file: read through the store, every value written back, read again.
  const std::string path = ScratchFolder() + "registry.reg";
  if (!WriteWholeFile(path, bytes)) {
    out.broken = "cannot write the scratch file " + path;
    return out;
  }
  Registry store(path);
  const std::vector<TSaverSetting> before = ReadForEveryKind(store);
  size_t reads = 0, writes = 0;
  out.broken = ReadAndWriteBack(store, keys, reads, writes);
  if (!out.broken.empty()) return out;
  out.accepted = reads > 0;
  if (writes == 0) return out;

  const std::optional<std::string> firstWrite = ReadWholeFile(path);
  if (!firstWrite) {
    out.broken = "the store's file was not written";
    return out;
  }
  if (!SameKeys(Registry::Parse(DecodeText(*firstWrite)), keys)) {
    out.broken = "writing the values back changed the store";
    return out;
  }
  if (ReadForEveryKind(store) != before) {
    out.broken = "the user settings read differently after a write-back";
    return out;
  }
  size_t ignoredReads = 0, secondWrites = 0;
  out.broken = ReadAndWriteBack(store, keys, ignoredReads, secondWrites);
  if (out.broken.empty() && ReadWholeFile(path) != firstWrite)
    out.broken = "a second write-back changed the store's text";
  return out;
}

}  // namespace morvel::fuzz
