// The slideshow driver: one per saver window. It configures the window's
// transition component from the settings, and on its own interval timer picks
// the next picture, its caption, its transition style and its display time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace morvel {

class TMorvelscreen;
class TCustomMorvelscreen;
struct SaverState;


// The key of a picture in the "effects" and "intervals" sections: the file name
// without folder, every "[" and "]" removed.
std::string BracketFreeName(std::string_view path);

// The caption a picture gets without a "captions" entry: its file name cut
// where the extension first occurs in it ("holiday.photo.jpg" gives
// "holiday.photo"); a name without extension stays whole.
std::string DefaultCaption(std::string_view path);

// Display time in milliseconds for a time in seconds. A negative time has no
// meaning; it gets the default of three seconds.
uint32_t DisplayTimeMs(int64_t seconds);

// The style drawn for a picture whose effect set is `set`: uniform over the
// members that are styles (1..kLastStyle); 0 when there is none.
int32_t DrawStyle(const EffectSet& set);

class TRunMorvelscreen {
 public:
  // Creates the component inside `owner` (which owns it from then on), applies
  // the settings of the saver state and starts the timer that shows the first
  // picture 100 ms later, or as soon as that picture is decoded if that is
  // sooner (FirstTickWhenDecoded). A failure on the way is swallowed; the
  // driver is then as far built as it got.
  TRunMorvelscreen(ui::Window& owner, bool previewMode);
  // The owner disables the timer and stops the component before it destroys the
  // driver. The timer goes with the driver, and a completion the component
  // might still report afterwards is ignored.
  ~TRunMorvelscreen();
  TRunMorvelscreen(const TRunMorvelscreen&) = delete;
  TRunMorvelscreen& operator=(const TRunMorvelscreen&) = delete;

  void ApplySettings();
  void TimerTick();
  void NextPicture();
  void StartNext();
  void TransitionComplete(TCustomMorvelscreen& sender);
  bool SplashPending();
  // Starts decoding, for a full-screen client of this size, the picture the
  // first tick of the next full-screen driver will show, before that driver
  // and its window exist; a random draw for it is that driver's first draw.
  static void DecodeFirstPictureAhead(Size client);
  void ChooseCaption();
  void LoadInvertedPicture(const std::string& fileName);

  TMorvelscreen* Viewer = nullptr;  // owned by the window
  std::unique_ptr<ui::Timer> IntervalTimer;
  std::string CurrentFile;
  int32_t CurrentIndex = -1;
  bool PreviewMode = false;
  bool FirstRound = true;
  // The first tick comes when the first picture (or the splash) is decoded
  // ahead, if that is within its 100 ms. Read when the decode ends, so it can
  // be turned off right after creation (tests that count on the 100 ms).
  bool FirstTickWhenDecoded = true;

 private:
  void Create(ui::Window& owner);
  // The component's synchronous repaint.
  void UpdateViewer();
  // After a tick that left nothing on screen (a first picture or a splash that
  // is missing, not a picture, or damaged): tries the next entry soon, and
  // after a whole round of the list without a picture says so once and stops.
  void MoveOnFromNothingShown();
  // The one line on standard error for a show that has nothing to show.
  void ReportNothingToShow(const std::string& firstLookedFor);
  // Starts decoding the picture the next tick will load: at creation while the
  // window comes up and the first 100 ms pass, and after each transition while
  // its picture is shown. A random sequence draws the next index here instead
  // of at the tick (NextIndex): the same draws, in the same order.
  void PrefetchNextPicture();
  // The list index the next tick takes, of count entries. A random draw is
  // kept in nextDraw_ until that tick, so that asking ahead and at the tick
  // gives the same index from one draw.
  int32_t NextIndex(int32_t count);

  SaverState& state_;
  // List entries tried in a row while nothing was on screen; while it is not 0
  // the next entry is taken in list order, so that one round tries them all.
  int32_t failedInRow_ = 0;
  std::string firstFailed_;
  bool reported_ = false;
  // Until the first tick.
  bool firstTickPending_ = false;
  std::optional<int32_t> nextDraw_;
  // Cleared when the driver goes, so that the component's completion handler,
  // which outlives the driver inside the window, does nothing afterwards.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace morvel
