// The transition display component: properties and their side effects, picture
// placement, painting, and the frame pipeline around the effect step.
#include "transition/Morvelscreen.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Check.h"
#include "platform/gfx/Draw.h"
#include "platform/gfx/Region.h"
#include "platform/image/Decode.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "transition/AnimateThread.h"
#include "transition/PictureLoad.h"
#include "transition/PicturePrepare.h"

namespace morvel {

Rect AspectFitRect(const Rect& s, const Rect& b) {
  const int32_t sw = s.Width(), sh = s.Height(), bw = b.Width(), bh = b.Height();
  int32_t w, h;
  if (sw <= 0 || sh <= 0) {
    w = bw;  // no aspect ratio to keep
    h = bh;
  } else if (static_cast<double>(bh) / sh > static_cast<double>(bw) / sw) {
    w = bw;
    h = MulDiv(sh, bw, sw);
  } else {
    w = MulDiv(sw, bh, sh);
    h = bh;
  }
  const int32_t left = b.left + (bw - w) / 2;
  const int32_t top = b.top + (bh - h) / 2;
  return {left, top, left + w, top + h};
}

void TileGraphic(Bitmap& canvas, const Rect& r, const Bitmap* graphic) {
  if (graphic == nullptr || graphic->Empty()) return;
  const int32_t gw = graphic->Width(), gh = graphic->Height();
  const int32_t rows = r.Height() / gh + 1;
  const int32_t columns = r.Width() / gw + 1;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) DrawBitmap(canvas, r.left + gw * j, r.top + gh * i, *graphic);
  }
}

TCustomMorvelscreen::TCustomMorvelscreen(ui::Window* parent, ui::Application* app)
    : app_(app != nullptr ? app : ui::Application::Current()) {
  if (app_ == nullptr) throw std::logic_error("TCustomMorvelscreen needs an application");
  SetBounds(0, 0, 100, 100);
  if (parent != nullptr) SetParent(parent);
  CheckInvariants();
}

TCustomMorvelscreen::~TCustomMorvelscreen() {
  destroying_ = true;
  if (thread_) {
    TAnimateThread* t = thread_.get();
    t->Terminate();
    while (thread_.get() == t) App().CheckSynchronize(100);
  }
  WaitForThreads(true);
  retired_.clear();
}

ui::Application& TCustomMorvelscreen::App() const { return *app_; }

void TCustomMorvelscreen::CheckInvariants() const {
  MORVEL_CHECK(busy_ == (oldBitmap_ != nullptr) && busy_ == (newBitmap_ != nullptr));
  MORVEL_CHECK(!busy_ || (oldBitmap_->GetSize() == display_.GetSize() && NewPixels().GetSize() == display_.GetSize()));
  MORVEL_CHECK(progress_.load() <= 100);
}

// --- properties ---

void TCustomMorvelscreen::SetStep(uint16_t v) { step_ = v == 0 ? 1 : std::min<uint16_t>(v, 100); }

void TCustomMorvelscreen::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  if (!display_.Empty() && !painting_) Invalidate();
}

void TCustomMorvelscreen::SetStretchFine(bool v) {
  if (v == stretchFine_) return;
  stretchFine_ = v;
  if (!display_.Empty() && !painting_) Invalidate();
}

void TCustomMorvelscreen::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  if (!picture_.Empty()) {
    PlacePicture();
    if (!display_.Empty() && !painting_) Invalidate();
  }
}

void TCustomMorvelscreen::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  if (v) AdjustSize();
}

void TCustomMorvelscreen::SetBgMode(TBackgroundMode v) {
  if (v == bgMode_) return;
  bgMode_ = v;
  if (!bgPicture_.Empty() && !painting_) Invalidate();
}

void TCustomMorvelscreen::SetPicture(const Bitmap* picture) {
  KeepNewPicture();
  picture_ = picture != nullptr ? picture->Clone() : Bitmap();
  PictureChanged();
}

void TCustomMorvelscreen::SetBgPicture(const Bitmap* picture) {
  bgPicture_ = picture != nullptr ? picture->Clone() : Bitmap();
  BgPictureChanged();
}

void TCustomMorvelscreen::PictureChanged() {
  if (destroying_) return;
  if (!picture_.Empty() && autoSize_) AdjustSize();
  if (OnChange) OnChange(*this);
}

void TCustomMorvelscreen::BgPictureChanged() {
  if (bgMode_ != bmNone && !painting_) Invalidate();
}

