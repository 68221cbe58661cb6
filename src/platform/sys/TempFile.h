// Scratch files that no one else can take over: a new file with a name chosen
// at the moment of creation, created only if no entry of that name exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvel {

// Creates a new file named prefix + six random characters + suffix, readable
// and writable by the owner only, and writes data into it. The name is taken
// exclusively at creation, so an existing file or a symbolic link planted under
// it is never opened. Returns the path; nothing when the folder cannot be
// written or the write fails (a partly written file is removed).
std::optional<std::string> WriteUniqueFile(const std::string& prefix, const std::string& suffix,
                                           std::string_view data);

}  // namespace morvel
