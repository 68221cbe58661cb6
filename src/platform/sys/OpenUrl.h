// Opening a web or mail address with the desktop's opener (xdg-open). The
// address comes from a settings file, so it never passes through a shell and
// only the schemes a browser or mail program should see are handed on.
#pragma once

#include <string>
#include <string_view>

namespace morvel {

// True for an address whose scheme is http, https or mailto (any case), the
// only ones OpenUrl hands on.
bool IsOpenableUrl(std::string_view address);

// Starts "xdg-open ADDRESS" as a process of its own, with the address as its
// single argument (no shell), and reaps it in the background. Returns the
// opener's process id, or 0 when the address is not openable or the opener
// cannot be started.
int OpenUrl(const std::string& address);

}  // namespace morvel
