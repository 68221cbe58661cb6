// Further-monitor windows: one borderless window on top of every monitor but
// the first, each repainting itself every 25 ms from the full-screen window's
// canvas. Nothing is cached between two copies.
#include "windows/MultiScreenFormP.h"

#include "core/SaverState.h"
#include "platform/gfx/Draw.h"
#include "windows/FullscreenFormP.h"

namespace morvel {

namespace {

constexpr uint32_t kCopyIntervalMs = 25;

std::vector<std::unique_ptr<TMultiScreenForm>>& List() {
  static std::vector<std::unique_ptr<TMultiScreenForm>> list;
  return list;
}

}  // namespace

TMultiScreenForm::TMultiScreenForm(ui::Application& app) : window_(app.CreateWindow()) {
  window_->SetBorderStyle(ui::BorderStyle::None);
  window_->SetColor(clBlack);
  window_->SetClientSize(164, 106);
  // No background of its own: the canvas holds the last copy, and a paint only
  // puts it on the screen. Until the first copy it is black.
  window_->OnPaint = nullptr;
  Timer1 = app.CreateTimer();
  Timer1->SetInterval(kCopyIntervalMs);
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Timer1->SetEnabled(true);
}

TMultiScreenForm::~TMultiScreenForm() {
  Timer1.reset();
  window_.reset();
}

void TMultiScreenForm::Timer1Timer() {
  try {
    if (!State().Setting.ImageSameMonitor || MainSaverWindow == nullptr) return;
    ui::Window& main = MainSaverWindow->Window();
    // The aspect ratio follows this window: another monitor shape distorts the
    // picture rather than leaving bars.
    StretchCopy(window_->Canvas(), window_->ClientRect(), main.Canvas(), main.ClientRect());
    window_->Invalidate();
  } catch (...) {
    // The next tick tries again.
  }
}

void CreateFurtherMonitorWindows() {
  std::vector<std::unique_ptr<TMultiScreenForm>>& list = List();
  if (MainSaverWindow == nullptr || !list.empty()) return;
  ui::Application& app = MainSaverWindow->Window().App();
  const std::vector<ui::Monitor> monitors = app.Monitors();
  if (monitors.empty()) return;
  list.reserve(monitors.size() - 1);
  // Monitor 0 is the one the full-screen window covers.
  for (size_t m = 1; m < monitors.size(); ++m) {
    try {
      auto form = std::make_unique<TMultiScreenForm>(app);
      ui::Window& w = form->Window();
      w.SetBorderStyle(ui::BorderStyle::None);
      w.SetBoundsRect(monitors[m].bounds);
      w.Show();
      w.SetTopmost(true);
      list.push_back(std::move(form));
    } catch (...) {
      // A monitor whose window cannot be made stays as it is.
    }
  }
}

void ReleaseFurtherMonitorWindows() {
  // Destroying a window raises nothing; the list is empty afterwards whatever
  // happened on the display.
  List().clear();
}

const std::vector<std::unique_ptr<TMultiScreenForm>>& FurtherMonitorWindows() { return List(); }

}  // namespace morvel
