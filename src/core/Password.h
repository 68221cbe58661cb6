// The screen-saver password hooks: the system's password-change dialog, the
// password check before the saver ends, and telling the system that a saver
// runs. The program keeps no password of its own; where the system offers no
// password libraries, the saver ends without a prompt.
#pragma once

#include "platform/ui/Window.h"

namespace morvel {

// Password-change mode: opens the system's change dialog over the preview
// parent window of the command line. Every failure is ignored.
void ChangePassword();

// True when the saver may end: no password is in use, the check library or its
// function is missing, an error happened, or the right password was entered.
// With toggleCursor the cursor shows while the prompt is open.
bool VerifyPassword(const ui::Window& window, bool toggleCursor);

// stop false: a saver now runs (hides the cursor with toggleCursor); stop true,
// or a preview: the saver stopped (shows the cursor with toggleCursor).
void SetSaverRunning(bool stop, bool toggleCursor);

}  // namespace morvel
