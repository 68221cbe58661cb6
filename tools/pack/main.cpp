// morvel-pack: the command line of the packer.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pack/Packer.h"
#include "pack/SettingsReference.h"

namespace {

// Turns the command line into one PackOptions, hands it to Pack and reports what happens.
// Arguments are read once from left to right, and a request for the help or the settings reference
// is answered on standard output as soon as it is met. During the pack two callbacks write to
// standard error: warnings before any output is written, then progress after each item. The exit
// status is 2 for a command line that cannot be used, 1 when packing throws, and 0 otherwise.
const char kUsage[] =
    "Usage: morvel-pack --runtime PROGRAM --output SAVER [options]\n"
    "\n"
    "Makes a saver: the run-time PROGRAM followed by a package with a settings\n"
    "file, pictures, songs and further files. SAVER is written complete or not at\n"
    "all. A saver whose name ends in \".EXE\" (any case) runs as a standalone show.\n"
    "\n"
    "  --runtime FILE        the run-time program (the built `morvel`)\n"
    "  --output FILE         the saver to write, for example \"Sunset Beach.scr\"\n"
    "  --settings FILE       the built-in settings file (INI text); its \"Pictures\"\n"
    "                        and \"Music\" lists are replaced by the packed files.\n"
    "                        Without it the saver starts from the default settings\n"
    "  --settings-name NAME  the name the settings file is stored under (default:\n"
    "                        the settings file's name, else SAVER's name + \".ini\")\n"
    "  --picture PATH        a picture, or a folder whose files are all pictures;\n"
    "                        repeatable, the order is the list order\n"
    "  --picture-list FILE   a text file naming one picture a line (blank lines and\n"
    "                        lines starting with \"#\" are skipped; relative paths\n"
    "                        are taken from the list's folder)\n"
    "  --music PATH          a song, or a folder of songs; repeatable\n"
    "  --music-list FILE     a text file naming one song a line\n"
    "  --file PATH           a further file, packed but not listed (a banner or\n"
    "                        splash picture, \"readme.txt\"); repeatable\n"
    "  --decoder FILE        the MP3 decoder library, packed as the plain item\n"
    "                        \"MPEGDLL.DLL\". Without it, a saver with MP3 songs\n"
    "                        carries the library found beside the run-time\n"
    "  --no-decoder          leave the decoder library out: MP3 songs then play\n"
    "                        only where the library is installed\n"
    "  --plain NAME          store the item NAME as plain bytes instead of a ZIP\n"
    "                        archive (for example --plain song.mp3); repeatable\n"
    "  --strict              refuse to write the saver when there is any warning\n"
    "  --settings-reference  print every section and key of the settings file\n"
    "                        (type, default, allowed values, effect) and end\n"
    "  --quiet               no progress report\n"
    "  --help                this text\n"
    "\n"
    "Files are stored under their file name (\":\" and \"\\\" become \"_\"); two files\n"
    "with the same name, a name containing \"**\", a missing or unreadable input, and\n"
    "a settings file too large for the end of the saver are refused.\n"
    "\n"
    "Warnings, one line each on standard error: a file that is not a picture or a\n"
    "song by its content (or that the saver would decode as another kind), no\n"
    "picture to show, a skipped subfolder, songs while PlayMusic is 0, unknown\n"
    "sections and keys of the settings file, and values that do not parse for\n"
    "their key. With --strict any warning ends the packer with status 1 and\n"
    "nothing written.\n";

}  // namespace

