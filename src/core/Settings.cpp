// The settings record: reading it from the built-in settings file and the
// user's registry values, and writing it back.
#include "core/Settings.h"

#include <variant>

#include "core/IniFile.h"
#include "core/SaverState.h"
#include "platform/gfx/Types.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Registry.h"

namespace morvel {

// Moves the settings record between its stores. Two tables tie section and key names to record
// members, and the type of each member picks the call that reads or writes it. The built-in
// settings are read first, because that step assigns every field in the tables; the user's
// registry values and then the command-line overrides go on top, and reading the built-in settings
// again would undo both. Saving goes through the first table only. The forms that take a
// SaverState pass its parts to the functions that do the work.
const char* const kDefaultUseEffects =
    "59,58,70,69,82,83,81,80,84,85,6,5,23,22,7,8,14,15,31,32,113,112,111,110,114,115,116,65,66,76,77,100,102,101,"
    "103,106,107,104,105,67,68,78,79,108,109,86,88,87,89,93,91,92,90,96,97,94,95,98,99,16,17,33,34,123,124,125,126,"
    "60,61,71,72,63,62,73,74,75,64,11,12,28,29,53,54,55,57,24,25,45,44,46,43,117,118,127,129,128,133,132,131,130,"
    "135,134,142,143,144,";

namespace {

using Field = std::variant<bool TSaverSetting::*, uint8_t TSaverSetting::*, int32_t TSaverSetting::*,
                           std::string TSaverSetting::*>;

// One row ties a settings key to a record member. The alternative held by `field` decides the
// conversion, so a member whose type is not among the four of Field cannot be listed and needs
// code of its own, as useeffects has.
struct SettingKey {
  const char* section;
  const char* key;
  Field field;
};

// The member's name is also the key's text, so renaming a member changes the key looked up in
// settings files that already exist.
#define SET_KEY(name) {"Set", #name, &TSaverSetting::name}
// The same for section "Caption": CAPTION_KEY(X) becomes {"Caption", "X", &TSaverSetting::X}.
#define CAPTION_KEY(name) {"Caption", #name, &TSaverSetting::name}

// The keys the record is written back to, in the order they are written.
const SettingKey kWrittenKeys[] = {
    SET_KEY(ImageSize), SET_KEY(ImageSequence), SET_KEY(FlashSequence), SET_KEY(VideoSequence),
    SET_KEY(WebSequence), SET_KEY(AllowReverseTransition), SET_KEY(ClearOldImage), SET_KEY(PlayMusic),
    SET_KEY(RandomMusic), SET_KEY(LoopMusic), SET_KEY(ImageInterval), SET_KEY(BackgroundColor),
    SET_KEY(EffectSpeed2), SET_KEY(PicturePath), SET_KEY(MusicPath),
    CAPTION_KEY(ForceHide), CAPTION_KEY(Position), CAPTION_KEY(X), CAPTION_KEY(Y), CAPTION_KEY(FontName),
    CAPTION_KEY(FontSize), CAPTION_KEY(FontColor), CAPTION_KEY(FontBold), CAPTION_KEY(FontItalic),
    CAPTION_KEY(FontUnderline), CAPTION_KEY(FontStrikeout),
    SET_KEY(MouseMove), SET_KEY(MousePress), SET_KEY(KeyboardPress), SET_KEY(ShowCursor),
    SET_KEY(OnlyEscKeyExit), SET_KEY(FlashMute), SET_KEY(FlashSize), SET_KEY(FlashQuality),
    SET_KEY(FlashColor), SET_KEY(FlashStopTime), SET_KEY(FlashDownloadTime), SET_KEY(VideoMute),
    SET_KEY(VideoSize), SET_KEY(VideoDownloadTime), SET_KEY(VideoShowStatus), SET_KEY(VideoPreview),
    SET_KEY(FlashPreview), SET_KEY(WebImage), SET_KEY(WebSound), SET_KEY(WebVideo), SET_KEY(WebScript),
    SET_KEY(WebActiveX), SET_KEY(WebOffline), SET_KEY(WebHideScrollBar), SET_KEY(WebFlatBorder),
    SET_KEY(WebStopPopup), SET_KEY(WebInterval), SET_KEY(WebMaxInterval), SET_KEY(WebShowStatus),
    SET_KEY(WebLastPage), SET_KEY(RandomPosition), SET_KEY(ScrName), SET_KEY(BuildName),
    SET_KEY(BuildAuthor), SET_KEY(BuildWebsite), SET_KEY(BuildEmail), SET_KEY(IconFile),
    SET_KEY(ImageEncrypt), SET_KEY(HideMorvelText), SET_KEY(Build_NotCreateIcons),
    SET_KEY(Build_DisableSetupPrompt), SET_KEY(Build_AddPassword), SET_KEY(NoUserSetting),
    SET_KEY(InstallPassword), SET_KEY(Build_ReadmeText), SET_KEY(Back_Mode_UseColor),
    SET_KEY(Back_Image_UseTiled), SET_KEY(Back_Image_Filename), SET_KEY(Back_Image_Path),
    SET_KEY(MediaPlayerMp3), SET_KEY(TransparentMode), SET_KEY(TransparentModeColor), SET_KEY(ShowSplash),
    SET_KEY(SplashImage), SET_KEY(ImageSameMonitor), SET_KEY(FlashSameMonitor), SET_KEY(VideoSameMonitor),
    SET_KEY(WebSameMonitor),
};

// Keys that are read but never written back: the settings dialog has no say
// over them, so the file keeps them as the builder wrote them.
const SettingKey kReadOnlyKeys[] = {
    SET_KEY(Author), SET_KEY(Website), SET_KEY(ScrEmail), SET_KEY(Build_UseBanner), SET_KEY(Build_HideTitle),
    SET_KEY(Build_BannerTips), SET_KEY(Build_BannerURL), SET_KEY(Build_BannerImage),
    SET_KEY(Build_UseStaticPreview), SET_KEY(Build_StaticImage), SET_KEY(Build_ShowInstallLicense),
    SET_KEY(Build_LicenseText), SET_KEY(MorvelWebsite),
};

#undef SET_KEY
#undef CAPTION_KEY

// Registry values by saver kind. Bit k of `kinds` selects saver kind k.
constexpr uint8_t kAllKinds = 0x0F;
// Kind(0) | Kind(3) is 1 + 8 = 9, which selects image and web savers; all four kinds together give
// 15, the value of kAllKinds.
constexpr uint8_t Kind(int k) { return static_cast<uint8_t>(1u << k); }

// The registry name is kept apart from the member because the two can differ: "MouseMoveExit"
// fills MouseMove. Members must be numeric or boolean, since StoreNumber leaves a text member
// unchanged.
struct UserValue {
  const char* name;
  uint8_t kinds;
  Field field;
  bool inverted = false;
};

// The order matters when a value cannot be read: the rows after it are not applied. With a bad
// "MousePressExit", "MouseMoveExit" has taken effect, while "KeyboardPressExit" and everything
// below it keep their built-in values.
const UserValue kUserValues[] = {
    {"MouseMoveExit", kAllKinds, &TSaverSetting::MouseMove},
    {"MousePressExit", kAllKinds, &TSaverSetting::MousePress},
    {"KeyboardPressExit", kAllKinds, &TSaverSetting::KeyboardPress},
    {"ShowCursor", kAllKinds, &TSaverSetting::ShowCursor},
    {"OnlyEscKeyExit", kAllKinds, &TSaverSetting::OnlyEscKeyExit},
    {"BackgroundColor", Kind(0), &TSaverSetting::BackgroundColor},
    {"ImageInterval", Kind(0), &TSaverSetting::ImageInterval},
    {"ImageSize", Kind(0), &TSaverSetting::ImageSize},
    {"ImageSequence", Kind(0), &TSaverSetting::ImageSequence},
    {"EffectSpeed2", Kind(0), &TSaverSetting::EffectSpeed2},
    {"PlayMusic", Kind(0) | Kind(3), &TSaverSetting::PlayMusic},
    // The registry keeps whether captions show, the record whether they hide.
    {"CaptionForceHide", Kind(0), &TSaverSetting::ForceHide, true},
    {"FlashSequence", Kind(1), &TSaverSetting::FlashSequence},
    {"FlashSize", Kind(1), &TSaverSetting::FlashSize},
    {"FlashQuality", Kind(1), &TSaverSetting::FlashQuality},
    {"FlashColor", Kind(1), &TSaverSetting::FlashColor},
    {"FlashDownloadTime", Kind(1), &TSaverSetting::FlashDownloadTime},
    {"FlashMute", Kind(1), &TSaverSetting::FlashMute},
    {"VideoSequence", Kind(2), &TSaverSetting::VideoSequence},
    {"VideoSize", Kind(2), &TSaverSetting::VideoSize},
    {"VideoMute", Kind(2), &TSaverSetting::VideoMute},
    {"VideoDownloadTime", Kind(2), &TSaverSetting::VideoDownloadTime},
    {"VideoShowStatus", Kind(2), &TSaverSetting::VideoShowStatus},
    {"WebSequence", Kind(3), &TSaverSetting::WebSequence},
    {"WebInterval", Kind(3), &TSaverSetting::WebInterval},
    {"WebOffline", Kind(3), &TSaverSetting::WebOffline},
    {"WebHideScrollBar", Kind(3), &TSaverSetting::WebHideScrollBar},
    {"WebFlatBorder", Kind(3), &TSaverSetting::WebFlatBorder},
    {"WebStopPopup", Kind(3), &TSaverSetting::WebStopPopup},
    {"WebShowStatus", Kind(3), &TSaverSetting::WebShowStatus},
    {"WebLastPage", Kind(3), &TSaverSetting::WebLastPage},
};

// Stores a number read from either store into a field of any numeric type:
// a byte takes the low 8 bits, a boolean is "not 0".
void StoreNumber(TSaverSetting& s, const Field& field, int32_t value) {
  // A text member matches none of the three branches and stays as it is.
  if (auto b = std::get_if<bool TSaverSetting::*>(&field)) {
    s.**b = value != 0;
  } else if (auto u = std::get_if<uint8_t TSaverSetting::*>(&field)) {
    // 300 is stored as 44 and -1 as 255, so a byte setting with a limited range needs its check
    // before this cut, as Position has.
    s.**u = static_cast<uint8_t>(value & 0xFF);
  } else if (auto i = std::get_if<int32_t TSaverSetting::*>(&field)) {
    s.**i = value;
  }
}

// The colour keys take a colour number (0x00BBGGRR, as stored files have them)
// or, as people write colours, "#rrggbb".
bool IsColorField(int32_t TSaverSetting::*field) {
  // A new colour member must be added here, otherwise its key is read with ReadInteger and
  // "#rrggbb" is not understood. Its row in the settings catalogue needs the colour flag as well.
  return field == &TSaverSetting::BackgroundColor || field == &TSaverSetting::FontColor ||
         field == &TSaverSetting::FlashColor || field == &TSaverSetting::TransparentModeColor;
}

}  // namespace

std::optional<int32_t> ParseColorSetting(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Only "#" followed by exactly six characters is read as hex digits. Any other text, including a
  // short form such as "#fff", goes to the number parser.
  if (text.size() != 7 || text[0] != '#') return ParseIniInteger(text);
  uint32_t rgb = 0;
  for (char c : text.substr(1)) {
    // Stays -1 when none of the three ranges below matches.
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // One wrong character rejects the whole text, so the caller falls back to its default instead
    // of using half a colour.
    if (digit < 0) return std::nullopt;
    // Six digits fill 24 bits, so this cannot overflow.
    rgb = rgb * 16 + static_cast<uint32_t>(digit);
  }
  // The text has red first, the stored number has red in its lowest byte. "#ff8000" is split into
  // 255, 128 and 0 and becomes 0x000080FF, which is 33023. The casts cut off the higher digits
  // that the shifts leave in place.
  return static_cast<int32_t>(MakeColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                        static_cast<uint8_t>(rgb)));
}

