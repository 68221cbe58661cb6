// The transition display component: a windowless control that shows one picture
// and passes from the picture on screen to the next one frame by frame.
//
// Bitmaps while a transition runs (all 24 bits per pixel, the size of Picture):
//
//   OldBitmap   what the screen showed where the new picture appears (snapshot)
//   NewBitmap   the new picture
//   DisplayBitmap  the frame: OldBitmap, then the part of NewBitmap that the
//                  style reveals at Progress; Paint shows it at PictureRect
//
// OldBitmap and NewBitmap exist exactly while Busy. Everything here runs on the
// main thread; the animation thread only paces the frames (AnimateThread.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Control.h"
#include "platform/ui/Thread.h"
#include "transition/Effects.h"

namespace morvel {

namespace ui {
class Application;
class Window;
}  // namespace ui

class TAnimateThread;
class TCustomMorvelscreen;

enum TBackgroundMode : uint8_t { bmNone = 0, bmTiled = 1, bmStretched = 2, bmCentered = 3 };

using ui::TThreadPriority;

using TNotifyEvent = std::function<void(TCustomMorvelscreen& sender)>;
// Picture is the new picture (NewBitmap), Screen the frame being built (DisplayBitmap).
using TCustomDrawEvent = std::function<void(TCustomMorvelscreen& sender, Bitmap& picture, Bitmap& screen)>;

// The largest rectangle with the aspect ratio of s that fits into b, centred in b.
Rect AspectFitRect(const Rect& s, const Rect& b);

// Draws graphic repeatedly over r, row by row from r's top-left corner; the
// tiles that reach past r are not cut at r (the bitmap clips them).
void TileGraphic(Bitmap& canvas, const Rect& r, const Bitmap* graphic);

class TCustomMorvelscreen : public ui::Control {
 public:
  // The component becomes a child of parent (which may be none) and uses the
  // application's clock, synchronous calls and message loop.
  explicit TCustomMorvelscreen(ui::Window* parent, ui::Application* app = nullptr);
  ~TCustomMorvelscreen() override;

  // --- properties ---
  TShowStyle Style = 101;                // read at each frame
  std::atomic<uint16_t> Delay{30};       // milliseconds per frame; read by the animation thread