int main(int argc, char** argv) {
  morvel::pack::PackOptions options;
  bool quiet = false;
  // An option's value is consumed by a second increment inside the body, so it is not itself
  // tested as an option: "--file --quiet" packs a file named "--quiet".
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Answered before the check for the required options, so it works alone; an unknown option
    // further left still ends with status 2 first.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (arg == "--settings-reference") {
      std::fputs(morvel::pack::SettingsReference().c_str(), stdout);
      return 0;
    }
    if (arg == "--strict") {
      options.strict = true;
      continue;
    }
    // A clash with --decoder is left to Pack, which throws, so it ends with status 1 rather than
    // 2.
    if (arg == "--no-decoder") {
      options.noDecoder = true;
      continue;
    }
    // Each row sets exactly one of the two pointers, and the assignment below relies on that: a
    // non-null single is written, otherwise many is dereferenced. A new option that takes a value
    // needs only a row here.
    struct Option {
      const char* name;
      std::string* single;
      std::vector<std::string>* many;
    } const table[] = {
        {"--runtime", &options.runtime, nullptr},
        {"--output", &options.output, nullptr},
        {"--settings", &options.settingsFile, nullptr},
        {"--settings-name", &options.settingsName, nullptr},
        {"--decoder", &options.decoder, nullptr},
        {"--picture", nullptr, &options.pictures},
        {"--picture-list", nullptr, &options.pictureLists},
        {"--music", nullptr, &options.music},
        {"--music-list", nullptr, &options.musicLists},
        {"--file", nullptr, &options.files},
        {"--plain", nullptr, &options.plain},
    };
    const Option* option = nullptr;
    for (const Option& candidate : table)
      if (arg == candidate.name) option = &candidate;
    if (option == nullptr) {
      std::fprintf(stderr, "morvel-pack: unknown option %s (see morvel-pack --help)\n", arg.c_str());
      return 2;
    }
    // With argc 3 and the option at index 2, 3 >= 3 stops here; reading on would build a string
    // from the null pointer at argv[argc].
    if (i + 1 >= argc) {
      std::fprintf(stderr, "morvel-pack: %s needs a value\n", arg.c_str());
      return 2;
    }
    // A repeated single option keeps its last value, while a repeatable one appends, which
    // preserves the order given.
    if (option->single)
      *option->single = argv[++i];
    else
      option->many->push_back(argv[++i]);
  }
  // Pack refuses these too, but by throwing; testing here gives status 2. An option given an empty
  // value is caught as well.
  if (options.runtime.empty() || options.output.empty()) {
    std::fputs("morvel-pack: --runtime and --output are needed (see morvel-pack --help)\n", stderr);
    return 2;
  }

  // Progress only for packs large enough to take a while.
  constexpr uint64_t kLargePack = 32u << 20;
  // No percentage equals -1, so the first report is always new.
  int shown = -1;
  auto progress = [&](uint64_t done, uint64_t total, const std::string& item) {
    if (quiet || total < kLargePack) return;
    // Multiplying first keeps the fraction: 50 of 200 gives 5000 / 200 = 25, where dividing first
    // would give 0. The size test above also rules out a zero total.
    const int percent = static_cast<int>(done * 100 / total);
    // Many small items may share a percentage; only the first to reach it is printed.
    if (percent == shown) return;
    shown = percent;
    std::fprintf(stderr, "morvel-pack: %3d%%  %s\n", percent, item.c_str());
  };
  try {
    // Not silenced by --quiet.
    auto warn = [](const std::string& warning) { std::fprintf(stderr, "morvel-pack: warning: %s\n", warning.c_str()); };
    const auto result = morvel::pack::Pack(options, progress, warn);
    if (!quiet)
      std::fprintf(stderr, "morvel-pack: wrote %s (%zu files, %llu bytes)\n", options.output.c_str(), result.items,
                   static_cast<unsigned long long>(result.bytes));
    // With --no-decoder the user chose this outcome, so nothing is said.
    if (result.mp3WithoutDecoder && !options.noDecoder)
      std::fprintf(stderr,
                   "morvel-pack: warning: no decoder library beside %s; the MP3 songs play only where "
                   "the library is installed (see --decoder)\n",
                   options.runtime.c_str());
  } catch (const std::exception& error) {
    // Catching the base class gives standard library exceptions the same single line and status as
    // PackError.
    std::fprintf(stderr, "morvel-pack: %s\n", error.what());
    return 1;
  }
  return 0;
}
