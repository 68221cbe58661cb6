// The settings dialog's layout, its filling from the settings record, and the
// storing of the choices.
#include "windows/ImageConfigFormP.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "core/MediaLists.h"
#include "core/Settings.h"
#include "platform/sys/Files.h"
#include "platform/sys/OpenUrl.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Registry.h"
#include "platform/sys/Text.h"
#include "transition/PictureLoad.h"

namespace morvel {

namespace {

// Lays out a settings dialog, fills it from the shared settings record and writes the choices
// back. The constructor places the controls and binds their click handlers; ShowModal runs
// FormShow before the view opens, so the controls are filled by then. OK copies the controls into
// State().Setting and saves it, with a second copy through WriteUserSettings when a package is
// present, while Cancel just closes. Link labels carry their target in Hint, which lets one click
// handler serve the three of them.
constexpr Color clGray = 0x808080;
// The web-address look: 12 pixels, underlined, blue.
constexpr Color kLinkColor = 16725815;
// The right edge the author and web-address lines are aligned to.
constexpr int32_t kTextRight = 476;

ui::DialogFont Font(const char* name, int32_t pixelSize, Color color = clBlack, bool underline = false) {
  return ui::DialogFont{name, pixelSize, color, underline};
}

// The position counts from the parent's corner: OptimizationRadio at 8, 20 in FlatGroupBox1 at 20,
// 11 lies at 28, 31 of Panel1. Leaving out the caption sets an empty one.
void Place(ui::DialogControl& control, ui::DialogControl& parent, int32_t left, int32_t top, int32_t width,
           int32_t height, std::string caption = {}) {
  control.SetParent(&parent);
  control.SetBounds(left, top, width, height);
  control.Caption = std::move(caption);
}

// The read-me text: at most kReadmeLimit bytes, decoded as settings text is
// (UTF-8, else Windows-1252). Empty when the file cannot be read.
std::string ReadReadme(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes(kReadmeLimit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the limit ends the read early, and gcount gives the bytes that really
  // arrived. A size still equal to the limit means that the text may have been cut.
  bytes.resize(static_cast<size_t>(in.gcount()));
  // A cut in the middle of a UTF-8 sequence would make the whole text read as
  // Windows-1252; end at the last complete character instead.
  if (bytes.size() == kReadmeLimit) {
    size_t end = bytes.size();
    while (end > 0 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) --end;
    if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) bytes.resize(end - 1);
  }
  return DecodeText(bytes);
}

// Characters `from` to `from + count - 1` (counted from 1, as the text
// functions of the settings do), never ending inside a UTF-8 character.
std::string Copy(const std::string& text, size_t from, size_t count) {
  // from must be at least 1, since from - 1 is the offset. A start past the end gives an empty
  // string instead of letting substr throw.
  if (from > text.size()) return {};
  std::string part = text.substr(from - 1, count);
  if (from - 1 + part.size() < text.size()) {
    // The byte just after the cut tells whether it fell inside a character. For the bytes 61 C3 A9
    // 62 with from 1 and count 2, the next byte is A9, a continuation byte, so end drops from 2 to
    // 1 and only 61 is kept.
    size_t end = part.size();
    while (end > 0 && (static_cast<unsigned char>(text[from - 1 + end]) & 0xC0) == 0x80) --end;
    part.resize(end);
  }
  return part;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  // A text shorter than the prefix gives a shorter substring, which simply compares unequal.
  return AsciiUpper(text.substr(0, prefix.size())) == AsciiUpper(prefix);
}

}  // namespace

// The key is named after the program file, so a renamed saver has settings of its own. The caller
// is not told of a RegistryError; it ends the loop at the value that failed.
void WriteUserSettings(Registry& registry, const std::string& programFileName, const TSaverSetting& setting) {
  struct UserValue {
    const char* name;
    int32_t value;
  };
  // One loop writes the whole table, so a new choice needs just one more row; flags become 0 or 1.
  const UserValue values[] = {
      {"MouseMoveExit", setting.MouseMove},
      {"MousePressExit", setting.MousePress},
      {"KeyboardPressExit", setting.KeyboardPress},
      {"ShowCursor", setting.ShowCursor},
      {"OnlyEscKeyExit", setting.OnlyEscKeyExit},
      {"BackgroundColor", setting.BackgroundColor},
      {"ImageInterval", setting.ImageInterval},
      {"ImageSize", setting.ImageSize},
      {"ImageSequence", setting.ImageSequence},
      {"EffectSpeed2", setting.EffectSpeed2},
      {"PlayMusic", setting.PlayMusic},
      // Stored the other way round: 1 when captions are shown.
      {"CaptionForceHide", !setting.ForceHide},
  };
  try {
    if (!registry.OpenKey("\\Software\\Quenfor\\" + programFileName, true)) return;
    for (const UserValue& v : values) registry.WriteInteger(v.name, v.value);
  } catch (const RegistryError&) {
    // A user-settings file that cannot be written keeps what it held.
  }
  registry.CloseKey();
}

// The click handlers capture this, so the form must stay at one address while its controls can be
// clicked. Values set here for radio buttons and number fields are starting points that FormShow
// replaces with the stored ones.
TDistributeConfigForm::TDistributeConfigForm() {
  Form.Caption = "Image Saver Setting";
  Form.SetClientSize(503, 350);
  Form.SetFont(Font("MS Sans Serif", 11));
  Form.FirstFocus = &Button1;

  Place(Shape1, Form, 18, 14, 468, 60);
  Shape1.PenColor = 8421440;
  // Shares its rectangle with Shape1 and stays hidden until FormShow has a picture for it.
  Place(BannerImage, Form, 18, 14, 468, 60);
  BannerImage.Visible = false;
  BannerImage.OnClick = [this](ui::DialogControl&) { BannerImageClick(); };
  Place(title_label, Form, 28, 24, 228, 26);
  title_label.SetFont(Font("Comic Sans MS", 19));
  Place(AuthorLabel, Form, 419, 36, 57, 13);
  AuthorLabel.Alignment = ui::TextAlign::Right;
  Place(WebsiteLabel, Form, 370, 51, 106, 13);
  WebsiteLabel.Alignment = ui::TextAlign::Right;
  WebsiteLabel.SetFont(Font("MS Sans Serif", 12, kLinkColor, true));
  WebsiteLabel.Cursor = ui::DialogCursor::HandPoint;
  WebsiteLabel.OnClick = [this](ui::DialogControl& sender) { _TextWebsiteClick(sender); };
  Place(_Textmorvel, Form, 30, 322, 62, 13, "- Powered by");
  _Textmorvel.SetFont(Font("MS Sans Serif", 11, clGray));
  Place(_TextWebsite, Form, 95, 322, 75, 13);
  _TextWebsite.SetFont(Font("MS Sans Serif", 12, clGray, true));
  _TextWebsite.Cursor = ui::DialogCursor::HandPoint;
  _TextWebsite.OnClick = [this](ui::DialogControl& sender) { _TextWebsiteClick(sender); };

  Place(PageControl1, Form, 17, 85, 468, 220);
  Place(TabSheet1, PageControl1, 0, 0, 0, 0, "Options");
  Place(TabSheet4, PageControl1, 0, 0, 0, 0, "Exit Conditions");
  Place(TabSheet2, PageControl1, 0, 0, 0, 0, "Readme");
  PageControl1.ActivePage = &TabSheet1;

  // "Options": the radio buttons are checked where the design checks them.
  Panel1.SetParent(&TabSheet1);
  Place(FlatGroupBox1, Panel1, 20, 11, 161, 83, "Image Size");
  Place(OptimizationRadio, FlatGroupBox1, 8, 20, 145, 17, "Optimization");
  Place(OriginalRadio, FlatGroupBox1, 8, 39, 145, 17, "Original Size");
  Place(StretchRadio, FlatGroupBox1, 8, 58, 145, 17, "Stretch to Screen");
  OptimizationRadio.Checked = true;
  Place(FlatGroupBox2, Panel1, 20, 102, 161, 78, "Image Sequence");
  Place(NormalizeRadio, FlatGroupBox2, 8, 19, 145, 17, "In Order");
  Place(RandomizeRadio, FlatGroupBox2, 8, 36, 145, 17, "Shuffle");
  Place(IntelliRadio, FlatGroupBox2, 8, 53, 145, 17, "Intelligent Random");
  IntelliRadio.Hint = "Show all images in random order";
  IntelliRadio.Checked = true;
  Place(FlatGroupBox5, Panel1, 204, 11, 237, 103, "Transition Setting");
  Place(Label5, FlatGroupBox5, 22, 23, 0, 13, "Background Color: ");
  Place(BackcolorCb, FlatGroupBox5, 128, 19, 77, 22);
  Place(Label6, FlatGroupBox5, 22, 51, 0, 13, "Redraw interval (sec):");
  Place(IntervalEdit, FlatGroupBox5, 140, 47, 65, 20);
  IntervalEdit.SetValue(3);
  Place(Label7, FlatGroupBox5, 22, 76, 0, 13, "Transition Speed:");
  Place(SpeedEdit, FlatGroupBox5, 140, 73, 65, 20);
  SpeedEdit.SetValue(4);
  Place(PlayMusicCheck, Panel1, 216, 126, 141, 17, "Play background music");
  Place(CaptionCheck, Panel1, 216, 146, 141, 17, "Show Image Caption");

  // "Exit Conditions".
  Panel2.SetParent(&TabSheet4);
  Place(FlatGroupBox6, Panel2, 20, 11, 255, 96, "Saver Exit Conditions");
  Place(MouseMoveCheck, FlatGroupBox6, 20, 21, 181, 17, "Mouse Move Event");
  Place(MousePressCheck, FlatGroupBox6, 20, 45, 173, 17, "Mouse Button Press");
  Place(KeyboardCheck, FlatGroupBox6, 20, 69, 173, 17, "Keyboard Button Press");
  Place(ShowCursorCheck, Panel2, 32, 123, 257, 17, "Show mouse cursor && Ignore mouse events");
  Place(EscKeyCheck, Panel2, 32, 148, 257, 17, "Exit only when press ESC key ");
  // One handler serves the five boxes, as it works out the enabled state afresh on each click.
  for (ui::DialogCheckBox* box : {&MouseMoveCheck, &MousePressCheck, &KeyboardCheck, &ShowCursorCheck, &EscKeyCheck}) {
    box->OnClick = [this](ui::DialogControl&) { ShowCursorCheckClick(); };
  }

  // "Readme".
  Panel3.SetParent(&TabSheet2);
  memo1.SetParent(&Panel3);
  memo1.AlignClient = true;

  Place(_BtnOK, Form, 319, 315, 73, 25, "&OK");
  _BtnOK.Default = true;
  _BtnOK.OnClick = [this](ui::DialogControl&) { _BtnOKClick(); };
  Place(Button1, Form, 401, 315, 73, 25, "&Cancel");
  Button1.Cancel = true;
  Button1.OnClick = [this](ui::DialogControl&) { Button1Click(); };

  // Both address handlers go through this member and first check that it is set.
  OpenAddress = [](const std::string& address) { OpenUrl(address); };
}

void TDistributeConfigForm::ShowModal(ui::DialogView& view, ui::NativeWindow owner) {
  FormShow();
  view.ShowModal(Form, owner);
}

// The order matters further down: hints are taken before captions are shortened, and the two
// right-aligned lines are moved last, when their text and font are final.
void TDistributeConfigForm::FormShow() {
  SaverState& state = State();
  TSaverSetting& s = state.Setting;

  PageControl1.ActivePage = &TabSheet1;
  AuthorLabel.Caption = s.Author;
  WebsiteLabel.Caption = s.Website;
  title_label.Caption = s.ScrName;

  // The read-me: beside the installed saver, or out of the package. The memo
  // keeps the dialog's font (it takes its parent's).
  try {
    if (!state.PackagePresent) {
      const std::string path = state.InstallFolder + "readme.txt";
      if (FileExists(path)) memo1.Text = ReadReadme(path);
    } else {
      std::string entry = "readme.txt";
      if (ResolveEntry(entry)) memo1.Text = ReadReadme(entry);
    }
  } catch (const std::exception&) {
    // A read-me that cannot be had leaves the page empty.
  }

  // A stored size outside 0 to 2 checks none of the three, and _BtnOKClick then leaves the
  // record's value as it is.
  OptimizationRadio.Checked = s.ImageSize == 0;
  OriginalRadio.Checked = s.ImageSize == 1;
  StretchRadio.Checked = s.ImageSize == 2;
  NormalizeRadio.Checked = s.ImageSequence == 0;
  RandomizeRadio.Checked = s.ImageSequence == 1;
  IntelliRadio.Checked = s.ImageSequence == 2;

  BackcolorCb.Selected = static_cast<Color>(s.BackgroundColor);
  IntervalEdit.SetValue(s.ImageInterval);
  SpeedEdit.SetValue(s.EffectSpeed2);

  PlayMusicCheck.Enabled = !s.MusicList.empty();
  state.CaptionList = state.BuiltInSettings.ReadSection("captions");
  CaptionCheck.Enabled = s.Position != 0 || !state.CaptionList.empty();
  if (CaptionCheck.Enabled) {
    // Captions asked for per picture but placed nowhere go to the top; OK keeps
    // that place.
    if (s.Position == 0) s.Position = 4;
    CaptionCheck.Checked = !s.ForceHide;
  }
  if (PlayMusicCheck.Enabled) PlayMusicCheck.Checked = s.PlayMusic;

  MouseMoveCheck.Checked = s.MouseMove;
  MousePressCheck.Checked = s.MousePress;
  KeyboardCheck.Checked = s.KeyboardPress;
  ShowCursorCheck.Checked = s.ShowCursor;
  EscKeyCheck.Checked = s.OnlyEscKeyExit;
  // Called by hand so that the exit boxes are enabled or greyed to match the values just loaded.
  ShowCursorCheckClick();

  // The maker's line needs an address to show.
  _TextWebsite.Caption = s.MorvelWebsite;
  _TextWebsite.Hint = s.MorvelWebsite;
  _Textmorvel.Visible = _TextWebsite.Visible = !s.HideMorvelText && !s.MorvelWebsite.empty();

  // Only the read-me page is left to the user, and it too goes when there is no text. The hidden
  // controls were filled above all the same, since OK still reads them.
  if (s.NoUserSetting) {
    TabSheet1.TabVisible = false;
    TabSheet4.TabVisible = false;
    if (memo1.Text.empty()) TabSheet2.TabVisible = false;
    PageControl1.ActivePage = &TabSheet2;
  }

  Form.HintPause = 100;

  // The full address goes into the hint first, since that is what a click opens; the caption may
  // then lose its prefix. That prefix has 7 characters, so the copy starts at 8 and takes at most
  // 100 bytes.
  WebsiteLabel.Hint = WebsiteLabel.Caption;
  if (StartsWithNoCase(WebsiteLabel.Caption, "http://")) WebsiteLabel.Caption = Copy(WebsiteLabel.Caption, 8, 100);

  // With both an e-mail and a web address, the author's line becomes a second link with the look
  // and handler of the first.
  if (!s.ScrEmail.empty() && !s.Website.empty()) {
    AuthorLabel.SetFont(WebsiteLabel.Font());
    AuthorLabel.Cursor = WebsiteLabel.Cursor;
    AuthorLabel.OnClick = WebsiteLabel.OnClick;
    AuthorLabel.Hint = "mailto:" + s.ScrEmail;
  }
  // With an e-mail address alone, the web line shows it and opens a mailto: target.
  if (!s.ScrEmail.empty() && s.Website.empty()) {
    WebsiteLabel.Hint = "mailto:" + s.ScrEmail;
    WebsiteLabel.Caption = s.ScrEmail;
  }
  // With neither, the web line is empty and the author's name moves down into its row, from 36 to
  // 51.
  if (s.ScrEmail.empty() && s.Website.empty()) AuthorLabel.SetTop(WebsiteLabel.Top());

  if (ResolveEntry(s.Build_BannerImage) && s.Build_UseBanner) {
    try {
      // A banner far larger than its place is decoded reduced; twice the place
      // keeps it sharp on a high-density screen.
      ReducedDecode reduce{[](Size) { return Size{2 * 468, 2 * 60}; }};
      LoadPictureByKind(BannerImage.Picture, s.Build_BannerImage, ui::clBtnFace, reduce);
    } catch (const std::exception&) {
      // Drops whatever a failed load may have left, so that the Empty test below skips the display
      // steps.
      BannerImage.Picture = Bitmap();
    }
    if (!BannerImage.Picture.Empty()) {
      // The text lines lie inside the banner's rectangle, so bringing the banner to the front
      // covers them.
      if (s.Build_HideTitle) BannerImage.BringToFront();
      BannerImage.Hint = s.Build_BannerTips;
      BannerImage.ShowHint = true;
      BannerImage.Visible = true;
      if (!s.Build_BannerURL.empty()) BannerImage.Cursor = ui::DialogCursor::HandPoint;
    }
  }

  // The left edge comes from the current width: 106 wide gives 476 - 106 = 370, the place the
  // constructor uses.
  WebsiteLabel.SetLeft(kTextRight - WebsiteLabel.Width());
  AuthorLabel.SetLeft(kTextRight - AuthorLabel.Width());
}

// The record is updated first, because both stores below are written from it and not from the
// controls.
void TDistributeConfigForm::_BtnOKClick() {
  SaverState& state = State();
  TSaverSetting& s = state.Setting;
  s.MouseMove = MouseMoveCheck.Checked;
  s.MousePress = MousePressCheck.Checked;
  s.KeyboardPress = KeyboardCheck.Checked;
  s.ShowCursor = ShowCursorCheck.Checked;
  s.OnlyEscKeyExit = EscKeyCheck.Checked;
  s.BackgroundColor = static_cast<int32_t>(BackcolorCb.Selected);
  s.ImageInterval = IntervalEdit.Value();
  if (OptimizationRadio.Checked) {
    s.ImageSize = 0;
  } else if (OriginalRadio.Checked) {
    s.ImageSize = 1;
  } else if (StretchRadio.Checked) {
    s.ImageSize = 2;
  }
  // Unlike the size, a sequence with nothing checked is stored as 2, the same as IntelliRadio.
  s.ImageSequence = NormalizeRadio.Checked ? 0 : RandomizeRadio.Checked ? 1 : 2;
  s.EffectSpeed2 = SpeedEdit.Value();
  s.PlayMusic = PlayMusicCheck.Checked;
  s.ForceHide = !CaptionCheck.Checked;

  // With a package the settings file is the extracted copy, gone at the end of
  // the run: the user settings are what the next start reads.
  SaveBuiltInSettings(state);
  if (state.PackagePresent) {
    Registry registry;
    WriteUserSettings(registry, ExtractFileName(state.ProgramPath()), s);
  }
  Form.Close();
}

void TDistributeConfigForm::Button1Click() { Form.Close(); }

// Just the enabled state changes; the checks stay, so OK still stores them. The boxes are greyed
// because with either option set the message filter of TFullscreenForm decides without them: mouse
// input is ignored, and keys are judged by the option alone.
void TDistributeConfigForm::ShowCursorCheckClick() {
  const bool exitBoxes = !ShowCursorCheck.Checked && !EscKeyCheck.Checked;
  MouseMoveCheck.Enabled = exitBoxes;
  MousePressCheck.Enabled = exitBoxes;
  KeyboardCheck.Enabled = exitBoxes;
}

void TDistributeConfigForm::_TextWebsiteClick(ui::DialogControl& sender) {
  if (OpenAddress && !sender.Hint.empty()) OpenAddress(sender.Hint);
}

void TDistributeConfigForm::BannerImageClick() {
  std::string address = State().Setting.Build_BannerURL;
  if (address.empty()) return;
  // A value without "://" is taken as a web address and gets the prefix; one that has it is passed
  // on unchanged.
  if (address.find("://") == std::string::npos) address = "http://" + address;
  if (OpenAddress) OpenAddress(address);
}

}  // namespace morvel
