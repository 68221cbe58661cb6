// The headless rendering behind morvel-render.
#include "Render.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/gfx/Draw.h"
#include "platform/gfx/Font.h"
#include "platform/sys/Random.h"
#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"
#include "transition/Effects.h"
#include "transition/Morvelscreen.h"
#include "transition/PictureLoad.h"

namespace morvel::render {
namespace {

constexpr Color kBackground = clBlack;

// A headless window with one component set up the way the slideshow driver
// sets it up: filling the window, centred, no background picture.
struct Stage {
  ui::HeadlessApplication app;
  std::unique_ptr<ui::HeadlessWindow> window;
  std::unique_ptr<TMorvelscreen> screen;

  explicit Stage(Size stageSize) : size(stageSize) {
    window.reset(static_cast<ui::HeadlessWindow*>(app.CreateWindow().release()));
    window->SetClientSize(size.width, size.height);
    window->Show();
    screen = std::make_unique<TMorvelscreen>(window.get(), &app);
    screen->SetColor(kBackground);
    screen->SetAlign(ui::alClient);
    screen->SetAutoSize(false);
    screen->SetBgMode(bmNone);
    screen->SetCenter(true);
    screen->SetThreaded(false);
    // Every transition is stepped by hand. Manual is set once, while the
    // component is idle (which puts Progress back to 0): set again before a
    // transition it would put Progress at 0 just before the transition starts
    // there, and the frame at progress 0 would never be drawn.
    screen->SetManual(true);
    window->Update();
  }

  // Puts the old picture on screen at once, as the first picture of a show.
  void ShowOld(const PicturePair& p) {
    if (!p.oldFile.empty()) {
      screen->LoadPictureFile(p.oldFile);
    } else {
      screen->SetPicture(p.oldBitmap);
    }
    screen->Style = 0;
    screen->StartTransition();
    screen->SetProgress(100);
    screen->StopTransition();
    window->Update();
  }

  // Loads the new picture and starts a paused transition to it; its frame at
  // progress 0 is drawn.
  void StartNew(const PicturePair& p, int style, int step) {
    if (!p.newFile.empty()) {
      screen->LoadPictureFile(p.newFile);
    } else {
      screen->SetPicture(p.newBitmap);
    }
    screen->SetStep(static_cast<uint16_t>(step));
    screen->Style = style;
    screen->StartTransition();
  }

  // The control as the screen shows it, at the stage's size: the background
  // around a picture smaller than the control, a larger one cut at its edges.
  Bitmap Frame() const {
    Bitmap frame(size.width, size.height);
    FillRect(frame, frame.Bounds(), kBackground);
    const Region clip(frame.Bounds());
    screen->PaintMessage(ui::ControlCanvas{frame, Point{0, 0}, clip});
    return frame;
  }

  Size size;
};

// Loads a file the way the component does, to report an unreadable picture
// clearly (the component itself drops such failures) and to learn its size.
Size CheckPicture(const std::string& file) {
  Bitmap probe;
  LoadPictureByKind(probe, file, kBackground);
  if (probe.Empty()) throw std::runtime_error("cannot read picture: " + file);
  return probe.GetSize();
}

Size DefaultSize(const PicturePair& p) {
  if (!p.oldFile.empty()) return CheckPicture(p.oldFile);
  if (p.oldBitmap != nullptr) return p.oldBitmap->GetSize();
  throw std::runtime_error("no old picture");
}

void DrawLabel(Bitmap& sheet, const Font& font, const std::string& text, const Rect& box) {
  std::string shown = text;
  // Shorten a label that does not fit, ending it with "...".
  while (shown.size() > 3 && font.Measure(shown).width > box.Width()) {
    shown.erase(shown.size() - 4);
    while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
    shown += "...";
  }
  font.DrawText(sheet, box.left, box.top, shown);
}

Font LabelFont() {
  FontSpec fontSpec;
  fontSpec.name = "DejaVu Sans";
  fontSpec.size = 7;
  fontSpec.color = MakeColor(230, 230, 230);
  return Font(fontSpec);
}

}  // namespace

std::vector<Bitmap> RenderFrames(const PicturePair& pictures, const FrameRequest& request) {
  if (!pictures.newFile.empty()) CheckPicture(pictures.newFile);
  const Size size = request.size ? *request.size : DefaultSize(pictures);
  if (request.seed) RandSeed(*request.seed);

  Stage stage(size);
  stage.ShowOld(pictures);
  stage.StartNew(pictures, request.style, request.step);
  std::vector<Bitmap> frames;
  for (int p : request.progress) {
    stage.screen->SetProgress(static_cast<uint8_t>(std::clamp(p, 0, 100)));
    frames.push_back(stage.Frame());
  }
  stage.screen->StopTransition();
  return frames;
}

Bitmap GridPicture(int32_t width, int32_t height) {
  Bitmap b(width, height);
  FillRect(b, b.Bounds(), MakeColor(236, 236, 226));
  const int32_t cols = 4, rows = 3;
  FontSpec fontSpec;
  fontSpec.name = "DejaVu Sans";
  fontSpec.bold = true;
  fontSpec.size = std::max(6, height / rows / 3);
  fontSpec.color = MakeColor(60, 60, 90);
  Font font(fontSpec);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      const Rect cell{c * width / cols, r * height / rows, (c + 1) * width / cols, (r + 1) * height / rows};
      const std::string number = std::to_string(r * cols + c + 1);
      const Size t = font.Measure(number);
      font.DrawText(b, (cell.left + cell.right - t.width) / 2, (cell.top + cell.bottom - t.height) / 2, number);
      FillRect(b, {cell.left, cell.top, cell.right, cell.top + 1}, MakeColor(120, 120, 150));
      FillRect(b, {cell.left, cell.top, cell.left + 1, cell.bottom}, MakeColor(120, 120, 150));
    }
  }
  return b;
}

