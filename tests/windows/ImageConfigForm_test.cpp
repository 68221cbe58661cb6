// The settings dialog's logic on its control tree: what FormShow fills in,
// what the exit boxes enable, which addresses the labels and the banner open,
// and what OK stores, for savers with and without a package.
#include "windows/ImageConfigFormP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MediaLists.h"
#include "core/PackageFixture.h"
#include "core/Settings.h"
#include "platform/image/Encode.h"
#include "platform/sys/Registry.h"
#include "platform/ui/headless/HeadlessDialogView.h"

namespace morvel::test {
namespace {

using ui::DialogControl;

// These tests work the settings dialog through its control objects, without a real window.
// StartPlain or StartPacked writes a saver's files and loads them into the global State(), Show
// builds the dialog and lets FormShow fill it from there, and the test then clicks and sets
// controls. What OK stored is read back from disk with Reread, or from the registry file that
// holds the user settings of a packed saver. The saver therefore has to be started before Show,
// and the files are checked after the click on OK.
class ConfigFormTest : public PackageSandbox {
 protected:
  // A saver without a package: its settings file beside the program, read as
  // start-up reads it.
  void StartPlain(const std::string& settings) {
    fs::create_directories(root_ / "install");
    const fs::path file = root_ / "bin" / "Sunset.002";
    WriteAll(file, settings);
    State().Arguments = {(root_ / "bin" / "Sunset.scr").string()};
    State().ProgramFolder = (root_ / "bin").string() + "/";
    State().InstallFolder = (root_ / "install").string() + "/";
    State().SettingsFilePath = file.string();
    // The file is loaded and marked open before ReadSettingsAndLists, which takes the settings
    // from State().
    State().BuiltInSettings.LoadFromFile(file.string());
    State().BuiltInSettingsOpen = true;
    ReadSettingsAndLists();
  }

  // A saver made with a package holding `items`, started as start-up starts it.
  void StartPacked(const std::string& settings, const std::vector<PackedItem>& items = {}) {
    SaverSpec saver;
    saver.settings = settings;
    saver.items = items;
    Install(Compose(saver));
    StartPackedAgain();
  }
  void StartPackedAgain() {
    Start();
    ASSERT_TRUE(State().PackagePresent);
    ReadSettingsAndLists();
    // The user settings are read after the saver's own, so that a user's earlier choices replace
    // the values that came with the package.
    ReadUserSettings(State());
  }

  static void ReadSettingsAndLists() {
    ReadBuiltInSettings(State());
    LoadList("Music", State().Setting.MusicList);
  }

  // The dialog as shown; the addresses it opens are recorded.
  TDistributeConfigForm& Show() {
    // A new dialog replaces the old one, so references from an earlier call are no longer valid.
    // opened_ is not cleared here; tests that show the dialog in a loop clear it themselves.
    form_ = std::make_unique<TDistributeConfigForm>();
    form_->OpenAddress = [this](const std::string& address) { opened_.push_back(address); };
    form_->FormShow();
    return *form_;
  }

  // The settings record as a fresh start of a saver without a package reads it.
  TSaverSetting Reread() const {
    // Reads the file into a separate IniFile and record and leaves State() out of it, so the
    // result is what OK really wrote and not what is still in memory. Lists are not loaded, so
    // MusicList stays empty.
    IniFile ini;
    ini.LoadFromFile(State().SettingsFilePath);
    TSaverSetting setting;
    bool mp3 = false;
    ReadBuiltInSettings(ini, State().InstallFolder, setting, mp3);
    return setting;
  }

  // Looks the variable up at each call, so it follows a test that changes it. The variable must be
  // set, as a string cannot be built from a null pointer.
  static std::string RegistryPath() { return std::getenv("MORVEL_REGISTRY"); }

