// The desktop's scale factor as X11 desktops publish it: the "Xft.dpi" entry
// of the screen's resource database (the RESOURCE_MANAGER text that xrdb
// loads), which GNOME, KDE, Xfce and MATE set to 96 times their scale.
#pragma once

#include <string_view>

namespace morvel::ui {

// The factor for a resource database text: Xft.dpi / 96, never below 1 (a
// desktop at normal density, or one that names no dpi, draws at 96 dpi) and
// never above 4 (a damaged entry must not blow the dialog up).
double ScaleFromResources(std::string_view resources);

}  // namespace morvel::ui
