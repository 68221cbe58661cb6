// Entry point of the saver run-time. The command line carries only the
// screen-saver switches: /s, /c, /p HANDLE, /a HANDLE or none.
#include <string>
#include <vector>

#include "startup/Startup.h"

int main(int argc, char** argv) { return morvel::RunMain(std::vector<std::string>(argv, argv + argc)); }
