// The reference of the settings file, as Markdown, made from the program's own
// settings catalogue: docs/settings.md is this text, and a test keeps it so.
#pragma once

#include <string>

namespace morvel::pack {

std::string SettingsReference();

}  // namespace morvel::pack
