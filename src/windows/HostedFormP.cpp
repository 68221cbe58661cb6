// The hosted saver window.
#include "windows/HostedFormP.h"

#include "music/Music.h"
#include "transition/Morvelscreen.h"

namespace morvel {

// Runs the slideshow in a child window laid over the host's. The constructor attaches the window,
// settles once whether music plays and takes the host's size; Show starts music and driver before
// the window appears. Music needs a non-preview host window that encloses the primary monitor:
// with a primary from 0, 0 to 1920, 1080, a window whose right edge is 1919 gets none.
bool HostedRunPlaysMusic(bool hostPreview, const std::optional<Rect>& hostWindow,
                         const std::vector<ui::Monitor>& monitors) {
  if (hostPreview || !hostWindow) return false;
  const ui::Monitor* primary = nullptr;
  for (const ui::Monitor& m : monitors) {
    if (m.primary) {
      primary = &m;
      break;
    }
  }
  if (primary == nullptr) return false;
  const Rect& p = primary->bounds;
  const Rect& w = *hostWindow;
  return w.left <= p.left && w.top <= p.top && w.right >= p.right && w.bottom >= p.bottom;
}

THostedForm::THostedForm(ui::Application& app, ui::NativeWindow host, bool hostPreview)
    : app_(app), host_(host), window_(app.CreateWindow()) {
  window_->SetColor(clBlack);
  window_->SetForeignParent(host_);
  window_->OnClose = [this] { FormClose(); };
  window_->OnParentResize = [this] { CoverHost(); };
  // The host destroyed its window: the run is over.
  window_->OnParentDestroy = [this] { window_->Close(); };
  playsMusic_ = HostedRunPlaysMusic(hostPreview, app_.NativeWindowRect(host_), app_.Monitors());
  CoverHost();
}

THostedForm::~THostedForm() {
  // Called directly because the window may never have been closed; FormClose can therefore run
  // twice and must bear it.
  FormClose();
  // The driver was built on this window, so it goes first.
  Driver.reset();
  window_->OnClose = nullptr;
  window_.reset();
}

void THostedForm::CoverHost() {
  // The origin is 0, 0 because the window sits inside the host's.
  if (std::optional<Rect> r = app_.NativeWindowRect(host_)) window_->SetBoundsRect({0, 0, r->Width(), r->Height()});
}

void THostedForm::Show() {
  if (window_->Visible()) return;
  FormShow();
  window_->Show();
}

void THostedForm::FormShow() {
  if (playsMusic_) StartMusic();
  if (!Driver) Driver = std::make_unique<TRunMorvelscreen>(*window_, false);
}

void THostedForm::FormClose() {
  try {
    if (playsMusic_) StopMusic(true);
    if (!Driver) return;
    if (Driver->IntervalTimer) Driver->IntervalTimer->SetEnabled(false);
    if (Driver->Viewer != nullptr) Driver->Viewer->StopTransition();
  } catch (...) {
    // Closing never reports.
  }
}

}  // namespace morvel