void TCustomMorvelscreen::AdjustSize() {
  if (!picture_.Empty() && Align() == ui::alNone) SetClientSize(picture_.Width(), picture_.Height());
}

// --- control messages ---

void TCustomMorvelscreen::PaintMessage(const ui::ControlCanvas& canvas) {
  if (painting_ || !App().IsMainThread()) return;
  painting_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{painting_};
  Paint(canvas);
}

void TCustomMorvelscreen::Resized() {
  if (!picture_.Empty()) {
    PlacePicture();
    if (!display_.Empty() && !painting_) Invalidate();
  }
}

void TCustomMorvelscreen::MouseEnter() {
  ui::Control::MouseEnter();
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TCustomMorvelscreen::MouseLeave() {
  ui::Control::MouseLeave();
  if (OnMouseLeave) OnMouseLeave(*this);
}

// --- placement and painting ---

void TCustomMorvelscreen::PlacePicture() {
  if (display_.Empty()) return;
  pictureRect_ = display_.Bounds();
  if (center_) {
    pictureRect_ = pictureRect_.Offset((Width() - display_.Width()) / 2, (Height() - display_.Height()) / 2);
  }
}

Rect TCustomMorvelscreen::ScreenArea() const {
  if (!stretch_) return pictureRect_;
  if (stretchFine_) return AspectFitRect(pictureRect_, ClientRect());
  return ClientRect();
}

void TCustomMorvelscreen::Paint(const ui::ControlCanvas& canvas) {
  const Rect client = ClientRect();
  if (paintAhead_.valid()) {
    // Made on its own thread since the first picture's decode began; waiting
    // for the rest of it is never longer than making another.
    try {
      offscreen_ = paintAhead_.get();
    } catch (...) {
      // Made below.
    }
  }
  if (offscreen_.Width() != client.Width() || offscreen_.Height() != client.Height()) {
    offscreen_.SetSize(client.Width(), client.Height());
  }
  {
    CanvasLock lock(offscreen_);
    FillRect(offscreen_, client, Color());
    if (!bgPicture_.Empty()) {
      switch (bgMode_) {
        case bmTiled: TileGraphic(offscreen_, client, &bgPicture_); break;
        case bmStretched: StretchDraw(offscreen_, client, bgPicture_); break;
        case bmCentered:
          DrawBitmap(offscreen_, (client.Width() - bgPicture_.Width()) / 2,
                     (client.Height() - bgPicture_.Height()) / 2, bgPicture_);
          break;
        case bmNone: break;
      }
    }
    if (!display_.Empty()) {
      if (!stretch_) {
        DrawBitmap(offscreen_, pictureRect_.left, pictureRect_.top, display_);
      } else if (stretchFine_) {
        StretchDraw(offscreen_, AspectFitRect(pictureRect_, client), display_);
      } else {
        StretchDraw(offscreen_, client, display_);
      }
    }
  }
  offscreenPainted_ = true;
  CanvasLock lock(canvas.target);
  if (TransparentMode) {
    canvas.DrawTransparent(offscreen_, 0, 0, TransparentColor);
  } else {
    canvas.Draw(offscreen_, 0, 0);
  }
}

void TCustomMorvelscreen::ClearScreen() {
  if (busy_ || display_.Empty()) return;
  if (!display_.TryLockCanvas()) return;
  display_.UnlockCanvas();
  display_ = Bitmap();
  Invalidate();
}

// --- pictures ---

namespace {

// Loads fileName into target for a control described by in (its area, fit mode
// and colour) and returns the picture's full size. With reduced, a picture far
// larger than the control is loaded at its fitted size (a JPEG decoded at a
// reduced scale and resampled as it is read); fitting then computes its size
// from the full one. sized, if given, learns the size the picture will have as
// soon as the decoder knows it.
Size LoadForControl(Bitmap& target, const std::string& fileName, const PrepareInput& in, bool reduced,
                    const std::function<void(Size)>& sized = {}) {
  ReducedDecode reduce;
  if (reduced) {
    reduce.minimumSize = [&in, &sized](Size full) {
      const Size n = FitDecodeSize(in, full);
      if (sized) sized(n);
      return n;
    };
    reduce.exactSize = true;
  }
  return LoadPictureByKind(target, fileName, in.color, reduce);
}

// The bitmaps ahead of a first transition (spares_): its display and old
// bitmaps at the picture's size, cleared as every bitmap is when made. (The
// new picture is the picture itself.)
std::vector<Bitmap> MakeSpares(Size picture) {
  std::vector<Bitmap> made;
  for (int i = 0; i < 2; ++i) made.emplace_back(picture.width, picture.height);
  return made;
}

}  // namespace

void TCustomMorvelscreen::LoadPictureFile(const std::string& fileName) {
  PrepareInput in;
  in.clientWidth = Width();
  in.clientHeight = Height();
  in.color = Color();
  in.fitMode = FitMode;
  in.backgroundKind = BackgroundKind;
  in.backgroundPicture = BackgroundPicture ? &*BackgroundPicture : nullptr;
  in.randomPosition = RandomPosition;
  in.captionText = CaptionText;
  in.captionFont = CaptionFont;
  in.captionPosition = CaptionPosition;
  in.captionX = CaptionX;
  in.captionY = CaptionY;
  in.growToClient = GrowToClient;
  try {
    std::optional<Decoded> ahead;
    if (prefetch_) {
      Prefetch p = std::move(*prefetch_);
      prefetch_.reset();
      if (p.fileName == fileName && p.clientWidth == in.clientWidth && p.clientHeight == in.clientHeight &&
          p.color == in.color && p.fitMode == in.fitMode && p.reduced == DecodesReduced()) {
        // A failure of the decode comes out here, as it would have below.
        ahead = p.result.get();
        // A missing JPEG came out empty: it changes nothing, as below.
        if (ahead->picture.Empty()) ahead.reset();
      }
      // Otherwise the decode ahead is dropped once it has ended.
    }
    Bitmap loaded;
    spares_.clear();
    if (ahead) {
      loaded = std::move(ahead->picture);
      in.sourceSize = ahead->sourceSize;
      spares_ = std::move(ahead->spares);
    } else {
      loaded = picture_.Clone();
      in.sourceSize = LoadForControl(loaded, fileName, in, DecodesReduced());
    }
    trace::Phase("picture-decoded", fileName);
    KeepNewPicture();
    picture_ = std::move(loaded);
    PictureChanged();
    in.clientWidth = Width();
    in.clientHeight = Height();
  } catch (...) {
    return;  // the picture stays as it was and is not prepared again
  }
  PreparedPicture state;
  // Handed over, not copied: preparation makes a new picture of every step
  // that changes it.
  state.picture = std::move(picture_);
  state.contentRect = contentRect_;
  state.previousSize = previousSize_;
  try {
    PreparePicture(in, state);
  } catch (...) {
    // Preparation stops where it failed; what it reached is kept.
  }
  trace::Phase("picture-prepared");
  contentRect_ = state.contentRect;
  previousSize_ = state.previousSize;
  if (!state.picture.Empty()) {
    picture_ = std::move(state.picture);
    PictureChanged();
  } else {
    // Nothing came of it: the picture stays as it was loaded (an empty one stays
    // empty).
    picture_ = std::move(state.vanished);
  }
}

bool TCustomMorvelscreen::DecodesReduced() const { return !AutoSize() || Align() != ui::alNone; }

// Whom a decode ahead tells when it has ended: known when the decode starts,
// or only later, when a component takes over a decode started before it.
struct TCustomMorvelscreen::DecodeNotice {
  std::mutex mutex;
  bool ended = false;
  ui::Application* app = nullptr;
  std::function<void()> decoded;

  // From the worker, last: posts `decoded` if its receiver is known.
  void Ended() {
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    Send();
  }
  // The receiver; if the decode has already ended, `decoded` goes at once.
  void Tell(ui::Application* to, std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex);
    app = to;
    decoded = std::move(fn);
    if (ended) Send();
  }

 private:
  void Send() {
    if (!decoded || app == nullptr) return;
    try {
      app->Post(std::exchange(decoded, {}));
    } catch (...) {
      // Without the message the timer still comes.
    }
  }
};

