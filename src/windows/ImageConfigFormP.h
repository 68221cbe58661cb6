// The settings dialog: the saver's title, author and web address (or a banner),
// and the pages "Options", "Exit Conditions" and "Readme". OK writes the choices
// into the built-in settings file and, for a saver with a package, into the
// user settings, where the next start finds them. The dialog edits only the
// picture size and order, background colour, interval, transition speed, music,
// captions and exit rules; every other setting stays as the saver's author set
// it.
//
// The controls are plain data (platform/ui/Dialog.h): the tests drive the
// handlers below directly, a DialogView shows them on the display.
#pragma once

#include <functional>
#include <string>

#include "core/SaverState.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogView.h"

namespace morvel {

class Registry;

// Writes the dialog's twelve user settings under "\Software\Quenfor\" +
// programFileName, creating the key; "CaptionForceHide" is 1 when captions are
// shown. A key that cannot be opened or written is skipped silently.
void WriteUserSettings(Registry& registry, const std::string& programFileName, const TSaverSetting& setting);

class TDistributeConfigForm {
 public:
  // Lays the controls out as designed; nothing is read from the settings yet.
  TDistributeConfigForm();
  TDistributeConfigForm(const TDistributeConfigForm&) = delete;
  TDistributeConfigForm& operator=(const TDistributeConfigForm&) = delete;

  ui::DialogWindow& Window() { return Form; }

  // FormShow, then the dialog on `view` until it closes.
  void ShowModal(ui::DialogView& view, ui::NativeWindow owner);

  // --- handlers ---
  // Fills the controls from the settings record of the saver state.
  void FormShow();
  // Stores the choices and closes.
  void _BtnOKClick();
  // Closes; nothing is stored.
  void Button1Click();
  // The three mouse and keyboard boxes take input only while neither "Show
  // mouse cursor" nor "Exit only when press ESC key" is ticked.
  void ShowCursorCheckClick();
  // Opens the clicked label's hint: a web or a "mailto:" address.
  void _TextWebsiteClick(ui::DialogControl& sender);
  // Opens the banner's address, "http://" put in front when it has no scheme.
  void BannerImageClick();

  // How an address is opened: the desktop's opener (OpenUrl) unless replaced.
  std::function<void(const std::string& address)> OpenAddress;

  // --- the designed controls ---
  ui::DialogWindow Form{"TDistributeConfigForm"};
  ui::DialogFrame Shape1{"Shape1"};
  ui::DialogPicture BannerImage{"BannerImage"};
  ui::DialogLabel title_label{"title_label"};
  ui::DialogLabel AuthorLabel{"AuthorLabel"};
  ui::DialogLabel WebsiteLabel{"WebsiteLabel"};
  ui::DialogLabel _Textmorvel{"_Textmorvel"};
  ui::DialogLabel _TextWebsite{"_TextWebsite"};
  ui::DialogPageControl PageControl1{"PageControl1"};

  ui::DialogPage TabSheet1{"TabSheet1"};
  ui::DialogPanel Panel1{"Panel1"};
  ui::DialogGroupBox FlatGroupBox1{"FlatGroupBox1"};
  ui::DialogRadioButton OptimizationRadio{"OptimizationRadio"};
  ui::DialogRadioButton OriginalRadio{"OriginalRadio"};
  ui::DialogRadioButton StretchRadio{"StretchRadio"};
  ui::DialogGroupBox FlatGroupBox2{"FlatGroupBox2"};
  ui::DialogRadioButton NormalizeRadio{"NormalizeRadio"};
  ui::DialogRadioButton RandomizeRadio{"RandomizeRadio"};
  ui::DialogRadioButton IntelliRadio{"IntelliRadio"};
  ui::DialogGroupBox FlatGroupBox5{"FlatGroupBox5"};
  ui::DialogLabel Label5{"Label5"};
  ui::DialogLabel Label6{"Label6"};
  ui::DialogLabel Label7{"Label7"};
  ui::DialogColorBox BackcolorCb{"BackcolorCb"};
  ui::DialogNumberBox IntervalEdit{"IntervalEdit", 1, 1000};
  ui::DialogNumberBox SpeedEdit{"SpeedEdit", 1, 5};
  ui::DialogCheckBox PlayMusicCheck{"PlayMusicCheck"};
  ui::DialogCheckBox CaptionCheck{"CaptionCheck"};

  ui::DialogPage TabSheet4{"TabSheet4"};
  ui::DialogPanel Panel2{"Panel2"};
  ui::DialogGroupBox FlatGroupBox6{"FlatGroupBox6"};
  ui::DialogCheckBox MouseMoveCheck{"MouseMoveCheck"};
  ui::DialogCheckBox MousePressCheck{"MousePressCheck"};
  ui::DialogCheckBox KeyboardCheck{"KeyboardCheck"};
  ui::DialogCheckBox ShowCursorCheck{"ShowCursorCheck"};
  ui::DialogCheckBox EscKeyCheck{"EscKeyCheck"};

  ui::DialogPage TabSheet2{"TabSheet2"};
  ui::DialogPanel Panel3{"Panel3"};
  ui::DialogMemo memo1{"memo1"};

  ui::DialogButton _BtnOK{"_BtnOK"};
  ui::DialogButton Button1{"Button1"};
};

// Most of a read-me file the dialog shows; the rest is left out.
inline constexpr size_t kReadmeLimit = 4 * 1024 * 1024;

}  // namespace morvel
