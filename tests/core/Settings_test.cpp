/*
 * Checks how a settings record is filled and how it is stored again. The reader applies ini text
 * to a freshly built record, and the values a user keeps in the registry are laid over a starting
 * record according to the saver's kind. Saving goes through the IniFile object that was pointed at
 * the file, because that object holds the path to write to. Several tests compare whole records,
 * so the defaults built into TSaverSetting and those the reader gives for missing keys have to
 * stay equal.
 */
#include "core/Settings.h"
#include "core/SaverState.h"

#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "platform/sys/Files.h"
#include "platform/sys/Registry.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

// Works from memory, without a settings file. "/inst/" plays the install folder, from which the
// default background path is built. The reader hands back the MP3 choice separately from the
// record, and a caller that needs it passes a pointer.
TSaverSetting ReadFrom(const std::string& text, bool* useMp3 = nullptr) {
  IniFile ini;
  ini.LoadFromText(text);
  TSaverSetting s;
  bool mp3 = false;
  ReadBuiltInSettings(ini, "/inst/", s, mp3);
  if (useMp3) *useMp3 = mp3;
  return s;
}

TEST(ParseEffectList, CommaTerminatedNumbersInRange) {
  struct Case { std::string list; std::vector<size_t> members; };
  // The set holds one number past the last style, and no more.
  const size_t past = static_cast<size_t>(kLastStyle) + 1;
  // Each row pairs a list with the exact members it must give. Range is tested at both ends: 0 and
  // kLastStyle + 1 are kept, while -1 and kLastStyle + 2 are dropped without ending the parse.
  // Empty items are passed over, and hex is accepted, so "0x10," gives 16.
  const Case cases[] = {
      {"59,58,70,", {58, 59, 70}},
      {"1,x,3", {1}},                    // "x" skipped, text after the last comma ignored
      {"-1," + std::to_string(past + 1) + "," + std::to_string(past) + ",0,", {0, past}},  // out of range skipped
      {"", {}},
      {",,5,,", {5}},
      {"0x10,", {16}},
  };
  for (const Case& c : cases) {
    EffectSet expected;
    for (size_t m : c.members) expected.set(m);
    EXPECT_EQ(ParseEffectList(c.list), expected) << c.list;
  }
  EffectSet defaults = ParseEffectList(kDefaultUseEffects);
  // The same count is expected again for an empty settings file, so a change to the default list
  // has to be carried into both tests.
  EXPECT_EQ(defaults.count(), 105u);
  EXPECT_TRUE(defaults[59] && defaults[144] && defaults[5]);
  EXPECT_FALSE(defaults[1] || defaults[kLastStyle] || defaults[0]);
}

TEST(ReadBuiltInSettings, AnEmptyFileGivesEveryDefault) {
  // Starts as true so that the false expected below must have been written by ReadFrom.
  bool useMp3 = true;
  TSaverSetting s = ReadFrom("", &useMp3);
  TSaverSetting expected;
  // The one default that a plain record cannot know, since it depends on the install folder. All
  // other fields must come out as the constructor sets them.
  expected.Back_Image_Path = "/inst/background/";
  EXPECT_EQ(s, expected);
  EXPECT_FALSE(useMp3);
  // A sample of the defaults, as the settings table states them.
  EXPECT_EQ(s.ImageInterval, 3);
  EXPECT_TRUE(s.PlayMusic && s.LoopMusic && !s.RandomMusic);
  EXPECT_EQ(s.EffectSpeed2, 3);
  EXPECT_EQ(s.FontName, "MS Sans Serif");
  EXPECT_EQ(s.FontSize, 9);
  EXPECT_EQ(s.FontColor, 16777215);
  EXPECT_EQ(s.X, 10);
  EXPECT_EQ(s.Position, 0);
  EXPECT_TRUE(s.MousePress && s.KeyboardPress && !s.MouseMove);
  EXPECT_EQ(s.FlashQuality, 1);
  EXPECT_EQ(s.FlashStopTime, 10);
  EXPECT_TRUE(s.FlashPreview && !s.VideoPreview);
  EXPECT_EQ(s.WebMaxInterval, 20);
  EXPECT_TRUE(s.WebImage && !s.WebOffline);
  EXPECT_EQ(s.ScrName, "Screensaver Setting");
  EXPECT_EQ(s.ImageSequence, 1);
  EXPECT_EQ(s.Build_BannerImage, "morvelbanner.jpg");
  EXPECT_TRUE(s.Back_Mode_UseColor && s.Back_Image_UseTiled && s.ImageSameMonitor);
  EXPECT_EQ(s.useeffects.count(), 105u);
}

