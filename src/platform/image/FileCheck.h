// Opening a picture file for a decoder: only regular files, so that a name that
// stands for a pipe or a device can neither block nor stream without end.
#pragma once

#include <cstdio>
#include <string>

namespace morvel {

// Opens path for binary reading; raises ImageError when it is missing, not a
// regular file, or empty.
FILE* OpenPictureFile(const std::string& path);

}  // namespace morvel
