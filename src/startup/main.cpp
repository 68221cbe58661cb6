// Entry point of the saver run-time. The command line carries the screen-saver
// switches (/s, /c, /p HANDLE, /a HANDLE or none) and the long options of
// startup/CommandLine.h (a host's window, settings for one run).
#include <memory>
#include <string>
#include <vector>

#include "startup/SaverWindow.h"
#include "startup/Startup.h"

namespace {
// Constructed before main, so destroyed only after the clean-up that start-up
// registers at process end has run: the lock outlives the extracted files.
std::unique_ptr<morvel::InstanceLock> processLock;
}  // namespace

int main(int argc, char** argv) {
  return morvel::RunMain(std::vector<std::string>(argv, argv + argc), processLock, morvel::CreateDisplayApplication,
                         morvel::MonitorsBeforeDisplay);
}