TEST(ReadBuiltInSettings, SpecialKeys) {
  // A key that is present but empty means no effects at all. Only a missing key brings in the 105
  // defaults.
  EXPECT_EQ(ReadFrom("[set]\nuseeffects=\n").useeffects.count(), 0u);
  EXPECT_EQ(ReadFrom("[Set]\nuseeffects=5,6,\n").useeffects.count(), 2u);

  struct Position { const char* value; uint8_t expected; };
  // Out-of-range numbers become 0 and are not cut to a byte first: 257 would otherwise leave 1, a
  // valid position.
  for (Position p : {Position{"7", 0}, {"5", 5}, {"1", 1}, {"0", 0}, {"-1", 0}, {"257", 0}, {"six", 0}}) {
    EXPECT_EQ(ReadFrom(std::string("[Caption]\nPosition=") + p.value).Position, p.expected) << p.value;
  }

  bool useMp3 = false;
  TSaverSetting s = ReadFrom(
      "[SET]\nImageSequence=258\nImageSize=0x101\nImageInterval=abc\nPlayMusic=yes\nLoopMusic=0\n"
      "BackgroundColor=0x00FF8000\nMediaPlayerMp3=1\nBack_Image_Path=D:\\bg\\\n"
      "[caption]\nFontName=Arial\nFontBold=2\n",
      &useMp3);
  // 258 is 0x102, so the byte kept is 0x02. Unlike Position, this key is narrowed without a range
  // check; ImageSize goes the same way, from 0x101 to 1.
  EXPECT_EQ(s.ImageSequence, 2);   // low 8 bits
  EXPECT_EQ(s.ImageSize, 1);
  EXPECT_EQ(s.ImageInterval, 3);   // not an integer: default
  EXPECT_TRUE(s.PlayMusic);
  EXPECT_FALSE(s.LoopMusic);
  EXPECT_EQ(s.BackgroundColor, 0xFF8000);
  EXPECT_TRUE(s.MediaPlayerMp3);
  // One key, MediaPlayerMp3, feeds both the field in the record and the separate flag.
  EXPECT_TRUE(useMp3);
  EXPECT_EQ(s.Back_Image_Path, "D:\\bg\\");
  EXPECT_EQ(s.FontName, "Arial");
  // A switch counts as on for a number other than 1 too; here the text holds 2.
  EXPECT_TRUE(s.FontBold);
}

// Colours: the stored numbers are 0x00BBGGRR and stay so; "#rrggbb" reads as
// people mean it. Anything else gives the key's default.
TEST(ReadBuiltInSettings, ColoursAsNumbersOrAsHashRgb) {
  // The hash form has its bytes turned round: "#123456" is red 0x12, green 0x34, blue 0x56 and is
  // stored as 0x563412. Spaces around the value are ignored, but five digits or a letter beyond f
  // make it invalid.
  struct Case { const char* value; int32_t expected; };
  for (Case c : {Case{"16711680", 0xFF0000}, {"0x0000FF", 0x0000FF}, {"#ff0000", 0x0000FF}, {"#FF0000", 0x0000FF},
                 {"#0000ff", 0xFF0000}, {"#123456", 0x563412}, {" #00ff00 ", 0x00FF00}, {"#12345", 0x000000},
                 {"#12345g", 0x000000}, {"red", 0x000000}}) {
    // The same text goes to two colours whose default is black and one whose default is white. An
    // expected 0 therefore means "fell back to the default" in the last check, so a row for a
    // genuine black, such as "0", would not fit this table.
    const TSaverSetting s = ReadFrom(std::string("[Set]\nBackgroundColor=") + c.value +
                                     "\nTransparentModeColor=" + c.value + "\n[Caption]\nFontColor=" + c.value + "\n");
    EXPECT_EQ(s.BackgroundColor, c.expected) << c.value;
    EXPECT_EQ(s.TransparentModeColor, c.expected) << c.value;
    // The caption colour's default is white.
    EXPECT_EQ(s.FontColor, c.expected == 0 ? 0xFFFFFF : c.expected) << c.value;
  }
}