  std::unique_ptr<TDistributeConfigForm> form_;
  std::vector<std::string> opened_;
};

// One song is enough to enable the music box. The text opens a section of its own, so it is added
// after the keys of the other sections.
constexpr char kMusic[] = "[Music]\r\nsong.ogg=1\r\n";

TEST_F(ConfigFormTest, FillsTheControlsFromTheSettings) {
  StartPlain(std::string("[Set]\r\nScrName=Sunset\r\nAuthor=Ann\r\nImageSize=1\r\nImageSequence=0\r\n"
                         "BackgroundColor=255\r\nImageInterval=12\r\nEffectSpeed2=5\r\nPlayMusic=0\r\n"
                         "MouseMove=1\r\nMousePress=0\r\nKeyboardPress=1\r\n[Caption]\r\nPosition=2\r\n") +
             kMusic);
  TDistributeConfigForm& f = Show();
  EXPECT_EQ(f.PageControl1.ActivePage, &f.TabSheet1);
  EXPECT_EQ(f.title_label.Caption, "Sunset");
  EXPECT_EQ(f.AuthorLabel.Caption, "Ann");
  // ImageSize=1 selects the second of the three size radios, and ImageSequence=0 selects
  // NormalizeRadio; the others of each group must be off.
  EXPECT_FALSE(f.OptimizationRadio.Checked);
  EXPECT_TRUE(f.OriginalRadio.Checked);
  EXPECT_FALSE(f.StretchRadio.Checked);
  EXPECT_TRUE(f.NormalizeRadio.Checked);
  EXPECT_FALSE(f.IntelliRadio.Checked);
  EXPECT_EQ(f.BackcolorCb.Selected, 255u);
  EXPECT_EQ(f.IntervalEdit.Value(), 12);
  EXPECT_EQ(f.SpeedEdit.Value(), 5);
  // The song in the list enables the box, while PlayMusic=0 leaves it without a tick: the two
  // depend on different things.
  EXPECT_TRUE(f.PlayMusicCheck.Enabled);
  EXPECT_FALSE(f.PlayMusicCheck.Checked);
  EXPECT_TRUE(f.CaptionCheck.Enabled);
  EXPECT_TRUE(f.CaptionCheck.Checked);
  EXPECT_TRUE(f.MouseMoveCheck.Checked);
  EXPECT_FALSE(f.MousePressCheck.Checked);
  EXPECT_TRUE(f.KeyboardCheck.Checked);
  EXPECT_EQ(f.Form.HintPause, 100);
  // Without an e-mail address the author's line is plain text.
  EXPECT_FALSE(f.AuthorLabel.OnClick);
  // Both lines end at the same right edge.
  EXPECT_EQ(f.AuthorLabel.Left() + f.AuthorLabel.Width(), 476);
  EXPECT_EQ(f.WebsiteLabel.Left() + f.WebsiteLabel.Width(), 476);
}

TEST_F(ConfigFormTest, OkStoresWhatWasChosenAndClosesCancelStoresNothing) {
  const std::string settings = std::string("[Set]\r\nImageSize=0\r\nImageSequence=2\r\nImageInterval=3\r\n"
                                           "EffectSpeed2=4\r\nPlayMusic=0\r\nAuthor=Ann\r\n") +
                               kMusic;
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    StartPlain(settings);
    // The record as loaded is the starting point. Only the changed fields are replaced below, so
    // comparing whole records also finds a field that OK altered by mistake.
    TSaverSetting expected = State().Setting;
    expected.MusicList.clear();  // lists are not read back here
    TDistributeConfigForm& f = Show();
    f.StretchRadio.Click();
    f.RandomizeRadio.Click();
    f.IntervalEdit.SetValue(42);
    f.SpeedEdit.SetValue(9);  // beyond the box's range
    f.BackcolorCb.Selected = 0x00FFFF;
    // Click toggles a box. PlayMusic is 0 in the file and mouse move is off, so both end up
    // ticked.
    f.PlayMusicCheck.Click();
    f.MouseMoveCheck.Click();
    (ok ? f._BtnOK : f.Button1).Click();
    EXPECT_TRUE(f.Form.Closed());

    const TSaverSetting stored = Reread();
    if (!ok) {
      // Cancel is held to the exact bytes of the file, so even a rewrite with equal values would
      // fail.
      EXPECT_EQ(ReadAll(State().SettingsFilePath), settings);
      continue;
    }
    // These and nothing else changed.
    expected.ImageSize = 2;
    expected.ImageSequence = 1;
    expected.ImageInterval = 42;
    // The 9 set above comes back as 5.
    expected.EffectSpeed2 = 5;
    expected.BackgroundColor = 0x00FFFF;
    expected.PlayMusic = true;
    expected.MouseMove = true;
    expected.ForceHide = true;  // no caption place and no captions: the box is off
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored.Author, "Ann");
  }
}

