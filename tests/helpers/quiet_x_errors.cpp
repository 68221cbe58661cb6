// End-to-end helper: an X11 error about a window that went with its host must
// not end the program, not even once SDL has quit. It makes a host window of
// its own, shows an SDL window inside it the way the saver's preview does,
// destroys the host, ends the SDL application, and then asks the server for
// the gone child window again. Exits 0 and prints "quiet" when that error
// stayed quiet; Xlib's default handler would end the program with status 1.
#include <cstdio>
#include <memory>

#include "platform/ui/Window.h"
#include "platform/ui/sdl/SdlApplication.h"
// After the project's headers: Xlib's macros (RootWindow, ...) clash with them.
#include <X11/Xlib.h>

int main() {
  Display* own = XOpenDisplay(nullptr);
  if (own == nullptr) {
    std::fprintf(stderr, "quiet_x_errors: cannot open the display\n");
    return 2;
  }
  const Window host = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 160, 120, 0, 0, 0);
  XMapWindow(own, host);
  XSync(own, False);

  unsigned long child = 0;
  {
    morvel::ui::SdlApplication app(true);
    std::unique_ptr<morvel::ui::Window> window = app.CreateWindow();
    window->SetForeignParent(static_cast<morvel::ui::NativeWindow>(host));
    window->SetClientSize(160, 120);
    window->Show();
    app.ProcessMessages();
    child = window->Handle();
    if (child == 0 || child == host) {
      std::fprintf(stderr, "quiet_x_errors: no child window was made in the host\n");
      return 2;
    }
    XDestroyWindow(own, host);
    XSync(own, False);
    app.ProcessMessages();
  }  // SDL quits here

  // A request about the gone child from a connection made after SDL's end.
  Display* late = XOpenDisplay(nullptr);
  if (late == nullptr) return 2;
  XMapWindow(late, static_cast<Window>(child));
  XSync(late, False);
  XCloseDisplay(late);
  XCloseDisplay(own);
  std::printf("quiet\n");
  return 0;
}
