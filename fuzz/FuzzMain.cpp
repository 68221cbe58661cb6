// The libFuzzer entry of one target; MORVEL_FUZZ_ENTRY names the entry
// function (FuzzEntries.h) this executable is built for.
#include <cstdio>
#include <cstdlib>

#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morvel::fuzz::Outcome outcome =
      morvel::fuzz::MORVEL_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!outcome.broken.empty()) {
    std::fprintf(stderr, "fuzz: %s\n", outcome.broken.c_str());
    std::abort();
  }
  return 0;
}