// With NoUserSetting the two settings pages go, and the read-me page stays only if there is a
// text. TabSheet2 is the active page in both rounds, even when its tab is hidden. OK must still
// write the settings back unchanged, though the user could not see them.
TEST_F(ConfigFormTest, NoUserSettingHidesThePages) {
  for (bool readme : {false, true}) {
    SCOPED_TRACE(readme ? "with a read-me" : "without a read-me");
    StartPlain(std::string("[Set]\r\nNoUserSetting=1\r\nImageInterval=8\r\n[Caption]\r\nPosition=3\r\n") + kMusic);
    // The file is written before Show because FormShow reads the text into the memo.
    if (readme) WriteAll(root_ / "install" / "readme.txt", "Read me first.\r\n");
    TSaverSetting before = State().Setting;
    before.MusicList.clear();  // lists are not read back here
    TDistributeConfigForm& f = Show();
    EXPECT_FALSE(f.TabSheet1.TabVisible);
    EXPECT_FALSE(f.TabSheet4.TabVisible);
    EXPECT_EQ(f.TabSheet2.TabVisible, readme);
    EXPECT_EQ(f.PageControl1.ActivePage, &f.TabSheet2);
    EXPECT_EQ(f.memo1.Text, readme ? "Read me first.\r\n" : "");

    f._BtnOK.Click();
    EXPECT_EQ(Reread(), before);
    // The file must not stay behind for a later round; in the round without a read-me there is
    // nothing to delete, which remove accepts.
    fs::remove(root_ / "install" / "readme.txt");
  }
}

// PlayMusic=1 in the file counts for nothing while the list is empty. The greyed box stands
// unticked, and OK stores that, so the setting changes to off without any action by the user.
TEST_F(ConfigFormTest, MusicBoxNeedsSongs) {
  StartPlain("[Set]\r\nPlayMusic=1\r\n");
  TDistributeConfigForm& f = Show();
  EXPECT_FALSE(f.PlayMusicCheck.Enabled);
  EXPECT_FALSE(f.PlayMusicCheck.Checked);
  f.PlayMusicCheck.Click();  // a greyed box takes no click
  EXPECT_FALSE(f.PlayMusicCheck.Checked);
  f._BtnOK.Click();
  EXPECT_FALSE(Reread().PlayMusic);
}

