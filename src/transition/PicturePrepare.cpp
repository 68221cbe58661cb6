// Preparing a loaded picture for the screen. Every step that changes the
// picture draws a new bitmap filled with the component's colour and replaces the
// picture with it, so that the transition later shows the result unchanged.
#include "transition/PicturePrepare.h"

#include <algorithm>
#include <stdexcept>

#include "platform/gfx/Draw.h"
#include "platform/sys/Random.h"

namespace morvel {
namespace {

Bitmap NewBitmap(int32_t width, int32_t height, Color color) {
  Bitmap b(width, height);
  FillRect(b, b.Bounds(), color);
  return b;
}

// The size a scaling fit gives: the dimension that overshoots most is set to the
// control's and the other is scaled by the same ratio, truncated.
Size ScaledFit(Size picture, int32_t W, int32_t H) {
  const double rw = static_cast<double>(picture.width) / W;
  const double rh = static_cast<double>(picture.height) / H;
  if (rw > rh) return {W, static_cast<int32_t>(picture.height / rw)};
  return {static_cast<int32_t>(picture.width / rh), H};
}

bool FitScales(const PrepareInput& in, Size picture) {
  if (in.fitMode == 2) return true;
  return in.fitMode == 0 && (picture.width > in.clientWidth || picture.height > in.clientHeight);
}

void FitPicture(const PrepareInput& in, PreparedPicture& state) {
  const int32_t W = in.clientWidth, H = in.clientHeight;
  Bitmap& pic = state.picture;
  const Size full = in.sourceSize.width > 0 && in.sourceSize.height > 0 ? in.sourceSize : pic.GetSize();
  if (in.fitMode == 0 || in.fitMode == 2) {
    if (!FitScales(in, full)) return;
    const Size n = ScaledFit(full, W, H);
    // A picture loaded at the fitted size is ready as it is.
    if (pic.GetSize() == n) return;
    Bitmap fitted = ResampleSmooth(pic, n.width, n.height);
    if (fitted.Empty()) state.vanished = std::move(pic);
    pic = std::move(fitted);
  } else if (in.fitMode == 1) {
    const int32_t pw = pic.Width(), ph = pic.Height();
    if (pw <= W && ph <= H) return;
    const int32_t sx = pw > W ? (pw - W) / 2 : 0, dx = pw > W ? 0 : (W - pw) / 2, lx = pw > W ? W : pw;
    const int32_t sy = ph > H ? (ph - H) / 2 : 0, dy = ph > H ? 0 : (H - ph) / 2, ly = ph > H ? H : ph;
    Bitmap b = NewBitmap(W, H, in.color);
    StretchCopy(b, dx, dy, lx, ly, pic, sx, sy, lx, ly);
    pic = std::move(b);
  }
}

void ComposeBackground(const PrepareInput& in, PreparedPicture& state) {
  const int32_t W = in.clientWidth, H = in.clientHeight;
  Bitmap& pic = state.picture;
  const int32_t pw = pic.Width(), ph = pic.Height();
  const bool random = in.randomPosition && (pw < W || ph < H);
  if (!random && in.backgroundKind == 0) return;

  Bitmap b = NewBitmap(W, H, in.color);
  const Bitmap* bg = in.backgroundPicture;
  if (in.backgroundKind == 1 && bg && !bg->Empty()) {
    FillPattern(b, b.Bounds(), *bg);
  } else if (in.backgroundKind == 2 && bg && !bg->Empty()) {
    StretchDraw(b, b.Bounds(), *bg);
  }

  int32_t x = (W - pw) / 2, y = (H - ph) / 2;
  if (random) {
    // Both draws happen in this order whatever the ranges, so that a seeded
    // generator gives the same places. A picture larger than the control in
    // one dimension (only with a fit mode that does not fit) stays centred in it.
    const int32_t rx = Random(std::max(W - pw, 0));
    const int32_t ry = Random(std::max(H - ph, 0));
    if (W - pw >= 0) x = rx;
    if (H - ph >= 0) y = ry;
  }
  DrawBitmap(b, x, y, pic);
  pic = std::move(b);
}

// The caption's place, in 64-bit arithmetic: a long caption in a large font is
// far wider than the control, and its place may then lie far to the left. The
// text is drawn from there and cut at the edges, never wrapped around.
void DrawCaptionText(const PrepareInput& in, const Rect& contentRect, Bitmap& canvas) {
  CanvasLock lock(canvas);
  const int64_t W = in.clientWidth, H = in.clientHeight;
  const Font font(in.captionFont);
  const TextExtent t = font.Extent(in.captionText);
  int64_t x = 0, y = 0;
  if (in.captionPosition == 5) {
    x = std::max<int64_t>(in.captionX, 0);
    y = std::max<int64_t>(in.captionY, 0);
    if (x > W) x = W - t.width;
    if (y > H) y = H - t.height;
  } else {
    x = std::max<int64_t>((W - t.width) / 2, 0);
    const int64_t ch = contentRect.Height();
    const int64_t top = (H - ch) / 2;
    const int64_t lh = int64_t{t.height} + 10;
    switch (in.captionPosition) {
      case 1: y = top + ch + 10; break;
      case 2: y = top - lh; break;
      case 4: y = 10; break;
      default: y = H - lh; break;
    }
    if (y < 10) y = 10;
    if (y > H - lh) y = H - lh;
  }
  font.DrawText(canvas, x, y, in.captionText);
}

void DrawCaption(const PrepareInput& in, PreparedPicture& state) {
  if (in.captionText.empty() || in.captionPosition == 0) return;
  const int32_t W = in.clientWidth, H = in.clientHeight;
  Bitmap b = NewBitmap(W, H, in.color);
  DrawBitmap(b, (W - state.picture.Width()) / 2, (H - state.picture.Height()) / 2, state.picture);
  DrawCaptionText(in, state.contentRect, b);
  state.picture = std::move(b);
}

void GrowOverPrevious(const PrepareInput& in, PreparedPicture& state) {
  if (in.backgroundKind != 0) {
    if (!state.previousSize) state.previousSize = state.picture.GetSize();
    return;
  }
  Bitmap& pic = state.picture;
  const int32_t pw = pic.Width(), ph = pic.Height();
  // Without a previous picture, the picture is compared with itself.
  const Rect r = in.growToClient        ? Rect{0, 0, in.clientWidth, in.clientHeight}
                 : state.previousSize ? Rect{0, 0, state.previousSize->width, state.previousSize->height}
                                      : pic.Bounds();
  const bool grow = in.growToClient || r.Width() > pw || r.Height() > ph;
  Bitmap grown;
  if (grow) {
    const int32_t gw = std::max(pw, r.Width()) + 3, gh = std::max(ph, r.Height()) + 3;
    // The content sits one pixel right of and below the centre.
    const int32_t ox = (gw - pw) / 2 + 1, oy = (gh - ph) / 2 + 1;
    grown = NewBitmap(gw, gh, in.color);
    DrawBitmap(grown, ox, oy, pic);
    state.contentRect = {ox, oy, ox + pw, oy + ph};
  }
  // The previous picture is taken as it was before growing, so that the next
  // equally small picture is not grown again.
  state.previousSize = pic.GetSize();
  if (grow) pic = std::move(grown);
}

}  // namespace

Size FitDecodeSize(const PrepareInput& in, Size full) {
  if ((in.fitMode != 0 && in.fitMode != 2) || in.clientWidth <= 0 || in.clientHeight <= 0) return full;
  if (!FitScales(in, full)) return full;
  const Size n = ScaledFit(full, in.clientWidth, in.clientHeight);
  // Enlarging needs every pixel there is.
  if (n.width >= full.width || n.height >= full.height) return full;
  return n;
}

void PreparePicture(const PrepareInput& in, PreparedPicture& state) {
  // An empty picture (a missing first JPEG) has nothing to prepare; composing it
  // would only turn it into a plain field of colour.
  if (state.picture.Empty()) return;
  if (in.clientWidth <= 0 || in.clientHeight <= 0) throw std::runtime_error("the control has no area");
  FitPicture(in, state);
  state.contentRect = state.picture.Bounds();
  ComposeBackground(in, state);
  DrawCaption(in, state);
  // A first picture is compared with itself.
  GrowOverPrevious(in, state);
}

}  // namespace morvel