// A record in which every field differs from its default.
TSaverSetting Changed() {
  // The effect set is filled through the reader, the other fields by hand. A field added to the
  // record and saved needs a value here as well, or the round trip cannot tell a lost key from a
  // stored default. Fields that saving leaves out, such as Author, keep their defaults so that the
  // records still compare equal.
  TSaverSetting s = ReadFrom("[set]\nuseeffects=1,2,\n");
  s.ImageSize = 2; s.AllowReverseTransition = true; s.ClearOldImage = true; s.ImageInterval = 11;
  s.BackgroundColor = 0x123456; s.PicturePath = "p"; s.PlayMusic = false; s.RandomMusic = true;
  // Position needs a value the reader accepts; 7, for instance, would come back as 0 and break the
  // comparison.
  s.LoopMusic = false; s.MusicPath = "m"; s.EffectSpeed2 = 5; s.ForceHide = true; s.Position = 5;
  // The negative X shows that the sign survives being written as text and read again.
  s.X = -3; s.Y = 40; s.FontName = "Arial"; s.FontSize = 20; s.FontColor = 255; s.FontBold = true;
  s.FontItalic = true; s.FontUnderline = true; s.FontStrikeout = true; s.MouseMove = true;
  s.MousePress = false; s.KeyboardPress = false; s.ShowCursor = true; s.OnlyEscKeyExit = true;
  s.FlashSize = 1; s.FlashQuality = 2; s.FlashColor = 3; s.FlashMute = true; s.FlashStopTime = 4;
  s.FlashDownloadTime = 5; s.FlashPreview = false; s.VideoSize = 6; s.VideoMute = true;
  s.VideoDownloadTime = 7; s.VideoShowStatus = false; s.VideoPreview = true; s.WebImage = false;
  s.WebSound = false; s.WebVideo = false; s.WebScript = false; s.WebActiveX = false; s.WebOffline = true;
  s.WebHideScrollBar = false; s.WebFlatBorder = false; s.WebStopPopup = false; s.WebInterval = 8;
  s.WebMaxInterval = 9; s.WebShowStatus = false; s.WebLastPage = true; s.ScrName = "Show";
  s.RandomPosition = true; s.BuildName = "bn"; s.BuildAuthor = "ba"; s.BuildWebsite = "bw";
  s.BuildEmail = "be"; s.IconFile = "i"; s.ImageEncrypt = true; s.HideMorvelText = true;
  s.Build_NotCreateIcons = true; s.Build_DisableSetupPrompt = true; s.NoUserSetting = true;
  s.Back_Mode_UseColor = false; s.Back_Image_UseTiled = false; s.Back_Image_Filename = "bg.jpg";
  s.Back_Image_Path = "bp"; s.MediaPlayerMp3 = true; s.TransparentMode = true; s.TransparentModeColor = 7;
  s.ShowSplash = true; s.SplashImage = "s.jpg"; s.ImageSameMonitor = false; s.FlashSameMonitor = false;
  s.VideoSameMonitor = false; s.WebSameMonitor = false; s.ImageSequence = 2; s.FlashSequence = 2;
  s.VideoSequence = 1; s.WebSequence = 2; s.Build_ReadmeText = "r"; s.Build_AddPassword = true;
  s.InstallPassword = "pw";
  return s;
}