void ReadBuiltInSettings(const IniFile& ini, const std::string& installFolder, TSaverSetting& setting,
                         bool& useMediaPlayerForMp3) {
  // Defaults come from a fresh record, not from `setting`, so a missing key resets its field
  // instead of keeping what an earlier reading or the user's values left there.
  const TSaverSetting defaults;
  auto readKey = [&](const SettingKey& k) {
    if (auto text = std::get_if<std::string TSaverSetting::*>(&k.field)) {
      std::string def = defaults.**text;
      // This default depends on the install folder of the run, so the record's own empty default
      // cannot stand for it. The folder brings its separator: "/opt/saver/" gives
      // "/opt/saver/background/".
      if (*text == &TSaverSetting::Back_Image_Path) def = installFolder + "background/";
      setting.**text = ini.ReadString(k.section, k.key, def);
    } else if (auto b = std::get_if<bool TSaverSetting::*>(&k.field)) {
      setting.**b = ini.ReadBool(k.section, k.key, defaults.**b);
    } else if (auto u = std::get_if<uint8_t TSaverSetting::*>(&k.field)) {
      // Read as a full integer and then cut to the low 8 bits by StoreNumber.
      StoreNumber(setting, k.field, ini.ReadInteger(k.section, k.key, defaults.**u));
    } else if (auto i = std::get_if<int32_t TSaverSetting::*>(&k.field)) {
      if (IsColorField(*i)) {
        // Colours are read as text because ReadInteger has no way to return "#rrggbb". Text that
        // is no colour gives the default.
        setting.**i = ParseColorSetting(ini.ReadString(k.section, k.key, "")).value_or(defaults.**i);
      } else {
        setting.**i = ini.ReadInteger(k.section, k.key, defaults.**i);
      }
    }
  };
  for (const SettingKey& k : kWrittenKeys) readKey(k);
  // Read exactly like the keys above; the separate table only keeps them out of
  // SaveBuiltInSettings.
  for (const SettingKey& k : kReadOnlyKeys) readKey(k);
  // Only positions 1 to 5 exist; anything else means no caption. The integer is
  // checked whole, so 257 does not pass as 1.
  int32_t position = ini.ReadInteger("Caption", "Position", 0);
  // The table loop has already stored the low 8 bits of Position, so this assignment has to come
  // after it.
  setting.Position = (position >= 1 && position <= 5) ? static_cast<uint8_t>(position) : 0;
  // An EffectSet is not a Field alternative, so the list is read here by itself, and
  // SaveBuiltInSettings does not write it.
  setting.useeffects = ParseEffectList(ini.ReadString("set", "useeffects", kDefaultUseEffects));
  // A copy: a later change of MediaPlayerMp3 in the record does not reach this flag until the
  // settings are read again.
  useMediaPlayerForMp3 = setting.MediaPlayerMp3;
}

