// Further-monitor windows. The copies that fill the further monitors are not
// built yet: the saver covers its own monitor and leaves the others as they are.
#include "windows/MultiScreenFormP.h"

namespace morvel {

void CreateFurtherMonitorWindows() {}

void ReleaseFurtherMonitorWindows() {}

}  // namespace morvel