TEST(SaveBuiltInSettings, WritesWhatTheDialogOwnsAndReadsBackTheSame) {
  TempFolder dir;
  IniFile ini;
  // Nothing exists at this path yet. The call is still needed, because it tells the IniFile where
  // the later save should go.
  ini.LoadFromFile(dir / "show.002");
  TSaverSetting changed = Changed();
  SaveBuiltInSettings(changed, ini);

  IniFile reread;
  ASSERT_TRUE(reread.LoadFromFile(dir / "show.002"));
  TSaverSetting back;
  bool mp3 = false;
  ReadBuiltInSettings(reread, "/inst/", back, mp3);
  // The file has no useeffects key, so the reader has filled in the 105 defaults where the changed
  // record holds two members. Copying the set over lets the remaining fields be compared in one
  // step.
  back.useeffects = changed.useeffects;  // never written
  EXPECT_EQ(back, changed);

  // The keys in the order they must stand in a new file. Adding, dropping or moving a written key
  // means changing this list too.
  const std::vector<std::string> setOrder = {
      "ImageSize", "ImageSequence", "FlashSequence", "VideoSequence", "WebSequence", "AllowReverseTransition",
      "ClearOldImage", "PlayMusic", "RandomMusic", "LoopMusic", "ImageInterval", "BackgroundColor",
      "EffectSpeed2", "PicturePath", "MusicPath", "MouseMove", "MousePress", "KeyboardPress", "ShowCursor",
      "OnlyEscKeyExit", "FlashMute", "FlashSize", "FlashQuality", "FlashColor", "FlashStopTime",
      "FlashDownloadTime", "VideoMute", "VideoSize", "VideoDownloadTime", "VideoShowStatus", "VideoPreview",
      "FlashPreview", "WebImage", "WebSound", "WebVideo", "WebScript", "WebActiveX", "WebOffline",
      "WebHideScrollBar", "WebFlatBorder", "WebStopPopup", "WebInterval", "WebMaxInterval", "WebShowStatus",
      "WebLastPage", "RandomPosition", "ScrName", "BuildName", "BuildAuthor", "BuildWebsite", "BuildEmail",
      "IconFile", "ImageEncrypt", "HideMorvelText", "Build_NotCreateIcons", "Build_DisableSetupPrompt",
      "Build_AddPassword", "NoUserSetting", "InstallPassword", "Build_ReadmeText", "Back_Mode_UseColor",
      "Back_Image_UseTiled", "Back_Image_Filename", "Back_Image_Path", "MediaPlayerMp3", "TransparentMode",
      "TransparentModeColor", "ShowSplash", "SplashImage", "ImageSameMonitor", "FlashSameMonitor",
      "VideoSameMonitor", "WebSameMonitor"};
  EXPECT_EQ(reread.ReadSection("Set"), setOrder);
  EXPECT_EQ(reread.ReadSection("Caption"),
            (std::vector<std::string>{"ForceHide", "Position", "X", "Y", "FontName", "FontSize", "FontColor",
                                      "FontBold", "FontItalic", "FontUnderline", "FontStrikeout"}));
  EXPECT_EQ(reread.ReadSections(), (std::vector<std::string>{"Set", "Caption"}));
}

