// The full-screen saver window: placement over the monitors, the exit rules of
// the message filter, the password check before the end, and the close order.
#include "windows/FullscreenFormP.h"

#include <cstdint>
#include <vector>

#include "core/Password.h"
#include "core/SaverState.h"
#include "music/Music.h"
#include "platform/sys/Random.h"
#include "transition/Morvelscreen.h"
#include "windows/MultiScreenFormP.h"

namespace morvel {

TFullscreenForm* MainSaverWindow = nullptr;

namespace {

// Mouse moves tolerated between two ticks of the mouse timer.
constexpr int32_t kMouseMoveAllowance = 20;
constexpr uint32_t kMouseTimerMs = 3000;

// Whether the saver window is maximized over one monitor rather than spread
// over all of them.
bool MaximizedOver(const std::vector<ui::Monitor>& monitors) {
  return monitors.size() <= 1 || State().Setting.ImageSameMonitor;
}

// One window across all monitors side by side, as high as the primary one.
Rect SpanningBounds(const std::vector<ui::Monitor>& monitors) {
  int32_t width = 0;
  int32_t height = monitors.empty() ? 0 : monitors.front().bounds.Height();
  for (const ui::Monitor& m : monitors) {
    width += m.bounds.Width();
    if (m.primary) height = m.bounds.Height();
  }
  return {0, 0, width, height};
}

}  // namespace

std::optional<Size> TFullscreenForm::ClientSizeOver(const std::vector<ui::Monitor>& monitors) {
  if (monitors.empty()) return std::nullopt;
  // A new window's corner is at the origin.
  const std::optional<Rect> r = MaximizedOver(monitors) ? ui::MaximizedBoundsAt(monitors, 0, 0)
                                                        : std::optional<Rect>(SpanningBounds(monitors));
  if (!r || r->Width() <= 0 || r->Height() <= 0) return std::nullopt;
  return Size{r->Width(), r->Height()};
}

void TFullscreenForm::DecodeFirstPictureAhead(const std::vector<ui::Monitor>& monitors) {
  if (const std::optional<Size> client = ClientSizeOver(monitors)) TRunMorvelscreen::DecodeFirstPictureAhead(*client);
}

TFullscreenForm::TFullscreenForm(ui::Application& app) : app_(app), window_(app.CreateWindow()) {
  window_->SetBorderStyle(ui::BorderStyle::None);
  window_->SetColor(clBlack);
  window_->OnClose = [this] { FormClose(); };
  filterId_ = app_.AddMessageFilter([this](ui::Message& msg, bool& handled) { ApplicationEvents1Message(msg, handled); });
  MouseTimer = app_.CreateTimer();
  MouseTimer->SetInterval(kMouseTimerMs);
  MouseTimer->OnTimer = [this] { MouseTimerTimer(); };
  MouseTimer->SetEnabled(true);
  FormCreate();
}

TFullscreenForm::~TFullscreenForm() {
  app_.RemoveMessageFilter(filterId_);
  if (MainSaverWindow == this) {
    // The copies must not outlive what they copy, closed or not.
    ReleaseFurtherMonitorWindows();
    MainSaverWindow = nullptr;
  }
  MouseTimer.reset();
  if (Driver) {
    // The driver's timer must not fire, and the component must be idle, before
    // the driver goes; the component itself goes with the window.
    if (Driver->IntervalTimer) Driver->IntervalTimer->SetEnabled(false);
    if (Driver->Viewer != nullptr) Driver->Viewer->StopTransition();
    Driver.reset();
  }
  window_->OnClose = nullptr;
  window_.reset();
}

void TFullscreenForm::FormCreate() {
  Randomize();
  State().MouseMoveAllowance = kMouseMoveAllowance;
}

void TFullscreenForm::Show() {
  if (window_->Visible()) return;
  // The handler runs before the window appears, so that it appears already
  // placed, borderless and on top.
  FormShow();
  window_->Show();
}

void TFullscreenForm::FormShow() {
  const TSaverSetting& s = State().Setting;
  // The desktop has no task-bar entry for a borderless saver window; the
  // backend leaves it out when it makes the window.
  SetSaverRunning(false, !s.ShowCursor);

  std::vector<ui::Monitor> monitors = app_.Monitors();
  window_->SetBorderStyle(ui::BorderStyle::None);
  if (MaximizedOver(monitors)) {
    window_->SetMaximized(true);
    if (monitors.size() > 1) {
      MainSaverWindow = this;
      CreateFurtherMonitorWindows();
    }
  } else {
    window_->SetMaximized(false);
    window_->SetBoundsRect(SpanningBounds(monitors));
  }
  window_->SetTopmost(true);
  StartMusic();

  if (!Driver) {
    Driver = std::make_unique<TRunMorvelscreen>(*window_, false);
  } else if (Driver->Viewer != nullptr) {
    Driver->Viewer->StartTransition();
  }
  if (Driver->Viewer != nullptr) {
    Driver->Viewer->Invalidate();
    window_->Update();
  }
}

void TFullscreenForm::ApplicationEvents1Message(ui::Message& msg, bool& handled) {
  if (!window_->Visible()) return;
  const TSaverSetting& s = State().Setting;
  int32_t& allowance = State().MouseMoveAllowance;
  const bool mouseIgnored = s.ShowCursor || s.OnlyEscKeyExit;
  switch (msg.message) {
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN: {
      bool exit = false;
      if (s.OnlyEscKeyExit) {
        exit = msg.wParam == ui::VK_ESCAPE;
      } else {
        // Without any exit condition set the keys still end the saver, so that
        // it can always be left.
        exit = s.ShowCursor || s.KeyboardPress || (!s.MouseMove && !s.MousePress && !s.KeyboardPress);
      }
      if (exit) TryExit();
      return;
    }
    case ui::WM_MOUSEMOVE:
      if (mouseIgnored || !s.MouseMove) return;
      if (allowance > 0) {
        --allowance;
        return;
      }
      TryExit();
      return;
    case ui::WM_LBUTTONDOWN:
    case ui::WM_RBUTTONDOWN:
      if (mouseIgnored || !s.MousePress) return;
      TryExit();
      handled = true;
      return;
    case ui::WM_SYSCOMMAND:
      // The desktop's request to start a screen saver: this one runs already.
      if (msg.wParam == ui::SC_SCREENSAVE) handled = true;
      return;
    default:
      return;
  }
}

void TFullscreenForm::MouseTimerTimer() { State().MouseMoveAllowance = kMouseMoveAllowance; }

void TFullscreenForm::TryExit() {
  // Below other windows' reach only while the password prompt may need to come
  // in front.
  window_->SetTopmost(false);
  app_.ShowCursor(true);
  if (VerifyPassword(*window_, true)) {
    window_->Close();
  } else {
    window_->SetTopmost(true);
  }
  if (!State().Setting.ShowCursor) app_.ShowCursor(false);
  State().MouseMoveAllowance = kMouseMoveAllowance;
}

void TFullscreenForm::FormClose() {
  try {
    const int32_t mode = State().SaverMode;
    const bool ownsRun = mode == kModeFullScreen || State().StandaloneShow;
    SetSaverRunning(true, true);
    if (ownsRun) window_->Hide();
    StopMusic(true);
    if (!Driver) return;  // never shown: nothing runs that could be stopped
    if (Driver->IntervalTimer) Driver->IntervalTimer->SetEnabled(false);
    if (Driver->Viewer != nullptr) Driver->Viewer->StopTransition();
    ReleaseFurtherMonitorWindows();
    if (ownsRun) Driver.reset();
  } catch (...) {
    // Closing never reports; whatever is left goes with the window.
  }
}

}  // namespace morvel
