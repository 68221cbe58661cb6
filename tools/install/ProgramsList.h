// The list of display modes in an XScreenSaver settings file (the user's
// ~/.xscreensaver, or the host's app-defaults file for all users) and the two
// edits the installer makes to it: add or replace one entry, remove it again.
//
//   # comment                                      lines starting with "#" or "!"
//   timeout:        0:10:00                        one resource a line
//   programs:                                  \   the value runs on over lines
//                   maze --root                \n\ that end in a backslash;
//   -  GL:          superquadrics --root       \n\ "\n" separates entries
//     "Sunset Beach"  morvel-sunset-beach --root \n
//
// An entry is [-] [VISUAL:] ["NAME"] COMMAND: a leading "-" disables it, a word
// and a colon name the visual it wants, a name in double quotes is what the
// settings window lists, and the rest is a shell command.
//
// Edits change only the bytes of the one entry (and the backslash or "\n" that
// joins it to its neighbour); every other line, comment and setting stays byte for
// byte. Removing an entry that was added undoes the addition exactly, so a file
// goes back to the text it had before the install.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvel::install {

class ProgramsListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProgramEntry {
  bool enabled = true;
  std::string visual;   // "GL", "default-n", ... or empty
  std::string name;     // the quoted name, empty when there is none
  std::string command;  // the rest of the entry, blanks around it trimmed
  // The entry's bytes in the file, blanks around it excluded.
  size_t begin = 0;
  size_t end = 0;
};

// The entries of the resource `resource` ("programs" in a user's file, "*programs"
// in the app-defaults file): of the last line that sets it, as the file is read
// with the last setting winning. Empty entries are not listed.
std::vector<ProgramEntry> ReadPrograms(std::string_view text, std::string_view resource);

// The program a shell command runs: its first word with the shell's quoting
// ('...', "...", backslash) taken away.
std::string CommandProgram(std::string_view command);

// The text of one entry: "NAME" COMMAND, the name cleaned of the characters the
// list cannot hold (double quotes, backslashes, line breaks).
std::string FormatEntry(std::string_view name, std::string_view command);

using EntryMatch = std::function<bool(const ProgramEntry&)>;

// The file text with `entry` in the list: an entry that `isOurs` recognises is
// replaced where it stands, otherwise the entry is added after the last one. A
// file without the resource gets it at its end, after a comment that marks it as
// begun by the installer. Returns the new text and the entry's index in the list.
struct AddResult {
  std::string text;
  size_t index = 0;
};
AddResult WithProgram(std::string_view text, std::string_view resource, std::string_view entry,
                      const EntryMatch& isOurs);

// The file text without the entries that `isOurs` recognises; nothing when there is
// none. A resource that the installer began and that is empty afterwards goes too.
// A "selected" setting that counted past a removed entry is moved back by one, so
// it names the same display mode as before.
std::optional<std::string> WithoutProgram(std::string_view text, std::string_view resource,
                                          const EntryMatch& isOurs);

// The comment line placed before a resource the installer begins.
extern const char kBegunComment[];

}  // namespace morvel::install
