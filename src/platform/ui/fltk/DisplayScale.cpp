// Reading "Xft.dpi" out of the resource database text.
#include "platform/ui/fltk/DisplayScale.h"

#include <algorithm>
#include <charconv>

namespace morvel::ui {

double ScaleFromResources(std::string_view resources) {
  constexpr std::string_view kKey = "Xft.dpi:";
  double dpi = 0;
  while (!resources.empty()) {
    const size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double value = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The last entry wins, as in the resource database itself.
    if (error == std::errc() && value > 0) dpi = value;
  }
  return std::clamp(dpi / 96.0, 1.0, 4.0);
}

}  // namespace morvel::ui