void ReadUserSettings(Registry& registry, const std::string& programFileName, uint8_t saverKind,
                      TSaverSetting& setting) {
  // Without the key the record keeps its built-in values.
  if (!registry.OpenKey("\\Software\\Quenfor\\" + programFileName, false)) return;
  try {
    for (const UserValue& v : kUserValues) {
      // The kind is tested first because Kind shifts by it, and shifting an int by 32 or more bits
      // is undefined. A kind above 3 applies nothing. A value that does not exist is skipped, so
      // each one overrides its built-in setting independently.
      if (saverKind > 3 || !(v.kinds & Kind(saverKind)) || !registry.ValueExists(v.name)) continue;
      int32_t value = registry.ReadInteger(v.name);
      // Swaps the meaning before storing: "CaptionForceHide" 1 (captions show) makes ForceHide
      // false, and 0 makes it true.
      if (v.inverted) value = value == 0 ? 1 : 0;
      StoreNumber(setting, v.field, value);
    }
  } catch (const RegistryError&) {
    // A value of the wrong type ends the reading; what was applied stays.
  }
  // Placed after the handler, so the key is closed both when all rows were read and when a
  // RegistryError cut the reading short.
  registry.CloseKey();
}

// Goes through kWrittenKeys alone, so the read-only keys, the style list and the entry lists are
// not touched in `ini`.
void SaveBuiltInSettings(const TSaverSetting& setting, IniFile& ini) {
  try {
    for (const SettingKey& k : kWrittenKeys) {
      if (auto text = std::get_if<std::string TSaverSetting::*>(&k.field)) {
        ini.WriteString(k.section, k.key, setting.**text);
      } else if (auto b = std::get_if<bool TSaverSetting::*>(&k.field)) {
        ini.WriteBool(k.section, k.key, setting.**b);
      } else if (auto u = std::get_if<uint8_t TSaverSetting::*>(&k.field)) {
        ini.WriteInteger(k.section, k.key, setting.**u);
      } else if (auto i = std::get_if<int32_t TSaverSetting::*>(&k.field)) {
        // Colours go out as plain numbers too: a file that said "#ff8000" says 33023 after a save,
        // which ParseColorSetting reads as the same colour.
        ini.WriteInteger(k.section, k.key, setting.**i);
      }
    }
    // Called once, after all keys are set; an exception in the loop skips it.
    ini.UpdateFile();
  } catch (const std::exception&) {
    // A settings file that cannot be written (a read-only folder, a full disk)
    // keeps its old content; the choices still hold for this run.
  }
}

