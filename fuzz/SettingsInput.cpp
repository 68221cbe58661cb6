// The settings file under arbitrary bytes: read, written back, read again.
#include "FuzzEntries.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "platform/sys/Files.h"

namespace morvel::fuzz {
namespace {

TSaverSetting ReadSettings(const IniFile& ini) {
  TSaverSetting setting;
  bool mp3 = false;
  ReadBuiltInSettings(ini, "/install/", setting, mp3);
  return setting;
}

// The file's own content, as the program sees it: every section with every key
// and the value that key reads as.
std::string Content(const IniFile& ini) {
  std::string out;
  for (const std::string& section : ini.ReadSections()) {
    out += "[" + section + "]\n";
    for (const std::string& key : ini.ReadSection(section))
      out += key + "=" + ini.ReadString(section, key, "\x01(missing)") + "\n";
  }
  return out;
}

}  // namespace

Outcome SettingsInput(std::string_view bytes) {
  Outcome out;
  // The text as written keeps every section and key: read back and written
  // again, it is the same text and reads the same.
  IniFile first;
  first.LoadFromText(bytes);
  const std::string text = first.ToText();
  IniFile second;
  second.LoadFromText(text);
  if (second.ToText() != text) {
    out.broken = "the settings text changed when it was read back and written again";
    return out;
  }
  if (Content(second) != Content(first)) {
    out.broken = "the settings file reads differently after its text is written and read back";
    return out;
  }

  // The program's own write-back: the settings it reads survive it, and a
  // second write gives the same text.
  const std::string path = ScratchFolder() + "settings.002";
  if (!WriteWholeFile(path, bytes)) {
    out.broken = "cannot write the scratch file " + path;
    return out;
  }
  IniFile ini;
  if (!ini.LoadFromFile(path)) {
    out.broken = "a settings file that exists was not read";
    return out;
  }
  const TSaverSetting before = ReadSettings(ini);
  SaveBuiltInSettings(before, ini);
  const std::optional<std::string> firstWrite = ReadWholeFile(path);
  IniFile again;
  if (!firstWrite || !again.LoadFromFile(path)) {
    out.broken = "the settings file was not written back";
    return out;
  }
  const TSaverSetting after = ReadSettings(again);
  if (!(after == before)) {
    out.broken = "the settings read differently after a write-back";
    return out;
  }
  SaveBuiltInSettings(after, again);
  if (ReadWholeFile(path) != firstWrite) {
    out.broken = "a second write-back changed the settings text";
    return out;
  }
  out.accepted = true;
  return out;
}

}  // namespace morvel::fuzz