std::future<TCustomMorvelscreen::Decoded> TCustomMorvelscreen::StartDecode(
    const std::string& fileName, const Prefetch& key, bool spares, const std::shared_ptr<DecodeNotice>& notice) {
  // The worker gets copies of everything it reads.
  PrepareInput fit;
  fit.clientWidth = key.clientWidth;
  fit.clientHeight = key.clientHeight;
  fit.fitMode = key.fitMode;
  fit.color = key.color;
  const bool reduced = key.reduced;
  return std::async(std::launch::async, [fileName, fit, reduced, spares, notice] {
    // Runs last, also when the decode throws. A component that took the decode
    // waits for this thread before it goes, so its application is still there.
    struct Release {
      DecodeNotice& notice;
      ~Release() {
        ReleaseDecoderThreadState();
        notice.Ended();
      }
    } release{*notice};
    Decoded d;
    // The spares are made on a thread of their own as soon as the decoder
    // knows the size it will deliver, so that they are made while the
    // picture decodes. A decoder that does not say (a picture decoded at its
    // full size, which preparation then resamples) gets none.
    std::future<std::vector<Bitmap>> made;
    const auto sized = [&](Size size) {
      if (!spares || made.valid() || size.width <= 0 || size.height <= 0) return;
      try {
        made = std::async(std::launch::async, MakeSpares, size);
      } catch (...) {
        // No thread to spare: the transition makes its own.
      }
    };
    d.sourceSize = LoadForControl(d.picture, fileName, fit, reduced, sized);
    if (made.valid()) {
      try {
        d.spares = made.get();
      } catch (...) {
        // The transition makes its own.
      }
    }
    return d;
  });
}

