// The templates of the files that describe a saver to the hosts (data/ in the
// source tree), compiled into the installer.
#pragma once

namespace morvel::install {

extern const char kXmlTemplate[];
extern const char kDesktopTemplate[];

}  // namespace morvel::install