TEST(SaveBuiltInSettings, LeavesUnknownSectionsAndTheKeysItMustNotWrite) {
  TempFolder dir;
  std::string path = dir.Write("show.002",
                               "[Pictures]\na.jpg=1\n[set]\nuseeffects=1,2,\nAuthor=Me\nBuild_UseBanner=1\n"
                               "Build_StaticImage=still.jpg\nMyOwnKey=x\nImageInterval=4\n[zippos]\na.jpg_1=10\n");
  // The file is loaded before saving so that its other sections and unknown keys are held in the
  // object and written out again.
  IniFile ini;
  ini.LoadFromFile(path);
  TSaverSetting s;
  bool mp3 = false;
  ReadBuiltInSettings(ini, "/inst/", s, mp3);
  // These fields are made to differ from the file on purpose: if saving wrote one of them, the old
  // text checked below would be gone. ImageInterval is the counterpart, a key that must change,
  // from 4 to 9.
  s.useeffects.reset();
  s.Author = "Someone Else";
  s.Build_UseBanner = false;
  s.Build_StaticImage = "/resolved/still.jpg";  // resolving replaces the entry for the run only
  s.ImageInterval = 9;
  SaveBuiltInSettings(s, ini);

  IniFile reread;
  reread.LoadFromFile(path);
  EXPECT_EQ(reread.ReadString("Set", "useeffects", ""), "1,2,");
  EXPECT_EQ(reread.ReadString("Set", "Author", ""), "Me");
  EXPECT_EQ(reread.ReadString("Set", "Build_UseBanner", ""), "1");
  EXPECT_EQ(reread.ReadString("Set", "Build_StaticImage", ""), "still.jpg");
  EXPECT_EQ(reread.ReadString("Set", "MyOwnKey", ""), "x");
  EXPECT_EQ(reread.ReadInteger("Set", "ImageInterval", 0), 9);
  EXPECT_EQ(reread.ReadSection("Pictures"), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(reread.ReadInteger("zippos", "a.jpg_1", 0), 10);
  EXPECT_FALSE(reread.ValueExists("Set", "Author2"));
  // Section names match without regard to case, so the existing "[set]" is filled in place and
  // keeps its spelling and position. Caption was absent and is added at the end.
  EXPECT_EQ(reread.ReadSections(), (std::vector<std::string>{"Pictures", "set", "zippos", "Caption"}));
}

TEST(SaveBuiltInSettings, AFileThatCannotBeWrittenIsIgnored) {
  TempFolder dir;
  IniFile ini;
  // The parent folder does not exist, so the save has nowhere to write. It must neither throw nor
  // create the file.
  ini.LoadFromFile(dir / "missing-folder/show.002");
  TSaverSetting s;
  EXPECT_NO_THROW(SaveBuiltInSettings(s, ini));
  EXPECT_FALSE(FileExists(dir / "missing-folder/show.002"));
}

class UserSettings : public ::testing::Test {
 protected:
  // Writes the values under the saver's key and reads them with the given kind.
  TSaverSetting Read(uint8_t kind, const std::string& values, TSaverSetting start = {}) {
    // The record comes in by value and is returned with the user's values laid over it, so the
    // caller's own copy stays as it was. The key ends in the saver's file name, which must match
    // the name passed to ReadUserSettings.
    std::string file = dir_.Write("registry.reg",
                                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset Beach.scr]\n" + values);
    Registry registry(file);
    ReadUserSettings(registry, "Sunset Beach.scr", kind, start);
    return start;
  }
  TempFolder dir_;
};

// Holds values for all kinds at once, so a test can show what a kind ignores as well as what it
// reads. That works where a stored value differs from the default, as with ImageInterval, 7
// against 3.
const char* const kAllValues =
    "\"MouseMoveExit\"=dword:00000001\n\"MousePressExit\"=dword:00000000\n"
    "\"KeyboardPressExit\"=dword:00000000\n\"ShowCursor\"=dword:00000001\n\"OnlyEscKeyExit\"=dword:00000001\n"
    "\"BackgroundColor\"=dword:000000ff\n\"ImageInterval\"=dword:00000007\n\"ImageSize\"=dword:00000102\n"
    "\"ImageSequence\"=dword:00000000\n\"EffectSpeed2\"=dword:00000001\n\"PlayMusic\"=dword:00000000\n"
    "\"CaptionForceHide\"=dword:00000001\n"
    "\"FlashSequence\"=dword:00000002\n\"FlashSize\"=dword:00000003\n\"FlashMute\"=dword:00000001\n"
    "\"VideoSequence\"=dword:00000002\n\"VideoSize\"=dword:00000004\n\"VideoShowStatus\"=dword:00000000\n"
    "\"WebSequence\"=dword:00000002\n\"WebInterval\"=dword:00000063\n\"WebLastPage\"=dword:00000001\n";

TEST_F(UserSettings, ImageKindReadsItsValuesAndCaptionForceHideIsInverted) {
  TSaverSetting start;
  start.ForceHide = true;  // the built-in file hides captions; the user shows them
  TSaverSetting s = Read(kKindImage, kAllValues, start);
  EXPECT_TRUE(s.MouseMove);
  EXPECT_FALSE(s.MousePress);
  EXPECT_FALSE(s.KeyboardPress);
  EXPECT_TRUE(s.ShowCursor);
  EXPECT_TRUE(s.OnlyEscKeyExit);
  EXPECT_EQ(s.BackgroundColor, 0xFF);
  EXPECT_EQ(s.ImageInterval, 7);
  EXPECT_EQ(s.ImageSize, 2);  // low 8 bits
  EXPECT_EQ(s.ImageSequence, 0);
  EXPECT_EQ(s.EffectSpeed2, 1);
  EXPECT_FALSE(s.PlayMusic);
  EXPECT_FALSE(s.ForceHide);
  EXPECT_EQ(s.FlashSequence, 0);  // other kinds' values untouched
  EXPECT_EQ(s.VideoSize, 0);
  EXPECT_EQ(s.WebInterval, 10);

  // The opposite direction: the record starts with ForceHide false, and a stored 0 turns it to
  // true.
  EXPECT_TRUE(Read(kKindImage, "\"CaptionForceHide\"=dword:00000000\n").ForceHide);
}

TEST_F(UserSettings, EachKindReadsOnlyItsOwnValues) {
  TSaverSetting video = Read(kKindVideo, kAllValues);
  // The exit options are common to the kinds and are read before the kind matters.
  EXPECT_TRUE(video.MouseMove && video.OnlyEscKeyExit);
  EXPECT_EQ(video.ImageInterval, 3);  // ignored for a video saver
  EXPECT_TRUE(video.PlayMusic);
  EXPECT_EQ(video.VideoSequence, 2);
  EXPECT_EQ(video.VideoSize, 4);
  EXPECT_FALSE(video.VideoShowStatus);
  EXPECT_EQ(video.FlashSize, 0);

  TSaverSetting flash = Read(kKindFlash, kAllValues);
  EXPECT_EQ(flash.FlashSequence, 2);
  EXPECT_EQ(flash.FlashSize, 3);
  EXPECT_TRUE(flash.FlashMute);
  // The store holds 0 for PlayMusic, so true here means that the value was not read for this kind.
  EXPECT_TRUE(flash.PlayMusic);
  EXPECT_EQ(flash.BackgroundColor, 0);

  TSaverSetting web = Read(kKindWeb, kAllValues);
  EXPECT_FALSE(web.PlayMusic);  // music is read for image and web savers
  // The stored dword is 0x63, which is 99.
  EXPECT_EQ(web.WebInterval, 99);
  EXPECT_TRUE(web.WebLastPage);
  EXPECT_EQ(web.ImageSize, 0);
  EXPECT_FALSE(web.ForceHide);
}

TEST_F(UserSettings, AValueOfTheWrongTypeStopsTheReading) {
  // ShowCursor is stored as a string where a dword is expected. The three values read before it
  // stay in the record, with no rollback, and what the reader would take after it keeps its
  // default. The outcome depends on the reader's own order, so reordering its reads changes what
  // survives.
  TSaverSetting s = Read(kKindImage,
                         "\"MouseMoveExit\"=dword:00000001\n\"MousePressExit\"=dword:00000000\n"
                         "\"KeyboardPressExit\"=dword:00000000\n\"ShowCursor\"=\"1\"\n"
                         "\"OnlyEscKeyExit\"=dword:00000001\n\"ImageInterval\"=dword:00000009\n");
  EXPECT_TRUE(s.MouseMove);
  EXPECT_FALSE(s.MousePress);
  EXPECT_FALSE(s.KeyboardPress);
  EXPECT_FALSE(s.ShowCursor);
  EXPECT_FALSE(s.OnlyEscKeyExit);
  EXPECT_EQ(s.ImageInterval, 3);
}

TEST_F(UserSettings, AMissingKeyChangesNothing) {
  std::string file = dir_.Write("registry.reg",
                                std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Other.scr]\n") +
                                    kAllValues);
  // The store has a full set of values, but under another saver's name, so none may leak into this
  // record.
  Registry registry(file);
  TSaverSetting s;
  ReadUserSettings(registry, "Sunset Beach.scr", kKindImage, s);
  EXPECT_EQ(s, TSaverSetting());
  // A store file that does not exist acts like an empty one, and opening or reading it must not
  // create it.
  Registry none(dir_ / "no-registry.reg");
  ReadUserSettings(none, "Sunset Beach.scr", kKindImage, s);
  EXPECT_EQ(s, TSaverSetting());
  EXPECT_FALSE(FileExists(dir_ / "no-registry.reg"));
}

}  // namespace
}  // namespace morvel
