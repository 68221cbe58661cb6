// The address goes to xdg-open as one argument vector entry through
// posix_spawnp, so no text of it is ever read by a shell; a scheme filter keeps
// file:, javascript: and the like (and anything that could pass for an option)
// from reaching the opener at all.
#include "platform/sys/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/sys/Text.h"

extern char** environ;

namespace morvel {

bool IsOpenableUrl(std::string_view address) {
  const std::string upper = AsciiUpper(address.substr(0, 8));
  for (std::string_view scheme : {"HTTP://", "HTTPS://", "MAILTO:"}) {
    if (upper.starts_with(scheme) && address.size() > scheme.size()) return true;
  }
  return false;
}

int OpenUrl(const std::string& address) {
  if (!IsOpenableUrl(address)) return 0;
  // A NUL would cut the argument short; such an address is not one to open.
  if (address.find('\0') != std::string::npos) return 0;
  char program[] = "xdg-open";
  std::string argument = address;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  // The opener may live as long as the browser it starts; nobody waits for it,
  // but it must not stay behind as a zombie either.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return static_cast<int>(pid);
}

}  // namespace morvel
