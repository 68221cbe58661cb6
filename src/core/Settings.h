// The settings record and its two stores: the built-in settings file and the
// current user's registry values that override a few of its keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EffectSet.h"

namespace morvel {

class IniFile;
class Registry;
struct SaverState;

// The effect list used when a settings file has no "useeffects" key: 105 styles.
extern const char* const kDefaultUseEffects;

// The maker's web address the settings dialog shows when the settings file names
// none (key "MorvelWebsite").
inline constexpr char kMakerWebsite[] = "https://morvel.example.org/";

// Every setting, one field per settings key, named after the key. Lists are
// owned by the record.
struct TSaverSetting {
  std::vector<std::string> PictureList;
  uint8_t ImageSize = 0;
  bool AllowReverseTransition = false;
  bool ClearOldImage = false;
  int32_t ImageInterval = 3;
  int32_t BackgroundColor = 0;
  std::string PicturePath;
  std::vector<std::string> MusicList;
  bool PlayMusic = true;
  bool RandomMusic = false;
  bool LoopMusic = true;
  std::string MusicPath;
  int32_t EffectSpeed2 = 3;
  EffectSet useeffects = ParseEffectList(kDefaultUseEffects);
  // Section "Caption".
  bool ForceHide = false;
  uint8_t Position = 0;  // 0 no caption, 1..5
  int32_t X = 10;
  int32_t Y = 10;
  std::string FontName = "MS Sans Serif";
  int32_t FontSize = 9;
  int32_t FontColor = 16777215;
  bool FontBold = false;
  bool FontItalic = false;
  bool FontUnderline = false;
  bool FontStrikeout = false;
  // Exit rules.
  bool MouseMove = false;
  bool MousePress = true;
  bool KeyboardPress = true;
  bool ShowCursor = false;
  bool OnlyEscKeyExit = false;
  // Flash, video and web savers: read and written back only.
  std::vector<std::string> FlashList;
  int32_t FlashSize = 0;
  int32_t FlashQuality = 1;
  int32_t FlashColor = 0;
  bool FlashMute = false;
  int32_t FlashStopTime = 10;
  int32_t FlashDownloadTime = 20;
  bool FlashPreview = true;
  std::vector<std::string> VideoList;
  int32_t VideoSize = 0;
  bool VideoMute = false;
  int32_t VideoDownloadTime = 20;
  bool VideoShowStatus = true;
  bool VideoPreview = false;
  std::vector<std::string> WebList;
  bool WebImage = true;
  bool WebSound = true;
  bool WebVideo = true;
  bool WebScript = true;
  bool WebActiveX = true;
  bool WebOffline = false;
  bool WebHideScrollBar = true;
  bool WebFlatBorder = true;
  bool WebStopPopup = true;
  int32_t WebInterval = 10;
  int32_t WebMaxInterval = 20;
  bool WebShowStatus = true;
  bool WebLastPage = false;
  // Saver description and build options.
  std::string ScrName = "Screensaver Setting";
  bool RandomPosition = false;
  std::string BuildName;
  std::string BuildAuthor;
  std::string BuildWebsite;
  std::string BuildEmail;
  std::string IconFile;
  bool ImageEncrypt = false;
  bool HideMorvelText = false;
  bool Build_NotCreateIcons = false;
  bool Build_DisableSetupPrompt = false;
  bool NoUserSetting = false;
  // Program folder + "tempimagefile": where an inverted picture is restored.
  std::string UnscrambleBase;
  // Background.
  bool Back_Mode_UseColor = true;
  bool Back_Image_UseTiled = true;
  std::string Back_Image_Filename;
  std::string Back_Image_Path;  // default: install folder + "background\"
  std::string Author;
  std::string Website;
  std::string ScrEmail;
  bool MediaPlayerMp3 = false;
  bool TransparentMode = false;
  int32_t TransparentModeColor = 0;
  bool ShowSplash = false;
  std::string SplashImage;
  bool ImageSameMonitor = true;
  bool FlashSameMonitor = true;
  bool VideoSameMonitor = true;
  bool WebSameMonitor = true;
  uint8_t ImageSequence = 1;  // 0 in order, 1 random pick, 2 shuffled once
  uint8_t FlashSequence = 0;
  uint8_t VideoSequence = 0;
  uint8_t WebSequence = 0;
  // Settings dialog banner and still preview.
  bool Build_UseBanner = false;
  bool Build_HideTitle = false;
  std::string Build_BannerTips;
  std::string Build_BannerURL;
  std::string Build_BannerImage = "morvelbanner.jpg";
  bool Build_UseStaticPreview = false;
  std::string Build_StaticImage;
  bool Build_ShowInstallLicense = false;
  std::string Build_ReadmeText;
  std::string Build_LicenseText;
  bool Build_AddPassword = false;
  std::string InstallPassword;
  // The maker's web address on the settings dialog's "Powered by" line; empty
  // hides the line. Read only, like the author's address.
  std::string MorvelWebsite = kMakerWebsite;

  friend bool operator==(const TSaverSetting&, const TSaverSetting&) = default;
};

// Settings given on the command line for one run. Each one that is set replaces
// the saver's own value, built-in or the user's, and is not stored anywhere.
struct SettingOverrides {
  std::optional<int32_t> ImageInterval;
  std::optional<int32_t> EffectSpeed2;
  std::optional<uint8_t> ImageSequence;
  std::optional<uint8_t> ImageSize;
  std::optional<bool> PlayMusic;
  std::optional<bool> ForceHide;
  friend bool operator==(const SettingOverrides&, const SettingOverrides&) = default;
};

void ApplyOverrides(const SettingOverrides& overrides, TSaverSetting& setting);

// A colour setting's value: a colour number (0x00BBGGRR, decimal or "0x" hex)
// or "#rrggbb"; nothing for any other text.
std::optional<int32_t> ParseColorSetting(std::string_view text);

// Fills every field of `setting` from `ini`; `installFolder` (with trailing
// separator) forms the default of Back_Image_Path. Sets `useMediaPlayerForMp3`
// to MediaPlayerMp3. Lists are left alone.
void ReadBuiltInSettings(const IniFile& ini, const std::string& installFolder, TSaverSetting& setting,
                         bool& useMediaPlayerForMp3);

// Applies the registry values under "\Software\Quenfor\" + programFileName that
// the saver kind selects. A missing key means no user settings; a value that
// cannot be read stops the reading there, keeping what was applied before.
void ReadUserSettings(Registry& registry, const std::string& programFileName, uint8_t saverKind,
                      TSaverSetting& setting);

// Writes the record back into `ini` (the keys this program owns, nothing else)
// and writes the file to disk. Every failure is ignored.
void SaveBuiltInSettings(const TSaverSetting& setting, IniFile& ini);

// The forms that work on the process-wide saver state.
void ReadBuiltInSettings(SaverState& state);
void ReadUserSettings(SaverState& state);
void SaveBuiltInSettings(SaverState& state);

}  // namespace morvel