  uint16_t Step() const { return step_; }
  void SetStep(uint16_t v);
  bool Threaded() const { return threaded_; }
  void SetThreaded(bool v) { threaded_ = v; }
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority v) { threadPriority_ = v; }
  bool Manual() const { return manual_.load(); }
  void SetManual(bool v);
  bool Reverse() const { return reverse_.load(); }
  void SetReverse(bool v) { reverse_.store(v); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool StretchFine() const { return stretchFine_; }
  void SetStretchFine(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TBackgroundMode BgMode() const { return bgMode_; }
  void SetBgMode(TBackgroundMode v);

  // Pictures: an empty bitmap is "no graphic". Assignment copies.
  const Bitmap& Picture() const { return picture_; }
  void SetPicture(const Bitmap* picture);
  const Bitmap& BgPicture() const { return bgPicture_; }
  void SetBgPicture(const Bitmap* picture);

  TCustomDrawEvent OnBeforeNewFrame, OnAfterNewFrame, OnCustomDraw;
  TNotifyEvent OnChange, OnProgress, OnComplete, OnMouseEnter, OnMouseLeave;

  // --- public state ---
  uint8_t Progress() const { return progress_.load(); }
  bool Busy() const { return busy_; }

  // --- fields read by picture preparation ---
  uint8_t FitMode = 0;
  std::string CaptionText;
  FontSpec CaptionFont;
  uint8_t CaptionPosition = 0;
  int32_t CaptionX = 0;
  int32_t CaptionY = 0;
  bool RandomPosition = false;
  uint8_t BackgroundKind = 0;
  std::optional<Bitmap> BackgroundPicture;
  bool GrowToClient = false;
  // --- fields read by Paint ---
  bool TransparentMode = false;
  morvel::Color TransparentColor = clBlack;

  // --- operations ---
  // Loads and prepares the next picture; drops every failure.
  void LoadPictureFile(const std::string& fileName);
  // Starts decoding fileName on a worker thread, as LoadPictureFile would at the
  // control's present size and settings, so that the picture is ready by the
  // time it is wanted. The next LoadPictureFile takes the result when it loads
  // the same file at the same size and settings (waiting for it if need be),
  // and otherwise drops it. Only decoding runs on the worker: the caption and
  // the rest of preparation stay on the caller's thread. When the decode has
  // ended, well or not, `decoded` (if given) is posted to the main thread.
  void PrefetchPictureFile(const std::string& fileName, std::function<void()> decoded = {});
  // Starts decoding fileName before any component exists, as a component that
  // fills a client of the given size, with the given colour and fit mode, would
  // load it: the first picture of a show, decoded while the display opens and
  // the window comes up. The first PrefetchPictureFile that asks for the same
  // file at the same size and settings takes the decode over, its `decoded`
  // with it; a decode that no component takes runs to its end and goes with
  // DropDecodeAhead. Main thread only.
  static void DecodeAhead(const std::string& fileName, Size client, morvel::Color color, uint8_t fitMode);
  // Waits for a decode started by DecodeAhead that no component took, and drops it.
  static void DropDecodeAhead();
  // Whether a decode started by DecodeAhead waits for its component.
  static bool DecodeAheadPending() { return Ahead().has_value(); }
  void StartTransition();
  void StopTransition();
  void ClearScreen();
  void SetProgress(uint8_t value);

  // --- read-outs for the windows that copy the screen and for tests ---
  const Bitmap& DisplayBitmap() const { return display_; }
  Rect PictureRect() const { return pictureRect_; }
  Rect ContentRect() const { return contentRect_; }
  bool HasTransitionBitmaps() const { return oldBitmap_ != nullptr && newBitmap_ != nullptr; }
  bool AnimationThreadRunning() const { return thread_ != nullptr; }

  // --- control messages ---
  void PaintMessage(const ui::ControlCanvas& canvas) override;
  void Resized() override;
  void MouseEnter() override;
  void MouseLeave() override;

 protected:
  void Paint(const ui::ControlCanvas& canvas) override;

 private:
  friend class TAnimateThread;

  void PictureChanged();
  void BgPictureChanged();
  void AdjustSize();
  void PlacePicture();
  Rect ScreenArea() const;
  void PrepareTransition();
  void RenderFrame();
  // RenderFrame for the rectangle, mask and pixel styles when nothing draws
  // between the old picture and the new one: each pixel of the frame is
  // written once.
  void ComposeFrame(TShowStyle style, StyleFamily family);
  void InvalidateFrameRect(Rect r);
  void ReleaseTransitionBitmaps();
  void CheckInvariants() const;
  ui::Application& App() const;

  // Animation (AnimateThread.cpp).
  uint8_t NextProgress() const;
  bool EndReached() const;
  // When the step after the one just made may start.
  enum class NextStep {
    AfterDelay,
    AtOnce,
    WhenShown,  // once the window has shown the transition's first frame
  };
  void Animate();
  NextStep AdvanceProgress();
  NextStep AnimationStep(TAnimateThread* from);
  bool FirstFrameShown() const;
  void ThreadEnded(TAnimateThread* from);
  void AnimationFinished();
  void RetireThread();
  void WaitForThreads(bool all);

  ui::Application* app_;
  uint16_t step_ = 4;
  bool threaded_ = true;
  TThreadPriority threadPriority_ = ui::tpNormal;
  std::atomic<bool> manual_{false};
  std::atomic<bool> reverse_{false};
  bool stretch_ = false;
  bool stretchFine_ = false;
  bool center_ = false;
  bool autoSize_ = true;
  TBackgroundMode bgMode_ = bmTiled;
  Bitmap picture_;
  Bitmap bgPicture_;

  std::atomic<uint8_t> progress_{0};
  bool busy_ = false;
  bool painting_ = false;
  std::atomic<bool> stopping_{false};
  bool destroying_ = false;
  // The next frame is the first of its transition (for the start-up trace and
  // the window's pacing).
  bool firstFrame_ = false;
  // The frame being rendered has yet to be told to the start-up trace and to
  // the window, which it is when it first invalidates a part of the screen:
  // before the paint that presents it, and never for a frame that changes
  // nothing. The window then holds it until its time (Window::PaceNextPresent).
  bool frameUntraced_ = false;

  Bitmap display_;
  Bitmap offscreen_;
  // offscreen_ holds a paint (before the first, it is only made, and blank).
  bool offscreenPainted_ = false;
  std::unique_ptr<Bitmap> oldBitmap_;
  // The transition's new picture. It holds the same pixels as picture_, so the
  // transition reads picture_ itself (newIsPicture_) and newBitmap_ stays
  // empty: one picture-sized bitmap less, and no copy before the first frame.
  // It gets a copy of its own (KeepNewPicture) before a frame is drawn with a
  // frame hook set, since a hook may draw on it, and before picture_ is
  // replaced.
  std::unique_ptr<Bitmap> newBitmap_;
  bool newIsPicture_ = false;
  Bitmap& NewPixels() { return newIsPicture_ ? picture_ : *newBitmap_; }
  const Bitmap& NewPixels() const { return newIsPicture_ ? picture_ : *newBitmap_; }
  void KeepNewPicture();
  Rect pictureRect_{0, 0, 0, 0};
  Rect contentRect_{0, 0, 0, 0};
  std::optional<Size> previousSize_;

  // A decode started ahead (PrefetchPictureFile) and what it was started for.
  struct Decoded {
    Bitmap picture;
    Size sourceSize;
    std::vector<Bitmap> spares;  // see spares_
  };
  // Whom a decode ahead tells when it has ended (in Morvelscreen.cpp).
  struct DecodeNotice;
  struct Prefetch {
    std::string fileName;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    morvel::Color color = clBlack;
    uint8_t fitMode = 0;
    bool reduced = false;
    std::future<Decoded> result;
    std::shared_ptr<DecodeNotice> notice;
  };
  std::optional<Prefetch> prefetch_;
  // Starts the decode of a prefetch on a worker thread; spares as spares_.
  static std::future<Decoded> StartDecode(const std::string& fileName, const Prefetch& key, bool spares,
                                          const std::shared_ptr<DecodeNotice>& notice);
  // The decode DecodeAhead started, until a component takes it.
  static std::optional<Prefetch>& Ahead();
  // Bitmaps of the first picture's size for the first transition's display
  // and old bitmaps. The decode ahead of the first picture makes them on a
  // thread of their own while the picture decodes and the window is painted for
  // the first time: new memory is slow to touch the first time, and the first
  // frame would otherwise wait for it. Kept from the load that took them until
  // the next transition starts.
  std::vector<Bitmap> spares_;
  // The paint buffer, made on a thread of its own when the first picture's
  // decode begins, for the same reason; the first paint takes it, whenever that
  // comes (before the picture is decoded or after), so that there is never a
  // second one.
  std::future<Bitmap> paintAhead_;
  // A spare of that size, or else a new bitmap.
  Bitmap TakeSpare(Size size);
  // Whether a picture may be decoded at its fitted size (not when the control
  // is about to take the picture's size, which the reduced size would change).
  bool DecodesReduced() const;

  // The running animation thread, and threads that were replaced or have ended
  // and wait to be joined.
  std::unique_ptr<TAnimateThread> thread_;
  std::vector<std::unique_ptr<TAnimateThread>> retired_;
  // The thread whose AnimationStep runs right now, if any.
  TAnimateThread* stepping_ = nullptr;
};

// The published component; it adds no behaviour.
class TMorvelscreen : public TCustomMorvelscreen {
 public:
  using TCustomMorvelscreen::TCustomMorvelscreen;
};

}  // namespace morvel
