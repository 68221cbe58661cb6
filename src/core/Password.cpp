// The password hooks over the system's libraries, loaded from the system
// folder for one call each and released right after it.
#include "core/Password.h"

#include <cstdint>
#include <exception>

#include "core/SaverState.h"
#include "platform/sys/DynLib.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Registry.h"
#include "platform/ui/Application.h"

namespace morvel {
namespace {

// The exports of the two libraries, with integer-sized window handles.
using PwdChangePasswordFn = uint32_t (*)(const char* keyName, uintptr_t parent, uint32_t, uint32_t);
using VerifyScreenSavePwdFn = int32_t (*)(uintptr_t window);

// Loads a system library from the system folder only: a library of this name
// found anywhere else is not the system's.
bool LoadSystemLibrary(DynLib& lib, const char* name) {
  return lib.LoadByName(name, {SystemFolder()}, /*defaultSearch=*/false);
}

bool PasswordInUse() {
  Registry registry;
  if (!registry.OpenKey("Control Panel\\desktop", false)) return false;
  if (!registry.ValueExists("ScreenSaveUsePassword")) return false;
  return registry.ReadInteger("ScreenSaveUsePassword") != 0;
}

void ShowCursorIfApp(bool show) {
  if (ui::Application* app = ui::Application::Current()) app->ShowCursor(show);
}

}  // namespace

void ChangePassword() {
  try {
    DynLib lib;
    if (!LoadSystemLibrary(lib, "MPR.DLL")) return;
    if (auto fn = reinterpret_cast<PwdChangePasswordFn>(lib.Symbol("PwdChangePasswordA"))) {
      fn("SCRSAVE", State().PreviewParent, 0, 0);
    }
  } catch (...) {
  }
}

bool VerifyPassword(const ui::Window& window, bool toggleCursor) {
  try {
    if (!PasswordInUse()) return true;
  } catch (...) {
    return true;  // a value that is not a number, an unreadable store
  }
  if (toggleCursor) ShowCursorIfApp(true);
  bool allowed = true;
  try {
    DynLib lib;
    if (LoadSystemLibrary(lib, "PASSWORD.CPL")) {
      if (auto fn = reinterpret_cast<VerifyScreenSavePwdFn>(lib.Symbol("VerifyScreenSavePwd"))) {
        allowed = fn(window.Handle()) != 0;
      }
    }
  } catch (...) {
    allowed = true;
  }
  // The counter is lowered again on every path, so the prompt never leaves the
  // cursor shown behind it.
  if (toggleCursor) ShowCursorIfApp(false);
  return allowed;
}

void SetSaverRunning(bool stop, bool toggleCursor) {
  ui::Application* app = ui::Application::Current();
  if (app == nullptr) return;
  if (stop || State().PreviewParent != 0) {
    app->SetScreenSaverRunning(false);
    if (toggleCursor) app->ShowCursor(true);
  } else {
    app->SetScreenSaverRunning(true);
    if (toggleCursor) app->ShowCursor(false);
  }
}

}  // namespace morvel
