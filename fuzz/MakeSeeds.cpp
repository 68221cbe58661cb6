// Writes the seed corpus of every target into FOLDER/<target>/.
#include <cstdio>
#include <filesystem>

#include "FuzzEntries.h"
#include "platform/sys/Files.h"

// Returns 2 for a wrong argument count and 1 at the first seed that cannot be written, leaving the
// seeds written before it in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const morvel::fuzz::Target& target : morvel::fuzz::Targets()) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
    // A folder that already exists is no error, so the same FOLDER can be given again.
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : morvel::fuzz::Seeds(target.name)) {
      if (!morvel::WriteWholeFile((folder / name).string(), bytes)) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
        return 1;
      }
    }
  }
  return 0;
}
