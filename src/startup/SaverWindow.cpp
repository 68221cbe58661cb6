// Mode dispatch onto the real windows. The full-screen window is the main
// window of a standalone show and of saver mode 3, a preview window that of the
// preview mode, the hosted window that of a run inside a host's window; modes 1
// and 2 open the settings dialog; password-change mode opens only the system's
// dialog.
#include "startup/SaverWindow.h"

#include <cstdio>
#include <exception>

#include "core/IniFile.h"
#include "core/Password.h"
#include "platform/audio/SongOutput.h"
#include "platform/sys/Text.h"
#include "platform/sys/Trace.h"
#include "platform/ui/sdl/SdlApplication.h"
#include "platform/ui/sdl/X11Foreground.h"
#include "transition/Morvelscreen.h"
#include "startup/Startup.h"
#include "windows/CommercePreviewFormP.h"
#include "windows/FullscreenFormP.h"
#include "windows/HostedFormP.h"
#include "windows/ImageConfigFormP.h"
#include "windows/PreviewFormP.h"

namespace morvel {

std::unique_ptr<ui::Application> CreateDisplayApplication() {
  const SaverState& state = State();
  // The window ids of hosts and preview areas are X11 windows.
  const bool foreignWindow = state.Hosted || (state.SaverMode == kModePreview && state.PreviewParent != 0);
  auto app = std::make_unique<ui::SdlApplication>(foreignWindow);
  // Songs the MPEG player does not take go to SDL2_mixer from now on.
  audio::SelectAudioBackend(audio::AudioBackend::Sdl);
  return app;
}

std::vector<ui::Monitor> MonitorsBeforeDisplay() { return ui::X11MonitorsBeforeDisplay(); }

void RunFullscreen(SaverState& state, ui::Application& app, bool restoreForeground) {
  // The window that is active before the saver covers the screen; it gets the
  // focus back when the saver ends.
  if (restoreForeground) state.PreviousForeground = app.ForegroundWindow();
  {
    TFullscreenForm form(app);
    app.SetMainWindow(&form.Window());
    form.Show();
    trace::Phase("window-shown");
    app.Run();
  }
  if (restoreForeground && state.PreviousForeground != 0) app.SetForegroundWindow(state.PreviousForeground);
}

void RunPreview(ui::Application& app, bool staticPreview) {
  if (staticPreview) {
    TCommercePreviewForm form(app);
    app.SetMainWindow(&form.Window());
    form.Show();
    app.Run();
  } else {
    TPreviewForm form(app);
    app.SetMainWindow(&form.Window());
    form.Show();
    app.Run();
  }
}

void RunHosted(SaverState& state, ui::Application& app) {
  THostedForm form(app, state.HostWindow != 0 ? state.HostWindow : app.RootWindow(), state.HostPreview);
  app.SetMainWindow(&form.Window());
  form.Show();
  app.Run();
}

namespace {

std::unique_ptr<ui::Application> OpenDisplay(const ApplicationFactory& makeApp) {
  try {
    auto app = makeApp();
    trace::Phase("display");
    return app;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvel: %s\n", e.what());
    return nullptr;
  }
}

// True when `window` is a window of app's display; else says so on standard error.
bool WindowExists(ui::Application& app, WindowHandle window) {
  if (app.NativeWindowRect(window)) return true;
  std::fprintf(stderr, "morvel: 0x%x is not a window on this display\n", static_cast<unsigned>(window));
  return false;
}

}  // namespace

ui::NativeWindow SettingsOwnerWindow(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return 0;
  const std::string first = AsciiUpper(arguments[1]);
  if (first.size() < 4 || first[1] != 'C' || first[2] != ':') return 0;
  return static_cast<ui::NativeWindow>(ParseIniInteger(first.substr(3)).value_or(0));
}

int RunSettingsDialog(SaverState& state, const DialogViewFactory& makeView) {
  std::unique_ptr<ui::DialogView> view;
  try {
    view = makeView();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvel: %s\n", e.what());
    return 1;
  }
  TDistributeConfigForm form;
  form.ShowModal(*view, SettingsOwnerWindow(state.Arguments));
  return 0;
}

int RunSaverWindow(SaverState& state, const ApplicationFactory& makeApp, const DialogViewFactory& makeDialogView,
                   const MonitorQuery& monitorsAhead) {
  const StartWindow window = ChooseStartWindow(state, [&state] { return IsStaticPreview(state); });
  switch (window) {
    case StartWindow::FullScreen: {
      if (monitorsAhead) TFullscreenForm::DecodeFirstPictureAhead(monitorsAhead());
      std::unique_ptr<ui::Application> app = OpenDisplay(makeApp);
      // A standalone show has no desktop window to give the focus back to.
      if (app) RunFullscreen(state, *app, !state.StandaloneShow);
      // A decode ahead that no window took (none opened, or of another size).
      TCustomMorvelscreen::DropDecodeAhead();
      return app ? 0 : 1;
    }
    case StartWindow::PasswordChange:
      ChangePassword();
      return 0;
    case StartWindow::None:
      return 0;
    case StartWindow::Preview:
    case StartWindow::StaticPreview: {
      std::unique_ptr<ui::Application> app = OpenDisplay(makeApp);
      if (!app) return 1;
      if (state.PreviewParent != 0 && !WindowExists(*app, state.PreviewParent)) return 1;
      RunPreview(*app, window == StartWindow::StaticPreview);
      return 0;
    }
    case StartWindow::Hosted: {
      std::unique_ptr<ui::Application> app = OpenDisplay(makeApp);
      if (!app) return 1;
      const WindowHandle host = state.HostWindow != 0 ? state.HostWindow : app->RootWindow();
      if (host == 0) {
        std::fprintf(stderr, "morvel: this display has no X11 window to draw into\n");
        return 1;
      }
      if (!WindowExists(*app, host)) return 1;
      RunHosted(state, *app);
      return 0;
    }
    case StartWindow::SettingsDialog:
      break;
  }
  return RunSettingsDialog(state, makeDialogView);
}

}  // namespace morvel