std::optional<TCustomMorvelscreen::Prefetch>& TCustomMorvelscreen::Ahead() {
  static std::optional<Prefetch> ahead;
  return ahead;
}

void TCustomMorvelscreen::DecodeAhead(const std::string& fileName, Size client, morvel::Color color, uint8_t fitMode) {
  DropDecodeAhead();
  Prefetch p;
  p.fileName = fileName;
  p.clientWidth = client.width;
  p.clientHeight = client.height;
  p.color = color;
  p.fitMode = fitMode;
  // The component fills its window.
  p.reduced = true;
  try {
    p.notice = std::make_shared<DecodeNotice>();
    // Nothing is shown yet: the first transition will want its bitmaps.
    p.result = StartDecode(fileName, p, true, p.notice);
  } catch (...) {
    return;  // no thread to spare: the component decodes the picture itself
  }
  if (trace::On()) trace::Phase("decode-ahead", std::to_string(client.width) + "x" + std::to_string(client.height));
  Ahead() = std::move(p);
}

void TCustomMorvelscreen::DropDecodeAhead() { Ahead().reset(); }

void TCustomMorvelscreen::PrefetchPictureFile(const std::string& fileName, std::function<void()> decoded) {
  prefetch_.reset();
  Prefetch p;
  p.fileName = fileName;
  p.clientWidth = Width();
  p.clientHeight = Height();
  p.color = Color();
  p.fitMode = FitMode;
  p.reduced = DecodesReduced();
  // Nothing is shown yet: the first transition will want its bitmaps.
  const bool spares = picture_.Empty() && display_.Empty();
  if (spares && !offscreenPainted_ && !paintAhead_.valid() &&
      offscreen_.GetSize() != Size{p.clientWidth, p.clientHeight}) {
    try {
      paintAhead_ = std::async(
          std::launch::async, [size = Size{p.clientWidth, p.clientHeight}] { return Bitmap(size.width, size.height); });
    } catch (...) {
      // No thread to spare: the first paint makes it.
    }
  }
  std::optional<Prefetch>& ahead = Ahead();
  if (spares && ahead && ahead->fileName == p.fileName && ahead->clientWidth == p.clientWidth &&
      ahead->clientHeight == p.clientHeight && ahead->color == p.color && ahead->fitMode == p.fitMode &&
      ahead->reduced == p.reduced) {
    // Started for this very load before the window was there.
    prefetch_ = std::move(ahead);
    ahead.reset();
    prefetch_->notice->Tell(app_, std::move(decoded));
    return;
  }
  try {
    p.notice = std::make_shared<DecodeNotice>();
    p.notice->Tell(app_, std::move(decoded));
    p.result = StartDecode(fileName, p, spares, p.notice);
  } catch (...) {
    return;  // no thread to spare: the picture is decoded when it is wanted
  }
  prefetch_ = std::move(p);
}

// --- transitions ---

void TCustomMorvelscreen::ReleaseTransitionBitmaps() {
  oldBitmap_.reset();
  newBitmap_.reset();
  newIsPicture_ = false;
}

void TCustomMorvelscreen::KeepNewPicture() {
  if (!newIsPicture_) return;
  *newBitmap_ = picture_.Clone();
  newIsPicture_ = false;
}

void TCustomMorvelscreen::StartTransition() {
  CheckInvariants();
  if (busy_ || picture_.Empty()) return;
  busy_ = true;
  try {
    PrepareTransition();
    CheckInvariants();
    if (!manual_.load()) Animate();
  } catch (...) {
    if (thread_) RetireThread();
    ReleaseTransitionBitmaps();
    busy_ = false;
    throw;
  }
  CheckInvariants();
}

