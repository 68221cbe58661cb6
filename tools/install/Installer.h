// Installing a saver as a display mode of the desktop's screen saver, for the
// current user or for all users, and removing it again.
//
// A user install puts
//   $XDG_DATA_HOME/morvel/savers/ID/PROGRAM        the saver (and, for the bare
//                                                   run-time, PROGRAM.002, sample/
//                                                   and libmpegdll.so beside it)
//   $XDG_DATA_HOME/applications/screensavers/PROGRAM.desktop   for the MATE screen saver
//   ~/.xscreensaver                                 an entry in its "programs" list
// A system install puts
//   /usr/local/lib/morvel/savers/ID/PROGRAM         the saver, as above
//   HACKS/PROGRAM                                   a two-line script in XScreenSaver's
//                                                   folder of display modes that starts
//                                                   the saver where it lies
//   /usr/share/xscreensaver/config/PROGRAM.xml      the settings window's description
//   /usr/share/applications/screensavers/PROGRAM.desktop
//   /etc/X11/app-defaults/XScreenSaver              an entry in its "*programs" list,
//                                                   when XScreenSaver is installed
// ID is the saver's name made safe for file names ("Sunset Beach" -> "sunset-beach")
// and PROGRAM is "morvel-" + ID. The entries in the lists are found again by the
// program they run, so a second install replaces its own entry and an uninstall
// removes exactly it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace morvel::install {

// Anything that stops an install or an uninstall; the text is the message.
class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Scope { User, System };

struct InstallOptions {
  std::string saver;     // a saver made by morvel-pack, or the bare run-time
  std::string pictures;  // with the bare run-time: the folder of pictures to show
  std::string settings;  // with the bare run-time: a settings file to start from
  std::string name;      // the name shown in the hosts' lists; also chooses ID
  Scope scope = Scope::User;
  // System installs: a folder that every system path is put under, as a package
  // build stages files (the paths written into the files stay the real ones).
  std::string destdir;
};

// Where the files of one install go. The "written" paths include the staging
// folder of a system install; the others are the paths as the hosts see them.
struct Layout {
  std::string id;
  std::string program;        // file name of the installed program
  std::string saverFolder;    // folder of the saver's files
  std::string programPath;    // the program inside it
  std::string desktopFile;    // the MATE screen saver's entry
  std::string hostList;       // ~/.xscreensaver or the app-defaults file
  std::string resource;       // "programs" or "*programs"
  std::string hackProgram;    // system: the script in the folder of display modes
  // The program the hosts start: the saver itself for one user; for all users the
  // script, as the MATE screen saver starts only programs in that folder (or its own).
  std::string launchPath;
  std::string xmlFile;        // system: the settings window's description
  // The folders above the saver folder and the .desktop file that an uninstall
  // leaves even when empty; the ones below them go when it empties them.
  std::string keepAboveSaver;
  std::string keepAboveDesktop;
  std::string destdir;        // prepended to every path when writing
  Scope scope = Scope::User;

  std::string Written(const std::string& path) const { return destdir + path; }
};

// The file-name form of a saver's name: ASCII letters and digits in lower case,
// every other run of characters one "-". Throws when nothing is left.
std::string SaverId(const std::string& name);

// The layout for a saver name (--name, else the saver's file name without its
// extension), from the environment (HOME, XDG_DATA_HOME) for a user install.
Layout MakeLayout(const std::string& name, Scope scope, const std::string& destdir);

// The built-in settings file a saver made by morvel-pack carries, as text; not
// present when the file carries no package (or, as the run-time reads it, a
// damaged marker). `scratch` is an existing folder for the
// unpacked settings file. Throws when the saver cannot be read.
struct PackedSettings {
  bool present = false;
  std::string text;
};
PackedSettings ReadPackedSettings(const std::string& saver, const std::string& scratch);

// The texts the hosts read, from the saver's built-in settings (INI text).
struct Description {
  std::string label;        // the saver's name as shown
  std::string description;  // one paragraph
  int interval = 3;         // seconds a picture shows
  int effectSpeed = 3;      // 1 (fastest) .. 5
};
Description DescribeSaver(const std::string& settingsText, const std::string& fallbackName);
// The texts carry the saver's ID, by which an uninstall knows them as its own.
std::string HackScriptText(const Layout& layout);
std::string DesktopEntryText(const Description& d, const std::string& programPath, const std::string& id);
std::string XmlDescriptionText(const Description& d, const std::string& program, const std::string& id);

// Quoting for the shell command in the "programs" list and for a .desktop file's
// Exec key. Paths with control characters or backslashes are refused.
std::string ShellQuote(const std::string& word);
std::string DesktopExecQuote(const std::string& word);

struct InstallReport {
  Layout layout;
  std::string label;
  bool hostListEdited = false;  // false: the system has no XScreenSaver settings file
  std::vector<std::string> warnings;
};

// Installs the saver; an install of the same name replaces the earlier one. On
// failure nothing is changed. Throws InstallError.
InstallReport Install(const InstallOptions& options);

// Removes what Install put in place for the saver of that name. Throws
// InstallError when nothing of it is installed or a removal fails.
InstallReport Uninstall(const InstallOptions& options);

}  // namespace morvel::install
