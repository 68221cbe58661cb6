// The catalogue of the settings file: the record's own tables (names, types,
// defaults) joined with a line on what each key allows and does. A key of the
// tables without a line here still appears, with an empty description; the
// settings tests refuse that, so a new key gets its line when it is added.
#include <algorithm>
#include <cctype>

#include "core/Settings.h"

namespace morvel {
namespace {

// Describes the settings keys and sections for display and lookup. The key list starts from
// SettingsTableKeys, and the rows of kNotes are laid over it by key name, once, on the first call;
// FindSetting then searches that finished list. The sections are a fixed list of their own.
// Everything here is description: the ranges and texts are not applied to settings values, so they
// have to be kept in step with the code that reads and uses them.
constexpr int32_t kAny = 0;  // as the maximum with a minimum of 1: no range

// Notes for one key. Rows are matched by key name alone, without the section, so the same key name
// in two sections would get the same notes. Members are filled by position: a row that needs a
// late one, such as the colour flag, has to write out 1, kAny and "" before it.
struct KeyNotes {
  const char* key;
  const char* description;
  // Together with a maximum of kAny this is an impossible range, 1 to 0, and that marks a key
  // without one. Real ranges such as 0 to 2 cannot be mistaken for it.
  int32_t minimum = 1;
  int32_t maximum = kAny;
  // Empty when the type and the range already say enough.
  const char* allowed = "";
  bool color = false;              // a colour number or "#rrggbb"
  // Null keeps the default text that came with the key.
  const char* defaultText = nullptr;  // when the record's default needs words
};

// Shared by many rows; a key that starts to have an effect needs a text of its own instead.
constexpr const char* kNoEffect = "Read and written back; no effect in this program.";

// The order of the rows does not show, since the catalogue keeps the order of SettingsTableKeys,
// and a row whose key is not in that list is never used. Of two rows with the same key the first
// counts. The texts repeat rules carried out elsewhere: if ReadBuiltInSettings accepted a sixth
// Position, for example, the maximum of 5 and the allowed values here would have to change with
// it. The colour flag must match IsColorField.
const KeyNotes kNotes[] = {
    // Section "Set": pictures.
    {"ImageSize", "How a picture is fitted to the screen.", 0, 2,
     "0 larger pictures reduced to fit, proportions kept (\"Optimization\"), 1 never scaled (\"Original Size\"), "
     "2 every picture scaled to fit (\"Stretch to Screen\")"},
    {"ImageSequence", "The order of the pictures.", 0, 2,
     "0 in list order, 1 a random pick each time, 2 the list shuffled once at start and then in order"},
    {"FlashSequence", "2 shuffles the \"Flash\" list once at start.", 0, 2, "0, 1 or 2"},
    {"VideoSequence", "2 shuffles the \"Video\" list once at start.", 0, 2, "0, 1 or 2"},
    {"WebSequence", "2 shuffles the \"Web\" list once at start.", 0, 2, "0, 1 or 2"},
    {"AllowReverseTransition", kNoEffect},
    {"ClearOldImage", "Clears the screen to the background before each new picture."},
    {"PlayMusic", "Plays the songs of the \"Music\" list in the background."},
    {"RandomMusic", "Picks the songs at random instead of in list order."},
    {"LoopMusic", "Starts the music list again after its last song."},
    {"ImageInterval", "Seconds each picture stays on screen (the settings dialog offers 1 to 1000).", 1, kAny,
     "whole seconds; a negative value counts as 3"},
    {"BackgroundColor", "Colour behind the pictures.", 1, kAny, "", true},
    {"EffectSpeed2", "Transition speed.", 1, 5, "1 (fastest) to 5 (slowest); any other value keeps the middle speed"},
    {"PicturePath", kNoEffect},
    {"MusicPath", kNoEffect},
    // Section "Caption".
    {"ForceHide", "Never shows captions."},
    {"Position", "Where the caption of a picture goes.", 0, 5,
     "0 no caption, 1 below the picture, 2 above it, 3 at the bottom of the screen, 4 at the top, 5 at X, Y; "
     "any other value means 0"},
    {"X", "Caption left edge in pixels, for position 5."},
    {"Y", "Caption top edge in pixels, for position 5."},
    {"FontName", "Caption font family (a missing family falls back to a close sans-serif font)."},
    {"FontSize", "Caption font size in points."},
    {"FontColor", "Caption text colour.", 1, kAny, "", true},
    {"FontBold", "Caption in bold."},
    {"FontItalic", "Caption in italics."},
    {"FontUnderline", "Caption underlined."},
    {"FontStrikeout", "Caption struck out."},
    // Section "Set": what ends the saver.
    {"MouseMove", "Moving the mouse ends the saver."},
    {"MousePress", "A mouse button ends the saver."},
    {"KeyboardPress", "A key ends the saver."},
    {"ShowCursor", "Keeps the mouse cursor visible and ignores mouse input."},
    {"OnlyEscKeyExit", "Only the Esc key ends the saver."},
    // Flash, video and web savers: kept, not carried out.
    {"FlashMute", kNoEffect},
    {"FlashSize", kNoEffect},
    {"FlashQuality", kNoEffect},
    {"FlashColor", kNoEffect, 1, kAny, "", true},
    {"FlashStopTime", kNoEffect},
    {"FlashDownloadTime", kNoEffect},
    {"VideoMute", kNoEffect},
    {"VideoSize", kNoEffect},
    {"VideoDownloadTime", kNoEffect},
    {"VideoShowStatus", kNoEffect},
    {"VideoPreview", kNoEffect},
    {"FlashPreview", kNoEffect},
    {"WebImage", kNoEffect},
    {"WebSound", kNoEffect},
    {"WebVideo", kNoEffect},
    {"WebScript", kNoEffect},
    {"WebActiveX", kNoEffect},
    {"WebOffline", kNoEffect},
    {"WebHideScrollBar", kNoEffect},
    {"WebFlatBorder", kNoEffect},
    {"WebStopPopup", kNoEffect},
    {"WebInterval", kNoEffect},
    {"WebMaxInterval", kNoEffect},
    {"WebShowStatus", kNoEffect},
    {"WebLastPage", kNoEffect},
    // The saver itself.
    {"RandomPosition", "Pictures smaller than the screen go to random places."},
    {"ScrName", "Title of the settings dialog."},
    {"BuildName", kNoEffect},
    {"BuildAuthor", kNoEffect},
    {"BuildWebsite", kNoEffect},
    {"BuildEmail", kNoEffect},
    {"IconFile", kNoEffect},
    {"ImageEncrypt",
     "Picture files are stored with every byte inverted; only for a saver without a package."},
    {"HideMorvelText", "Hides the \"Powered by\" line of the settings dialog."},
    {"Build_NotCreateIcons", kNoEffect},
    {"Build_DisableSetupPrompt", kNoEffect},
    {"Build_AddPassword", kNoEffect},
    {"NoUserSetting", "The settings dialog hides its option pages."},
    {"InstallPassword", kNoEffect},
    {"Build_ReadmeText", kNoEffect},
    // Background.
    {"Back_Mode_UseColor", "The background is the plain colour; 0 uses the picture of Back_Image_Filename."},
    {"Back_Image_UseTiled", "The background picture is tiled; 0 stretches it over the screen."},
    {"Back_Image_Filename", "Background picture, a list entry (a packed file's name, or a path)."},
    {"Back_Image_Path", kNoEffect, 1, kAny, "", false, "the install folder + \"background/\""},
    {"MediaPlayerMp3", "Plays MP3 songs through the general song player instead of the MP3 decoder library."},
    {"TransparentMode", "Draws the display with TransparentModeColor as its transparent colour."},
    {"TransparentModeColor", "The transparent colour of TransparentMode.", 1, kAny, "", true},
    {"ShowSplash", "Shows the splash picture first."},
    {"SplashImage", "The splash picture, a list entry."},
    {"ImageSameMonitor",
     "With several monitors every monitor shows the same picture; 0 spans one window over all of them."},
    {"FlashSameMonitor", kNoEffect},
    {"VideoSameMonitor", kNoEffect},
    {"WebSameMonitor", kNoEffect},
    // Read only: the dialog never writes these back.
    {"Author", "Author shown by the settings dialog."},
    {"Website", "Web address shown by the settings dialog (http and https addresses are opened)."},
    {"ScrEmail", "E-mail address shown by the settings dialog."},
    {"Build_UseBanner", "The settings dialog shows a banner picture."},
    {"Build_HideTitle", "The banner is brought in front of the other controls of the settings dialog."},
    {"Build_BannerTips", "Hint text of the banner."},
    {"Build_BannerURL", "Address opened when the banner is clicked."},
    {"Build_BannerImage", "The banner picture, a list entry."},
    {"Build_UseStaticPreview", "The preview shows one still picture instead of a slideshow."},
    {"Build_StaticImage", "The still picture of the preview, a list entry."},
    {"Build_ShowInstallLicense", kNoEffect},
    {"Build_LicenseText", kNoEffect},
    {"MorvelWebsite", "Address on the settings dialog's \"Powered by\" line; empty hides the line."},
    {"MaxItemSizeMB",
     "Largest package item that is extracted, in MiB, packed or unpacked; larger items are skipped. 0 or less means "
     "512."},
    {"ExifOrientation",
     "JPEG pictures are turned the right way up by the orientation their camera recorded; 0 shows them as stored."},
    {"useeffects",
     "The styles drawn at random for pictures without their own list in section \"effects\".",
     1, kAny, "style numbers 0 to 150, each followed by a comma; text after the last comma is ignored"},
};

// Compares without regard to letter case, so "imagesize" matches "ImageSize".
bool SameText(std::string_view a, std::string_view b) {
  // Passing both ends of both texts makes different lengths unequal; with only the start of `b`, a
  // shorter `b` would be read past its end. The parameters are unsigned char because std::tolower
  // is undefined for negative values, which a plain char can hold for non-ASCII bytes.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// "Set" and "Caption" hold the catalogue's keys. In most of the others the keys are file names or
// list entries chosen by whoever made the saver, so only their form can be described. "Caption"
// (how captions are drawn) and "captions" (their texts) are two different sections.
const SettingsSectionInfo kSections[] = {
    {"Set", "The saver's settings (the keys below)."},
    {"Caption", "How captions are drawn (the keys below)."},
    {"Pictures", "The pictures to show, one entry a line: `name=1` (0 leaves the entry out), in showing order."},
    {"Music", "The songs to play, one entry a line, as in \"Pictures\"."},
    {"Flash", "Entries of a flash saver: read, shuffled by FlashSequence, not shown."},
    {"Video", "Entries of a video saver: read, shuffled by VideoSequence, not shown."},
    {"Web", "Entries of a web saver: read, shuffled by WebSequence, not shown."},
    {"captions", "A picture's caption: the key is its file name without folder, the value the text."},
    {"effects",
     "A picture's own styles: the key is its file name without folder and without \"[\" and \"]\", the value a "
     "style list as for `useeffects`."},
    {"intervals", "Seconds a picture stays on screen: the key as in \"effects\", the value whole seconds."},
    {"zippos", "Where each packed file lies in the saver; written by morvel-pack."},
    {"notzip", "Packed files stored as plain bytes; written by morvel-pack."},
};

}  // namespace

// Returns string literals, which stay valid for the whole run and need no freeing.
const char* SettingTypeName(SettingType type) {
  // There is no default label, so a compiler that checks switches over enumerations can point out
  // a new type without a name here.
  switch (type) {
    case SettingType::Bool: return "boolean";
    case SettingType::Byte: return "byte";
    case SettingType::Integer: return "integer";
    case SettingType::Color: return "colour";
    case SettingType::Text: return "text";
    case SettingType::EffectList: return "style list";
  }
  // Reached only by a value that has no case above.
  return "";
}

// Returns the same list on each call, so references and pointers into it stay valid until the
// process ends.
const std::vector<SettingInfo>& SettingsCatalogue() {
  // The lambda is called on the spot to fill the static. The language runs this once, even when
  // several threads make the first call together, and the list is const from then on.
  static const std::vector<SettingInfo> catalogue = [] {
    // A list of its own, so the notes can be written into the entries.
    std::vector<SettingInfo> keys = SettingsTableKeys();
    for (SettingInfo& info : keys) {
      // Letter case counts here, unlike in FindSetting, so a row must spell its key exactly as the
      // tables do. Each key scans the rows from the top, which is cheap enough for work done once.
      const auto notes = std::find_if(std::begin(kNotes), std::end(kNotes),
                                      [&](const KeyNotes& n) { return info.key == n.key; });
      // Without a row the entry keeps everything SettingsTableKeys put into it.
      if (notes == std::end(kNotes)) continue;
      info.description = notes->description;
      // Range and allowed text are replaced even when the row leaves them out: PlayMusic gets 1,
      // kAny and an empty text, which means no range.
      info.minimum = notes->minimum;
      info.maximum = notes->maximum;
      info.allowed = notes->allowed;
      // The record keeps colours as int32_t like other numbers, so the member type cannot tell
      // them apart; the flag does. Without it the type from the tables stays.
      if (notes->color) info.type = SettingType::Color;
      // Needed for Back_Image_Path: the record's default is empty, but ReadBuiltInSettings uses a
      // folder below the install folder.
      if (notes->defaultText) info.defaultText = notes->defaultText;
    }
    return keys;
  }();
  return catalogue;
}

const std::vector<SettingsSectionInfo>& SettingsSections() {
  // Copied from the array once, on the first call, so callers get a vector as they do from
  // SettingsCatalogue.
  static const std::vector<SettingsSectionInfo> sections(std::begin(kSections), std::end(kSections));
  return sections;
}

// Both names must match, without regard to letter case: "set" and "IMAGESIZE" find ImageSize of
// section "Set". The result points into the catalogue's static list, so the caller must not delete
// it and may keep it. The first call also builds the catalogue.
const SettingInfo* FindSetting(std::string_view section, std::string_view key) {
  for (const SettingInfo& info : SettingsCatalogue())
    if (SameText(info.section, section) && SameText(info.key, key)) return &info;
  // An unknown section or key gives null, so callers have to test the result before using it.
  return nullptr;
}

}  // namespace morvel