void TCustomMorvelscreen::PrepareTransition() {
  if (display_.GetSize() != picture_.GetSize()) {
    display_ = TakeSpare(picture_.GetSize());
    FillRect(display_, display_.Bounds(), Color());
  }
  PlacePicture();
  auto oldBitmap = std::make_unique<Bitmap>(TakeSpare(display_.GetSize()));
  FillRect(*oldBitmap, oldBitmap->Bounds(), Color());
  // What the control painted last; before its first paint, its colour.
  if (offscreenPainted_) StretchCopy(*oldBitmap, oldBitmap->Bounds(), offscreen_, ScreenArea());
  spares_.clear();
  oldBitmap_ = std::move(oldBitmap);
  // The display has the picture's size, so the new picture is the picture
  // (until a hook needs a copy: RenderFrame).
  newBitmap_ = std::make_unique<Bitmap>();
  newIsPicture_ = true;
  firstFrame_ = true;
  SetProgress(reverse_.load() ? 100 : 0);
}

Bitmap TCustomMorvelscreen::TakeSpare(Size size) {
  for (auto it = spares_.begin(); it != spares_.end(); ++it) {
    if (it->GetSize() == size) {
      Bitmap b = std::move(*it);
      spares_.erase(it);
      return b;
    }
  }
  return Bitmap(size.width, size.height);
}

void TCustomMorvelscreen::SetProgress(uint8_t value) {
  if (value > 100) value = 100;
  if (!busy_ || value == progress_.load()) return;
  frameUntraced_ = true;
  if (value < progress_.load() && !painting_) InvalidateFrameRect(display_.Bounds());
  progress_.store(value);
  RenderFrame();
  frameUntraced_ = false;
  if (!destroying_ && OnProgress) OnProgress(*this);
}

void TCustomMorvelscreen::RenderFrame() {
  // A hook may draw on the new picture: it gets a copy, and Picture stays.
  if (OnBeforeNewFrame || OnAfterNewFrame || OnCustomDraw) KeepNewPicture();
  Bitmap& display = display_;
  Bitmap& oldBitmap = *oldBitmap_;
  Bitmap& newBitmap = NewPixels();
  const TShowStyle style = Style;
  const StyleFamily family = FamilyOf(style);

  if (family == StyleFamily::Procedure) {
    CanvasLock newLock(newBitmap);
    CanvasLock displayLock(display);
    {
      CanvasLock oldLock(oldBitmap);
      DrawBitmap(display, 0, 0, oldBitmap);
    }
    if (OnBeforeNewFrame) OnBeforeNewFrame(*this, newBitmap, display);
    // The frame rectangle is the transition's own size; the Picture may have
    // been replaced since the transition started.
    const Rect r = newBitmap.Bounds();
    const uint8_t p = progress_.load();
    if (p == 100) {
      DrawBitmap(display, 0, 0, newBitmap);
    } else if (p >= 1) {
      EffectProc proc = EffectTable[static_cast<size_t>(style - 1)].Proc;
      if (proc != nullptr) proc(display, newBitmap, r, step_, p);
    }
    InvalidateFrameRect(r);
    if (OnAfterNewFrame) OnAfterNewFrame(*this, newBitmap, display);
    return;
  }

  // Without a hook that draws on the old picture first, the rectangle, mask
  // and pixel styles put the old picture only where the new one does not go,
  // in the same pass; the frame is the same.
  const bool stepped =
      family == StyleFamily::Rectangle || family == StyleFamily::Mask || family == StyleFamily::Pixel;
  if (!OnBeforeNewFrame && stepped && oldBitmap.GetSize() == display.GetSize() &&
      newBitmap.GetSize() == display.GetSize()) {
    ComposeFrame(style, family);
    return;
  }

  DrawBitmap(display, 0, 0, oldBitmap);
  if (OnBeforeNewFrame) OnBeforeNewFrame(*this, newBitmap, display);
  if (family == StyleFamily::None) return;  // draws nothing

  const int32_t w = newBitmap.Width(), h = newBitmap.Height();
  Rect d{0, 0, w, h};
  Rect s{0, 0, w, h};
  std::optional<Region> clip;
  if (family == StyleFamily::CustomDraw) {
    if (OnCustomDraw) {
      OnCustomDraw(*this, newBitmap, display);
    } else if (reverse_.load()) {
      // A reverse run ends on the old picture: style 0 goes there at once, so
      // that the next step finds the end (setting 100 here would never end).
      progress_.store(0);
    } else {
      DrawBitmap(display, 0, 0, newBitmap);
      clip.emplace(Rect{0, 0, w, h});
      progress_.store(100);
    }
  } else {
    EffectStepResult step = RendererEffectStep(style, display, newBitmap, step_, progress_.load(),
                                               [this](const Rect& piece) { InvalidateFrameRect(piece); });
    d = step.D;
    s = step.S;
    clip = std::move(step.clip);
  }

  const uint8_t p = progress_.load();
  if (p == 100) {
    DrawBitmap(display, 0, 0, newBitmap);
  } else if (p >= 1) {
    // The custom draw finishes as a mask style does: the new picture through
    // its clip, or whole without one. The pixel styles made the frame already.
    if (family == StyleFamily::Mask || family == StyleFamily::CustomDraw) {
      if (clip) {
        DrawBitmapClipped(display, 0, 0, newBitmap, *clip);
      } else {
        DrawBitmap(display, 0, 0, newBitmap);
      }
    } else if (family == StyleFamily::Rectangle) {
      StretchCopy(display, d, newBitmap, s);
    }
  }
  clip.reset();
  InvalidateFrameRect(d);
  if (OnAfterNewFrame) OnAfterNewFrame(*this, newBitmap, display);
  if (!painting_ && !destroying_ && Parent() != nullptr) Parent()->Update();
}