void ReadBuiltInSettings(SaverState& state) {
  // BuiltInSettings must be open and InstallFolder filled in before this call, because the folder
  // goes into the default of Back_Image_Path.
  ReadBuiltInSettings(state.BuiltInSettings, state.InstallFolder, state.Setting, state.UseMediaPlayerForMp3);
}

void ReadUserSettings(SaverState& state) {
  Registry registry;
  // The key is named after the file the program was started as, so a renamed saver reads different
  // user settings. SaverKind must be known by now, as it selects the values.
  ReadUserSettings(registry, ExtractFileName(state.ProgramPath()), state.SaverKind, state.Setting);
}

void SaveBuiltInSettings(SaverState& state) { SaveBuiltInSettings(state.Setting, state.BuiltInSettings); }

// Each test asks whether an override was given, not what it is: PlayMusic given as false, or
// ImageSequence given as 0, still replaces the setting.
void ApplyOverrides(const SettingOverrides& overrides, TSaverSetting& setting) {
  if (overrides.ImageInterval) setting.ImageInterval = *overrides.ImageInterval;
  if (overrides.EffectSpeed2) setting.EffectSpeed2 = *overrides.EffectSpeed2;
  if (overrides.ImageSequence) setting.ImageSequence = *overrides.ImageSequence;
  if (overrides.ImageSize) setting.ImageSize = *overrides.ImageSize;
  if (overrides.PlayMusic) setting.PlayMusic = *overrides.PlayMusic;
  if (overrides.ForceHide) setting.ForceHide = *overrides.ForceHide;
}

}  // namespace morvel