TEST_F(ConfigFormTest, CaptionBoxByPositionAndCaptions) {
  struct Case {
    const char* name;
    const char* settings;
    bool enabled;
    bool checked;
    uint8_t storedPosition;
    bool storedForceHide;
  };
  // With position 0 and no captions the box is off and greyed, and OK stores ForceHide. With
  // position 0 but a caption present the box is ticked, and OK must then store a real place, which
  // is 4. A place that is set but hidden, 5 here, is kept while the box stays unticked.
  const Case cases[] = {
      {"no place, no captions", "[Caption]\r\nPosition=0\r\n", false, false, 0, true},
      {"no place, a caption", "[Caption]\r\nPosition=0\r\n[captions]\r\na.jpg=Beach\r\n", true, true, 4, false},
      {"a place, hidden", "[Caption]\r\nPosition=5\r\nForceHide=1\r\n", true, false, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlain(c.settings);
    TDistributeConfigForm& f = Show();
    EXPECT_EQ(f.CaptionCheck.Enabled, c.enabled);
    EXPECT_EQ(f.CaptionCheck.Checked, c.checked);
    f._BtnOK.Click();
    const TSaverSetting stored = Reread();
    EXPECT_EQ(stored.Position, c.storedPosition);
    EXPECT_EQ(stored.ForceHide, c.storedForceHide);
  }
}

// The three exit boxes are usable only while neither the Esc box nor the cursor box is ticked.
// Greying them must not clear their ticks: mouse move and keyboard are still stored as on,
// although the Esc rule overrides them.
TEST_F(ConfigFormTest, OnlyEscOrShownCursorGreysTheExitBoxesButKeepsTheirTicks) {
  StartPlain("[Set]\r\nMouseMove=1\r\nMousePress=0\r\nKeyboardPress=1\r\n");
  TDistributeConfigForm& f = Show();
  const std::vector<ui::DialogCheckBox*> exitBoxes = {&f.MouseMoveCheck, &f.MousePressCheck, &f.KeyboardCheck};
  auto enabled = [&] {
    std::vector<bool> v;
    for (auto* box : exitBoxes) v.push_back(box->Enabled);
    return v;
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
  f.EscKeyCheck.Click();
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  f.ShowCursorCheck.Click();
  // Esc is off again after this second click, but the cursor box was ticked in between, so the
  // condition still holds.
  f.EscKeyCheck.Click();  // the cursor box alone still greys them
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  f.MousePressCheck.Click();  // greyed: no change
  f.ShowCursorCheck.Click();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
  // Ticks Esc once more, so that OK runs while the exit boxes are greyed.
  f.EscKeyCheck.Click();

  f._BtnOK.Click();
  const TSaverSetting stored = Reread();
  EXPECT_TRUE(stored.MouseMove);
  EXPECT_FALSE(stored.MousePress);
  EXPECT_TRUE(stored.KeyboardPress);
  EXPECT_TRUE(stored.OnlyEscKeyExit);
  EXPECT_FALSE(stored.ShowCursor);
}

// The value 3 matches none of the three radios. OK must then leave the stored size alone and not
// fall back to one of the known sizes.
TEST_F(ConfigFormTest, AnUnknownPictureSizeChecksNoRadioAndIsKept) {
  StartPlain("[Set]\r\nImageSize=3\r\n");
  TDistributeConfigForm& f = Show();
  EXPECT_FALSE(f.OptimizationRadio.Checked || f.OriginalRadio.Checked || f.StretchRadio.Checked);
  f._BtnOK.Click();
  EXPECT_EQ(Reread().ImageSize, 3);
}

TEST_F(ConfigFormTest, WebAndMailAddresses) {
  struct Case {
    const char* name;
    const char* settings;
    const char* websiteText;
    const char* websiteOpens;
    const char* authorOpens;  // "" when the author's line is plain
    int32_t authorTop;
  };
  // The http prefix is dropped from the shown text in any case of letters, while the address
  // opened stays as written. A mail address takes the website line if there is no website, and
  // otherwise goes behind the author's name. With neither, the second line is empty and the
  // author's line sits lower, at 51 and not 36.
  const Case cases[] = {
      {"web address", "Website=http://www.example.com/pics\r\n", "www.example.com/pics",
       "http://www.example.com/pics", "", 36},
      {"any case of the prefix", "Website=HTTP://Example.com\r\n", "Example.com", "HTTP://Example.com", "", 36},
      {"https stays shown", "Website=https://example.com\r\n", "https://example.com", "https://example.com", "", 36},
      {"e-mail only", "ScrEmail=ann@example.com\r\n", "ann@example.com", "mailto:ann@example.com", "", 36},
      {"both", "Website=http://example.com\r\nScrEmail=ann@example.com\r\n", "example.com", "http://example.com",
       "mailto:ann@example.com", 36},
      {"neither", "", "", "", "", 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlain(std::string("[Set]\r\nAuthor=Ann\r\n") + c.settings);
    opened_.clear();
    TDistributeConfigForm& f = Show();
    EXPECT_EQ(f.WebsiteLabel.Caption, c.websiteText);
    EXPECT_EQ(f.AuthorLabel.Top(), c.authorTop);
    f.WebsiteLabel.Click();
    f.AuthorLabel.Click();
    std::vector<std::string> expected;
    // Tests the first character, so an empty string means that the click must open nothing. The
    // website is clicked first, so its address has to come first in the expected list.
    if (*c.websiteOpens) expected.push_back(c.websiteOpens);
    if (*c.authorOpens) {
      expected.push_back(c.authorOpens);
      EXPECT_EQ(f.AuthorLabel.Font(), f.WebsiteLabel.Font());
      EXPECT_EQ(f.AuthorLabel.Cursor, ui::DialogCursor::HandPoint);
    }
    EXPECT_EQ(opened_, expected);
  }
}

TEST_F(ConfigFormTest, ALongAddressIsShownCutWithoutSplittingACharacter) {
  // 7 + 99 bytes, then a two-byte character across the cut at 100.
  const std::string rest = std::string(99, 'a') + "\xC3\xA9" + "zz";
  StartPlain("[Set]\r\nWebsite=http://" + rest + "\r\n");
  TDistributeConfigForm& f = Show();
  // The prefix is dropped before the text is cut. A plain cut at 100 bytes would keep the 0xC3 and
  // lose the 0xA9 that belongs to it, so the text stops after 99 bytes. The hint keeps the full
  // address.
  EXPECT_EQ(f.WebsiteLabel.Caption, std::string(99, 'a'));
  EXPECT_EQ(f.WebsiteLabel.Hint, "http://" + rest);
}

TEST_F(ConfigFormTest, MakersLine) {
  struct Case {
    const char* settings;
    bool shown;
    const char* address;
  };
  // A missing key and an empty one differ: without the key the built-in address is used, while an
  // empty value hides the line. HideMorvelText hides it too but leaves the address in the caption,
  // so the click below also shows that a hidden label opens nothing.
  const Case cases[] = {
      {"", true, kMakerWebsite},
      {"MorvelWebsite=https://pictures.example.net/\r\n", true, "https://pictures.example.net/"},
      {"MorvelWebsite=\r\n", false, ""},
      {"HideMorvelText=1\r\n", false, kMakerWebsite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    StartPlain(std::string("[Set]\r\n") + c.settings);
    opened_.clear();
    TDistributeConfigForm& f = Show();
    EXPECT_EQ(f._Textmorvel.Visible, c.shown);
    EXPECT_EQ(f._TextWebsite.Visible, c.shown);
    EXPECT_EQ(f._TextWebsite.Caption, c.address);
    f._TextWebsite.Click();
    EXPECT_EQ(opened_, c.shown ? std::vector<std::string>{c.address} : std::vector<std::string>{});
  }
}

TEST_F(ConfigFormTest, BannerFromThePackage) {
  // A 4 x 2 picture; the banner stretches it over its place.
  DecodedImage banner{Bitmap(4, 2), {}};
  // The picture is encoded to a file and read back because the package items take their content as
  // bytes.
  EncodePng(banner, (root_ / "scratch" / "b.png").string());
  const std::string png = ReadAll(root_ / "scratch" / "b.png");
  struct Case {
    const char* name;
    const char* settings;
    std::string bytes;
    bool visible;
    bool inFront;
    const char* opens;  // "" for nothing
  };
  const Case cases[] = {
      {"shown", "Build_UseBanner=1\r\nBuild_BannerURL=example.com/a\r\nBuild_BannerTips=Visit us\r\n", png, true,
       false, "http://example.com/a"},
      {"over the title", "Build_UseBanner=1\r\nBuild_HideTitle=1\r\nBuild_BannerURL=https://example.com\r\n", png,
       true, true, "https://example.com"},
      {"without an address", "Build_UseBanner=1\r\n", png, true, false, ""},
      {"turned off", "Build_UseBanner=0\r\n", png, false, false, ""},
      {"damaged", "Build_UseBanner=1\r\nBuild_BannerURL=example.com\r\n", "not a picture", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a package of its own. The old one is closed before the state that refers to
    // it is reset, and the extraction folder is emptied so that the logo of the case before cannot
    // be found again.
    ClosePackage();
    ResetState();
    PrepareFolders();
    CleanExtractionFolder();
    StartPacked(std::string("[Set]\r\nBuild_BannerImage=logo.png\r\n") + c.settings,
                {{"logo.png", "logo.png", c.bytes, true}});
    opened_.clear();
    TDistributeConfigForm& f = Show();
    EXPECT_EQ(f.BannerImage.Visible, c.visible);
    if (c.visible) {
      // The picture keeps its own size of 4 x 2; stretching it is left to the drawing.
      EXPECT_EQ(f.BannerImage.Picture.GetSize(), (Size{4, 2}));
      EXPECT_EQ(f.BannerImage.Cursor, *c.opens ? ui::DialogCursor::HandPoint : ui::DialogCursor::Arrow);
    }
    const auto& children = f.Form.Children();
    const auto banner = std::find(children.begin(), children.end(), &f.BannerImage);
    const auto title = std::find(children.begin(), children.end(), &f.title_label);
    // A later child lies in front of an earlier one, so the banner covers the title only if it
    // comes after title_label in the list.
    EXPECT_EQ(banner > title, c.inFront);
    f.BannerImage.Click();
    EXPECT_EQ(opened_, *c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
  }
}

TEST_F(ConfigFormTest, ReadmeComesOutOfThePackage) {
  StartPacked("[Set]\r\n", {{"readme.txt", "readme.txt", "Caf\xE9 pictures", false}});
  TDistributeConfigForm& f = Show();
  // Windows-1252 text is shown as UTF-8.
  EXPECT_EQ(f.memo1.Text, "Caf\xC3\xA9 pictures");
  EXPECT_TRUE(fs::exists(Extraction() / "readme.txt"));
}

TEST_F(ConfigFormTest, WithoutAPackageOnlyTheSettingsFileIsWritten) {
  StartPlain("[Set]\r\nImageInterval=3\r\n");
  TDistributeConfigForm& f = Show();
  f.IntervalEdit.SetValue(9);
  f._BtnOK.Click();
  EXPECT_EQ(Reread().ImageInterval, 9);
  // Without a package no user settings are kept, so the registry file must not even be created.
  EXPECT_FALSE(fs::exists(RegistryPath()));
}

TEST_F(ConfigFormTest, WithAPackageTheUserSettingsKeepTheChoicesForTheNextStart) {
  StartPacked(std::string("[Set]\r\nImageInterval=3\r\nImageSequence=2\r\nBackgroundColor=0\r\n"
                          "MousePress=1\r\n[Caption]\r\nPosition=1\r\n") +
              kMusic);
  TDistributeConfigForm& f = Show();
  f.IntervalEdit.SetValue(17);
  f.RandomizeRadio.Click();
  f.CaptionCheck.Click();
  // This click has to come before the one on ShowCursorCheck, which greys the exit boxes; a greyed
  // box would ignore it and the tick would stay.
  f.MousePressCheck.Click();
  f.ShowCursorCheck.Click();
  f.BackcolorCb.Selected = 0x123456;
  f._BtnOK.Click();

  Registry registry(RegistryPath());
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quenfor\\Sunset.scr", false));
  const std::vector<std::pair<const char*, int32_t>> values = {
      {"MouseMoveExit", 0}, {"MousePressExit", 0}, {"KeyboardPressExit", 1}, {"ShowCursor", 1},
      {"OnlyEscKeyExit", 0}, {"BackgroundColor", 0x123456}, {"ImageInterval", 17}, {"ImageSize", 0},
      {"ImageSequence", 1}, {"EffectSpeed2", 3}, {"PlayMusic", 1}, {"CaptionForceHide", 0},
  };
  for (const auto& [name, value] : values) EXPECT_EQ(registry.ReadInteger(name), value) << name;
  registry.CloseKey();

  // The next run: the package's own settings file again, then the user settings.
  ClosePackage();
  ResetState();
  PrepareFolders();
  CleanExtractionFolder();
  // Installing the same program again brings back the package's own settings, with an interval of
  // 3. The 17 found below can therefore come only from the user settings.
  Install(ReadAll(root_ / "bin" / "Sunset.scr"));
  StartPackedAgain();
  TDistributeConfigForm& again = Show();
  EXPECT_EQ(again.IntervalEdit.Value(), 17);
  EXPECT_TRUE(again.RandomizeRadio.Checked);
  EXPECT_FALSE(again.CaptionCheck.Checked);
  EXPECT_FALSE(again.MousePressCheck.Checked);
  EXPECT_TRUE(again.ShowCursorCheck.Checked);
  // The box is greyed because the stored cursor setting is on again, as it would be after a click.
  EXPECT_FALSE(again.MousePressCheck.Enabled);
  EXPECT_EQ(again.BackcolorCb.Selected, 0x123456u);
}

TEST_F(ConfigFormTest, UserSettingsThatCannotBeWrittenLeaveTheDialogWorking) {
  StartPacked("[Set]\r\nImageInterval=3\r\n");
  // The user-settings file's folder is a file.
  WriteAll(root_ / "blocked", "");
  // Changed only after the start, so that the failure falls on the write made by OK. A file stands
  // where the folder would have to be, so no registry file can be created below it. OK must still
  // close the dialog and write the settings file.
  setenv("MORVEL_REGISTRY", (root_ / "blocked" / "registry.reg").c_str(), 1);
  TDistributeConfigForm& f = Show();
  f.IntervalEdit.SetValue(5);
  f._BtnOK.Click();
  EXPECT_TRUE(f.Form.Closed());
  EXPECT_EQ(Reread().ImageInterval, 5);
}

TEST_F(ConfigFormTest, ShowModalFillsThenHandsTheDialogToTheView) {
  StartPlain("[Set]\r\nImageInterval=3\r\n");
  TDistributeConfigForm f;
  ui::HeadlessDialogView view;
  // The clicks are queued by control name before the dialog is shown, and the view plays them
  // during ShowModal. The second one presses OK, so the stored sequence of 2 proves that the first
  // was handled before it.
  view.InjectClick("IntelliRadio");
  view.InjectClick("_BtnOK");
  f.ShowModal(view, 0x2a00007);
  EXPECT_EQ(view.Shown(), 1);
  EXPECT_EQ(view.Owner(), 0x2a00007u);
  EXPECT_EQ(Reread().ImageSequence, 2);
}

}  // namespace
}  // namespace morvel::test