void TCustomMorvelscreen::ComposeFrame(TShowStyle style, StyleFamily family) {
  Bitmap& display = display_;
  const Bitmap& oldBitmap = *oldBitmap_;
  Bitmap& newBitmap = NewPixels();
  EffectStepResult step = PlanEffectStep(style, display, oldBitmap, newBitmap, step_, progress_.load(),
                                         [this](const Rect& piece) { InvalidateFrameRect(piece); });
  const uint8_t p = progress_.load();
  if (p == 100) {
    DrawBitmap(display, 0, 0, newBitmap);
  } else if (family == StyleFamily::Rectangle) {
    // The old picture goes around the rectangles the copies will write.
    std::vector<Rect> written;
    for (const StretchPiece& piece : step.pieces)
      written.push_back(StretchCopyBounds(display, piece.d, newBitmap, piece.s));
    if (p >= 1) written.push_back(StretchCopyBounds(display, step.D, newBitmap, step.S));
    ComposeClipped(display, oldBitmap, nullptr, Region::FromRects(written));
    for (const StretchPiece& piece : step.pieces) StretchCopy(display, piece.d, newBitmap, piece.s);
    if (p >= 1) StretchCopy(display, step.D, newBitmap, step.S);
  } else if (family == StyleFamily::Pixel) {
    // The fade and the pivots made the whole frame in the step.
  } else if (p == 0) {
    DrawBitmap(display, 0, 0, oldBitmap);
  } else if (step.clip) {
    ComposeClipped(display, oldBitmap, &newBitmap, *step.clip);
  } else {
    DrawBitmap(display, 0, 0, newBitmap);
  }
  InvalidateFrameRect(step.D);
  if (OnAfterNewFrame) OnAfterNewFrame(*this, newBitmap, display);
  if (!painting_ && !destroying_ && Parent() != nullptr) Parent()->Update();
}

void TCustomMorvelscreen::InvalidateFrameRect(Rect r) {
  if (stretch_) {
    const Rect a = ScreenArea();
    const int32_t pw = pictureRect_.Width(), ph = pictureRect_.Height();
    if (pw <= 0 || ph <= 0) return;
    r = {a.left + MulDiv(r.left, a.Width(), pw), a.top + MulDiv(r.top, a.Height(), ph),
         a.left + MulDiv(r.right, a.Width(), pw), a.top + MulDiv(r.bottom, a.Height(), ph)};
  } else {
    if (center_) r = r.Offset(pictureRect_.left, pictureRect_.top);
    r.left = std::max(r.left, pictureRect_.left);
    r.top = std::max(r.top, pictureRect_.top);
    r.right = std::min(r.right, pictureRect_.right);
    r.bottom = std::min(r.bottom, pictureRect_.bottom);
  }
  if (destroying_ || Parent() == nullptr) return;
  if (frameUntraced_ && !r.IsEmpty()) {
    trace::FrameRendered(Delay.load(), firstFrame_);
    Parent()->PaceNextPresent(Delay.load(), firstFrame_);
    firstFrame_ = false;
    frameUntraced_ = false;
  }
  Parent()->InvalidateRect(r.Offset(Left(), Top()));
}

}  // namespace morvel
