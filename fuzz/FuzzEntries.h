// The readers of outside input, driven by arbitrary bytes. Each entry function
// feeds one input through a reader as the program uses it and checks what must
// hold for any input; the same functions run under libFuzzer (FuzzMain.cpp) and,
// in the ordinary build, over the saved inputs of tests/data (tests/fuzz/).
//
// A reader that crashes, leaks or trips a sanitizer fails by itself. A property
// that is broken without a crash (a write-back that changes the settings, a file
// written outside the extraction folder) is returned as text: the fuzzer aborts
// on it, a test reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvel::fuzz {

struct Outcome {
  // The reader took the input as what it is meant to be (a package with a file
  // extracted, a picture decoded, a store with a value read). Seeds must be
  // accepted; hostile inputs usually are not.
  bool accepted = false;
  // Empty when every property held; else what went wrong.
  std::string broken;
};

// The settings file: read, written back, read again. The settings read the
// same after the write, a second write gives the same text, and the file's own
// sections and keys survive a write of its text unchanged.
Outcome SettingsInput(std::string_view bytes);

// The user-settings store: its text read and formatted, and the same through
// the store's file with every reachable value read and written back. Reading
// again gives the same keys and settings, and a second write the same text.
Outcome UserSettingsInput(std::string_view bytes);

// A saver program file: the package located, its settings read, its lists
// resolved and its items extracted as start-up does. Nothing may appear
// outside the extraction and system folders, and nothing inside them that is
// not a plain file.
Outcome PackageInput(std::string_view bytes);

// A picture file: the kind its first bytes claim chooses the extension, then
// the general loader (and, for a JPEG, the scaled decode) reads it under a small
// pixel limit. It ends with ImageError or a picture within the limit.
Outcome PictureInput(std::string_view bytes);

using Entry = Outcome (*)(std::string_view);

struct Target {
  const char* name;  // also the folder name of its saved inputs
  Entry entry;
};

// The four targets, in a fixed order.
const std::vector<Target>& Targets();

// Small valid inputs of each target, made here rather than downloaded: the
// fuzzer's seed corpus, and a check that the entries read what they should.
std::vector<std::pair<std::string, std::string>> Seeds(std::string_view target);

// A private folder for this process's scratch files, removed at exit.
const std::string& ScratchFolder();

}  // namespace morvel::fuzz
