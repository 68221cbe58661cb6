// Mode dispatch onto the real windows. The full-screen window is the main
// window of a standalone show and of saver mode 3; password-change mode opens
// only the system's dialog.
#include "startup/SaverWindow.h"

#include <cstdio>
#include <exception>

#include "core/Password.h"
#include "platform/audio/SongOutput.h"
#include "platform/sys/Trace.h"
#include "platform/ui/sdl/SdlApplication.h"
#include "startup/Startup.h"
#include "windows/FullscreenFormP.h"

namespace morvel {

std::unique_ptr<ui::Application> CreateDisplayApplication() {
  auto app = std::make_unique<ui::SdlApplication>();
  // Songs the MPEG player does not take go to SDL2_mixer from now on.
  audio::SelectAudioBackend(audio::AudioBackend::Sdl);
  return app;
}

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

namespace {

int RunFullscreenOnDisplay(SaverState& state, const ApplicationFactory& makeApp, bool restoreForeground) {
  std::unique_ptr<ui::Application> app;
  try {
    app = makeApp();
    trace::Phase("display");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvel: %s\n", e.what());
    return 1;
  }
  RunFullscreen(state, *app, restoreForeground);
  return 0;
}

}  // namespace

int RunSaverWindow(SaverState& state, const ApplicationFactory& makeApp) {
  switch (ChooseStartWindow(state, [&state] { return IsStaticPreview(state); })) {
    case StartWindow::FullScreen:
      // A standalone show has no desktop window to give the focus back to.
      return RunFullscreenOnDisplay(state, makeApp, !state.StandaloneShow);
    case StartWindow::PasswordChange:
      ChangePassword();
      return 0;
    case StartWindow::None:
      return 0;
    case StartWindow::Preview:
    case StartWindow::StaticPreview:
      std::fprintf(stderr, "morvel: the preview (/p) is not available in this version; nothing to show\n");
      return 0;
    case StartWindow::SettingsDialog:
      break;
  }
  std::fprintf(stderr, "morvel: the settings dialog is not available in this version; run \"morvel /s\" to see the saver\n");
  return 0;
}

}  // namespace morvel