Bitmap GradientPicture(int32_t width, int32_t height) {
  Bitmap b(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t r = static_cast<uint8_t>(40 + 215 * x / std::max(1, width - 1));
      const uint8_t g = static_cast<uint8_t>(40 + 160 * y / std::max(1, height - 1));
      b.SetPixel(x, y, MakeColor(r, g, 200 - r / 2));
    }
  }
  // A frame and a cross through the centre show squeezing, sliding and turning.
  const Color mark = MakeColor(255, 255, 255);
  const int32_t t = std::max(1, std::min(width, height) / 40);
  FillRect(b, {0, 0, width, t}, mark);
  FillRect(b, {0, height - t, width, height}, mark);
  FillRect(b, {0, 0, t, height}, mark);
  FillRect(b, {width - t, 0, width, height}, mark);
  FillRect(b, {width / 2 - t / 2, 0, width / 2 - t / 2 + t, height / 2}, mark);
  FillRect(b, {0, height / 2 - t / 2, width / 2, height / 2 - t / 2 + t}, MakeColor(20, 20, 20));
  return b;
}

std::string StyleLabel(int style) {
  if (style >= 1 && style <= kLastStyle) return std::to_string(style) + " " + EffectTable[style - 1].Name;
  return std::to_string(style);
}

Bitmap Gallery(const PicturePair& pictures, Size frameSize, const std::vector<int>& progress,
               std::optional<uint32_t> seed) {
  constexpr int32_t kColumns = 6, kGap = 4, kLabel = 14;
  const int32_t frames = static_cast<int32_t>(std::max<size_t>(1, progress.size()));
  const int32_t cellW = frames * frameSize.width + (frames - 1) * 2;
  const int32_t cellH = frameSize.height + kLabel;
  const int32_t rows = (kLastStyle + kColumns - 1) / kColumns;
  Bitmap sheet(kColumns * (cellW + kGap) + kGap, rows * (cellH + kGap) + kGap);
  FillRect(sheet, sheet.Bounds(), MakeColor(32, 32, 36));
  const Font font = LabelFont();
  if (seed) RandSeed(*seed);
  for (int style = 1; style <= kLastStyle; ++style) {
    FrameRequest request;
    request.style = style;
    request.progress = progress;
    request.size = frameSize;
    const std::vector<Bitmap> shots = RenderFrames(pictures, request);
    const int32_t x0 = kGap + ((style - 1) % kColumns) * (cellW + kGap);
    const int32_t y0 = kGap + ((style - 1) / kColumns) * (cellH + kGap);
    for (size_t i = 0; i < shots.size(); ++i) {
      DrawBitmap(sheet, x0 + static_cast<int32_t>(i) * (frameSize.width + 2), y0, shots[i]);
    }
    DrawLabel(sheet, font, StyleLabel(style), {x0, y0 + frameSize.height + 1, x0 + cellW, y0 + cellH});
  }
  return sheet;
}

Bitmap Strip(const PicturePair& pictures, const FrameRequest& request) {
  const std::vector<Bitmap> shots = RenderFrames(pictures, request);
  constexpr int32_t kGap = 4, kLabel = 14;
  int32_t width = kGap, height = 0;
  for (const Bitmap& b : shots) {
    width += b.Width() + kGap;
    height = std::max(height, b.Height());
  }
  Bitmap sheet(width, height + kLabel + 2 * kGap + kLabel);
  FillRect(sheet, sheet.Bounds(), MakeColor(32, 32, 36));
  const Font font = LabelFont();
  DrawLabel(sheet, font, StyleLabel(request.style), {kGap, kGap / 2, width - kGap, kGap / 2 + kLabel});
  int32_t x = kGap;
  for (size_t i = 0; i < shots.size(); ++i) {
    DrawBitmap(sheet, x, kGap + kLabel, shots[i]);
    DrawLabel(sheet, font, "P " + std::to_string(request.progress[i]),
              {x, kGap + kLabel + height + 1, x + shots[i].Width(), sheet.Height()});
    x += shots[i].Width() + kGap;
  }
  return sheet;
}

}  // namespace morvel::render
