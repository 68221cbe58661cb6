// The slideshow driver. Everything here runs on the main thread: the interval
// timer's tick and the component's completion both arrive as messages.
#include "windows/RunMorvelscreen.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/IniFile.h"
#include "core/MediaLists.h"
#include "core/SaverState.h"
#include "music/Music.h"
#include "platform/gfx/Font.h"
#include "platform/sys/Files.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Random.h"
#include "platform/sys/TempFile.h"
#include "transition/Morvelscreen.h"
#include "transition/PictureLoad.h"

namespace morvel {

namespace {

constexpr uint32_t kFirstTickMs = 100;
constexpr int32_t kDefaultDisplaySeconds = 3;
// Longest display time the timer is given, so that it never wraps the
// millisecond counter: about 24 days.
constexpr int64_t kLongestDisplayMs = 0x7FFFFFFF;
// A shuffled show draws again when it hits the picture on screen, but gives up
// after this many re-draws.
constexpr int kMaxRedraws = 300;

// A random draw made for a decode ahead of the first driver, which that
// driver's first tick takes (main thread only).
std::optional<int32_t> drawnAhead;

// Whether the settings show a splash that can be found (resolving its entry):
// the first round starts with it.
bool SplashShown(TSaverSetting& s) { return s.ShowSplash && ResolveEntry(s.SplashImage); }

// The file the next tick loads, resolved, for a decode ahead: the splash when
// splash says it is due, else the list entry index(count) names; empty when
// there is none, or when the tick restores it into a file of its own.
std::string FileForNextTick(SaverState& state, bool splash, const std::function<int32_t(int32_t)>& index) {
  TSaverSetting& s = state.Setting;
  if (splash) return s.SplashImage;
  if (s.PictureList.empty()) return {};
  // A scrambled picture is restored into a file of its own at the tick.
  if (s.ImageEncrypt && !state.PackagePresent) return {};
  std::string file = s.PictureList[static_cast<size_t>(index(static_cast<int32_t>(s.PictureList.size())))];
  if (!ResolveEntry(file)) return {};
  return file;
}

}  // namespace

std::string BracketFreeName(std::string_view path) {
  std::string name = ExtractFileName(path);
  std::erase_if(name, [](char c) { return c == '[' || c == ']'; });
  return name;
}

std::string DefaultCaption(std::string_view path) { return FileNameWithoutExt(path); }

uint32_t DisplayTimeMs(int64_t seconds) {
  if (seconds < 0) seconds = kDefaultDisplaySeconds;
  return static_cast<uint32_t>(std::min(seconds * 1000, kLongestDisplayMs));
}

int32_t DrawStyle(const EffectSet& set) {
  bool any = false;
  for (int32_t s = 1; s <= kLastStyle && !any; ++s) any = set.test(static_cast<size_t>(s));
  if (!any) return 0;
  // Drawing over all the styles until one is a member keeps every member
  // equally likely, whatever the set.
  for (;;) {
    int32_t s = Random(kLastStyle) + 1;
    if (set.test(static_cast<size_t>(s))) return s;
  }
}

TRunMorvelscreen::TRunMorvelscreen(ui::Window& owner, bool previewMode) : state_(State()) {
  try {
    PreviewMode = previewMode;
    Create(owner);
  } catch (...) {
    // The driver stays as far as it was built; a saver window never reports.
  }
}

void TRunMorvelscreen::Create(ui::Window& owner) {
  auto viewer = std::make_unique<TMorvelscreen>(&owner, &owner.App());
  Viewer = viewer.get();
  owner.Adopt(std::move(viewer));
  Viewer->SetColor(clBlack);
  Viewer->SetAlign(ui::alClient);
  Viewer->SetAutoSize(false);
  Viewer->SetBgMode(bmNone);
  Viewer->SetCenter(true);
  Viewer->SetStretch(false);
  Viewer->SetStretchFine(false);

  ApplySettings();
  if (PreviewMode) Viewer->GrowToClient = true;
  std::weak_ptr<bool> alive = alive_;
  Viewer->OnComplete = [this, alive](TCustomMorvelscreen& sender) {
    if (alive.lock()) TransitionComplete(sender);
  };
  CurrentFile.clear();
  CurrentIndex = -1;

  IntervalTimer = owner.App().CreateTimer();
  IntervalTimer->OnTimer = [this] { TimerTick(); };
  IntervalTimer->SetInterval(kFirstTickMs);
  IntervalTimer->SetEnabled(true);
  FirstRound = true;
  firstTickPending_ = true;
  // The first tick shows the picture drawn for the decode ahead of the window.
  if (!PreviewMode) nextDraw_ = std::exchange(drawnAhead, std::nullopt);
  PrefetchNextPicture();
}

void TRunMorvelscreen::DecodeFirstPictureAhead(Size client) {
  try {
    SaverState& state = State();
    TSaverSetting& s = state.Setting;
    drawnAhead.reset();
    // What the first tick of a full-screen driver made now would load.
    const bool splash = SplashShown(s);
    const std::string file = FileForNextTick(state, splash, [&s](int32_t count) {
      if (s.ImageSequence != 1) return 0;
      drawnAhead = Random(count);
      return *drawnAhead;
    });
    if (file.empty()) return;
    TCustomMorvelscreen::DecodeAhead(file, client, static_cast<Color>(s.BackgroundColor), s.ImageSize);
  } catch (...) {
    // The driver decodes the picture itself.
  }
}

int32_t TRunMorvelscreen::NextIndex(int32_t count) {
  // While no picture could be shown yet, the entries after a failed one are
  // tried in list order, whatever the sequence.
  if (state_.Setting.ImageSequence == 1 && failedInRow_ == 0) {
    if (!nextDraw_ || *nextDraw_ >= count) {
      // A new picture each time where there is more than one.
      int32_t r = Random(count);
      for (int redraws = 0; r == CurrentIndex && count >= 2 && redraws < kMaxRedraws; ++redraws) r = Random(count);
      nextDraw_ = r;
    }
    return *nextDraw_;
  }
  // In order, and the list shuffled once at start-up: walk it and wrap.
  return CurrentIndex < count - 1 ? CurrentIndex + 1 : 0;
}

void TRunMorvelscreen::PrefetchNextPicture() {
  try {
    std::string file =
        FileForNextTick(state_, SplashPending(), [this](int32_t count) { return NextIndex(count); });
    if (file.empty()) return;
    std::function<void()> decoded;
    if (firstTickPending_) {
      // The show need not wait out the rest of the first 100 ms.
      decoded = [this, alive = std::weak_ptr<bool>(alive_)] {
        // As if the timer had fired: its handler runs.
        if (alive.lock() && firstTickPending_ && FirstTickWhenDecoded && IntervalTimer && IntervalTimer->Enabled() &&
            IntervalTimer->OnTimer)
          IntervalTimer->OnTimer();
      };
    }
    Viewer->PrefetchPictureFile(file, std::move(decoded));
  } catch (...) {
    // The tick loads the picture itself.
  }
}

TRunMorvelscreen::~TRunMorvelscreen() {
  alive_.reset();
  if (IntervalTimer) IntervalTimer->SetEnabled(false);
}

void TRunMorvelscreen::ApplySettings() {
  TSaverSetting& s = state_.Setting;
  SetUseMediaPlayerForMp3(s.MediaPlayerMp3);
  Viewer->FitMode = s.ImageSize;
  Viewer->SetColor(static_cast<Color>(s.BackgroundColor));

  // 1 is the fastest speed, 5 the slowest; any other value keeps the
  // component's own Step 4 and Delay 30.
  struct Speed {
    uint16_t step;
    uint16_t delay;
  };
  static constexpr Speed kSpeeds[] = {{10, 1}, {6, 20}, {4, 30}, {2, 30}, {1, 30}};
  if (s.EffectSpeed2 >= 1 && s.EffectSpeed2 <= 5) {
    const Speed& speed = kSpeeds[s.EffectSpeed2 - 1];
    Viewer->SetStep(speed.step);
    Viewer->Delay = speed.delay;
  }

  Viewer->CaptionPosition = s.Position;
  Viewer->CaptionX = s.X;
  Viewer->CaptionY = s.Y;
  FontSpec font;
  font.name = s.FontName;
  font.size = s.FontSize;
  font.color = static_cast<Color>(s.FontColor);
  font.bold = s.FontBold;
  font.italic = s.FontItalic;
  font.underline = s.FontUnderline;
  font.strikeOut = s.FontStrikeout;
  Viewer->CaptionFont = font;

  Viewer->BackgroundKind = 0;
  if (!PreviewMode && !s.Back_Mode_UseColor) {
    try {
      if (ResolveEntry(s.Back_Image_Filename)) {
        if (!Viewer->BackgroundPicture) Viewer->BackgroundPicture.emplace();
        LoadPictureByKind(*Viewer->BackgroundPicture, s.Back_Image_Filename, Viewer->Color());
        Viewer->BackgroundKind = s.Back_Image_UseTiled ? 1 : 2;
      }
    } catch (...) {
      Viewer->BackgroundKind = 0;
    }
  }

  Viewer->TransparentMode = s.TransparentMode;
  Viewer->TransparentColor = static_cast<Color>(s.TransparentModeColor);
}

void TRunMorvelscreen::TimerTick() {
  firstTickPending_ = false;
  if (IntervalTimer) {
    IntervalTimer->SetEnabled(false);
    IntervalTimer->SetInterval(DisplayTimeMs(state_.Setting.ImageInterval));
  }
  NextPicture();
  StartNext();
  if (Viewer && Viewer->Picture().Empty()) MoveOnFromNothingShown();
}

void TRunMorvelscreen::MoveOnFromNothingShown() {
  const TSaverSetting& s = state_.Setting;
  if (s.PictureList.empty()) {
    ReportNothingToShow({});
    return;
  }
  // A failed splash leaves CurrentIndex at -1; the list's first entry follows.
  if (CurrentIndex >= 0) {
    if (failedInRow_ == 0) firstFailed_ = CurrentFile;
    ++failedInRow_;
  }
  if (failedInRow_ >= static_cast<int32_t>(s.PictureList.size())) {
    // Every entry has been tried: the background stays, and the timer stays
    // off rather than decoding the same failures again and again.
    ReportNothingToShow(firstFailed_);
    return;
  }
  if (IntervalTimer) {
    IntervalTimer->SetInterval(kFirstTickMs);
    IntervalTimer->SetEnabled(true);
  }
}

void TRunMorvelscreen::ReportNothingToShow(const std::string& firstLookedFor) {
  if (reported_) return;
  reported_ = true;
  const TSaverSetting& s = state_.Setting;
  std::string settings = state_.SettingsFilePath.empty() ? std::string("the settings file") : state_.SettingsFilePath;
  if (state_.PackagePresent) settings = "the saver's package (" + settings + ")";
  std::string line = "morvel: no picture to show: ";
  if (s.PictureList.empty()) {
    if (!state_.PackagePresent && !state_.SettingsFilePath.empty() && !FileExists(state_.SettingsFilePath)) {
      line += "there is no settings file " + state_.SettingsFilePath + " to list pictures in its [Pictures] section";
    } else {
      line += "the [Pictures] section of " + settings + " lists none";
    }
  } else {
    line += "none of the " + std::to_string(s.PictureList.size()) + " pictures listed in " + settings +
            " could be loaded (the first was looked for as " + firstLookedFor + ")";
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void TRunMorvelscreen::NextPicture() {
  try {
    TSaverSetting& s = state_.Setting;
    if (SplashPending()) {
      // The first tick shows the splash; CurrentFile is still empty then, so
      // nothing below loads over it.
      Viewer->LoadPictureFile(s.SplashImage);
    } else if (!s.PictureList.empty()) {
      CurrentIndex = NextIndex(static_cast<int32_t>(s.PictureList.size()));
      nextDraw_.reset();  // a draw made ahead serves one tick only
      CurrentFile = s.PictureList[static_cast<size_t>(CurrentIndex)];
      if (!Viewer->Picture().Empty()) failedInRow_ = 0;
    }

    // A picture that does not resolve is not loaded: the component keeps what
    // it holds, and the coming transition shows that picture again.
    if (!ResolveEntry(CurrentFile)) return;
    // The component draws the caption into the picture while loading it, so
    // the caption comes first.
    ChooseCaption();
    if (s.ImageEncrypt && !state_.PackagePresent) {
      LoadInvertedPicture(CurrentFile);
    } else {
      Viewer->LoadPictureFile(CurrentFile);
    }
  } catch (...) {
    // A picture that fails is skipped.
  }
}

void TRunMorvelscreen::StartNext() {
  const TSaverSetting& s = state_.Setting;
  if (s.PictureList.empty()) return;  // the show stops here: no transition, no timer
  try {
    if (Viewer->Busy()) Viewer->StopTransition();
    if (SplashPending()) {
      Viewer->ClearScreen();
      UpdateViewer();
      Viewer->Style = 0;
      Viewer->SetReverse(false);
    } else {
      const IniFile& ini = state_.BuiltInSettings;
      const std::string key = BracketFreeName(CurrentFile);
      const EffectSet set =
          ini.ValueExists("effects", key) ? ParseEffectList(ini.ReadString("effects", key, "")) : s.useeffects;
      const int32_t style = DrawStyle(set);

      if (IntervalTimer && ini.ValueExists("intervals", key)) {
        // A value that is not a whole number of seconds, or a negative one,
        // counts as unreadable: the picture gets ImageInterval instead.
        std::optional<int32_t> seconds = ParseIniInteger(ini.ReadString("intervals", key, ""));
        IntervalTimer->SetInterval(seconds && *seconds >= 0 ? DisplayTimeMs(*seconds) : DisplayTimeMs(s.ImageInterval));
      }

      // Read when a picture is prepared, so it takes effect from the next one.
      Viewer->RandomPosition = s.RandomPosition;
      Viewer->Style = static_cast<TShowStyle>(style);
      if (s.ClearOldImage) {
        Viewer->ClearScreen();
        UpdateViewer();
      }
    }
    Viewer->StartTransition();
  } catch (...) {
    // A transition that cannot start leaves the picture on screen.
  }
  FirstRound = false;
}

void TRunMorvelscreen::TransitionComplete(TCustomMorvelscreen& sender) {
  (void)sender;
  if (IntervalTimer) IntervalTimer->SetEnabled(true);
  // The next picture decodes while this one is shown.
  PrefetchNextPicture();
}

bool TRunMorvelscreen::SplashPending() {
  return FirstRound && SplashShown(state_.Setting);
}

void TRunMorvelscreen::ChooseCaption() {
  const TSaverSetting& s = state_.Setting;
  Viewer->CaptionText.clear();
  if (s.ForceHide || s.Position == 0 || PreviewMode) return;
  const std::string key = ExtractFileName(CurrentFile);
  const IniFile& ini = state_.BuiltInSettings;
  if (ini.ValueExists("captions", key)) {
    Viewer->CaptionText = ini.ReadString("captions", key, "");
  } else {
    Viewer->CaptionText = DefaultCaption(CurrentFile);
  }
}

void TRunMorvelscreen::LoadInvertedPicture(const std::string& fileName) {
  std::optional<std::string> data = ReadWholeFile(fileName);
  if (!data) return;
  for (char& c : *data) c = static_cast<char>(~static_cast<unsigned char>(c));

  // The restored file keeps the picture's extension, which picks its decoder.
  // It goes next to the program when that folder takes a new file, else into
  // the private temporary folder; either way under a name that is created
  // exclusively, so nothing planted there is ever written through.
  const std::string ext = ExtractFileExt(fileName);
  std::optional<std::string> temp;
  if (!state_.Setting.UnscrambleBase.empty()) temp = WriteUniqueFile(state_.Setting.UnscrambleBase, ext, *data);
  if (!temp) {
    try {
      temp = WriteUniqueFile(PrivateTempFolder() + "tempimagefile", ext, *data);
    } catch (...) {
      // No safe temporary folder: the picture is skipped.
    }
  }
  if (!temp) return;

  struct Remove {
    const std::string& path;
    ~Remove() { RemoveFile(path); }
  } remove{*temp};
  Viewer->LoadPictureFile(*temp);
}

void TRunMorvelscreen::UpdateViewer() {
  if (ui::Window* parent = Viewer->Parent()) parent->Update();
}

}  // namespace morvel
