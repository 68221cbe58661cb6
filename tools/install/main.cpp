// morvel-install: the command line of the installer.
#include <cstdio>
#include <exception>
#include <string>

#include "install/Installer.h"

namespace {

// The adjacent literals join into one string, which --help alone prints; the error messages only
// point to it. The options are matched by hand in main, so a new option needs both a paragraph
// here and a branch there.
const char kUsage[] =
    "Usage: morvel-install [options] SAVER\n"
    "       morvel-install --pictures FOLDER [options] RUNTIME\n"
    "       morvel-install --uninstall [--system] SAVER|--name NAME\n"
    "\n"
    "Makes a saver a display mode of the desktop's screen saver: XScreenSaver and\n"
    "the MATE screen saver. SAVER is a saver made by morvel-pack; or give the bare\n"
    "run-time (the built `morvel`) with a folder of pictures.\n"
    "\n"
    "For the current user it puts\n"
    "  the saver             in $XDG_DATA_HOME/morvel/savers/ID/ (~/.local/share/...)\n"
    "  an entry              in the \"programs\" list of ~/.xscreensaver (the file is\n"
    "                        made if missing; everything else in it is kept)\n"
    "  a .desktop entry      in $XDG_DATA_HOME/applications/screensavers/, which the\n"
    "                        MATE screen saver lists\n"
    "ID is the saver's name in lower case with \"-\" between words; the program is\n"
    "called \"morvel-ID\". Installing a saver of the same name again replaces it.\n"
    "\n"
    "  --pictures FOLDER  SAVER is the bare run-time: show the pictures in FOLDER\n"
    "                     (JPEG, PNG, GIF, BMP, WebP, TIFF, TGA), in name order\n"
    "  --settings FILE    with --pictures: the settings file to start from (its\n"
    "                     \"Pictures\" list is replaced by the pictures)\n"
    "  --name NAME        the name the screen savers list (default: the saver's own,\n"
    "                     else its file name without extension); it also chooses ID,\n"
    "                     so give the same --name to --uninstall\n"
    "  --uninstall        remove what an install of that name put in place, and its\n"
    "                     entry from the list; the rest of the list stays as it was\n"
    "  --system           for all users (as root): the saver in\n"
    "                     /usr/local/lib/morvel/savers/ID/, a script that starts it\n"
    "                     in XScreenSaver's folder of display modes (the only place,\n"
    "                     with its own, where the MATE screen saver starts them), a\n"
    "                     description for XScreenSaver's settings\n"
    "                     window in /usr/share/xscreensaver/config/, the .desktop\n"
    "                     entry in /usr/share/applications/screensavers/ and an entry\n"
    "                     in /etc/X11/app-defaults/XScreenSaver (if present)\n"
    "  --destdir DIR      with --system: put every file under DIR instead (package\n"
    "                     builds)\n"
    "  --quiet            no report of what was done\n"
    "  --help             this text\n"
    "\n"
    "The screen savers start the saver as \"morvel-ID --root\" and end it with SIGTERM.\n"
    "The MATE screen saver lists a saver installed for one user, but starts display\n"
    "modes only from XScreenSaver's folder and its own: for MATE, use --system.\n"
    "Errors are reported on one line; nothing is changed then.\n";

}  // namespace

// Collects the arguments into InstallOptions, refuses combinations that make no sense, and only
// then calls Install or Uninstall and prints the report. The exit status tells the stages apart: 0
// for success or --help, 1 when the work itself threw, 2 for a command line that was refused
// before any work began.
int main(int argc, char** argv) {
  using namespace morvel::install;
  InstallOptions options;
  bool uninstall = false;
  bool quiet = false;
  std::string saver;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help wins as soon as the loop reaches it, so whatever follows is not looked at. A mistake
    // earlier on the line is still reported first, with status 2.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--uninstall") {
      uninstall = true;
    } else if (arg == "--system") {
      options.scope = Scope::System;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--pictures" || arg == "--settings" || arg == "--name" || arg == "--destdir") {
      // The four options share this test: without it, an option standing last would read past the
      // final argument.
      if (i + 1 >= argc) {
        std::fprintf(stderr, "morvel-install: %s needs a value\n", arg.c_str());
        return 2;
      }
      // The reference picks the string to fill, so one assignment serves all four options, and a
      // repeated option keeps its last value. "--destdir" is the final else: a new option added to
      // the condition above also needs its own arm here, or its value would land in destdir.
      std::string& target = arg == "--pictures" ? options.pictures
                            : arg == "--settings" ? options.settings
                            : arg == "--name"     ? options.name
                                                  : options.destdir;
      // Stepping i takes the value out of the loop's sight, so it may begin with a dash: "--name
      // --quiet" sets the name to "--quiet" and leaves the report on.
      target = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "morvel-install: unknown option %s (see morvel-install --help)\n", arg.c_str());
      return 2;
    } else if (saver.empty()) {
      saver = arg;
    } else {
      std::fprintf(stderr, "morvel-install: one saver at a time (%s and %s given)\n", saver.c_str(), arg.c_str());
      return 2;
    }
  }
  options.saver = saver;
  // An install needs a saver, but an uninstall can work from the name alone: "--uninstall --name
  // Beach" passes, while "--name Beach" by itself stops here.
  if (saver.empty() && !(uninstall && !options.name.empty())) {
    std::fputs("morvel-install: no saver given (see morvel-install --help)\n", stderr);
    return 2;
  }
  // These combinations are tested after the loop because options may come in any order:
  // "--destdir" may stand before the "--system" that permits it.
  if (!options.destdir.empty() && options.scope != Scope::System) {
    std::fputs("morvel-install: --destdir goes with --system\n", stderr);
    return 2;
  }
  if (uninstall && (!options.pictures.empty() || !options.settings.empty())) {
    std::fputs("morvel-install: --pictures and --settings go with an install\n", stderr);
    return 2;
  }

  try {
    const InstallReport report = uninstall ? Uninstall(options) : Install(options);
    // Warnings come before the test for --quiet and go to stderr, so they are shown even when the
    // report is not.
    for (const std::string& warning : report.warnings) std::fprintf(stderr, "morvel-install: warning: %s\n", warning.c_str());
    if (quiet) return 0;
    // A reference into report, which stays alive to the end of the try block. The layout's paths
    // are printed with destdir in front: "/tmp/pkg" and "/usr/lib/x" give "/tmp/pkg/usr/lib/x",
    // and an empty destdir leaves the path alone.
    const Layout& l = report.layout;
    if (uninstall) {
      std::printf("Removed \"%s\" (%s%s).\n", report.label.c_str(), l.destdir.c_str(), l.saverFolder.c_str());
      return 0;
    }
    std::printf("Installed \"%s\" as %s%s\n", report.label.c_str(), l.destdir.c_str(), l.programPath.c_str());
    // When the host's list was not edited, the message names the display mode's program instead,
    // so the user still learns what was put in place.
    if (report.hostListEdited)
      std::printf("  XScreenSaver: \"%s\" is in the list of %s%s; choose it in xscreensaver-settings.\n",
                  report.label.c_str(), l.destdir.c_str(), l.hostList.c_str());
    else
      std::printf("  XScreenSaver: %s%s is not there; the display mode is %s%s.\n", l.destdir.c_str(),
                  l.hostList.c_str(), l.destdir.c_str(), l.hackProgram.c_str());
    if (l.scope == Scope::System)
      std::printf("  MATE screen saver: choose \"%s\" in mate-screensaver-preferences (theme screensavers-%s).\n",
                  report.label.c_str(), l.program.c_str());
    else
      std::printf("  MATE screen saver: it lists \"%s\" but starts display modes only from its own folder and\n"
                  "    XScreenSaver's (/usr/libexec/xscreensaver); for MATE, install with --system as root.\n",
                  report.label.c_str());
  } catch (const std::exception& error) {
    // Failures of Install and Uninstall arrive here as exceptions; what() becomes the one line the
    // user sees.
    std::fprintf(stderr, "morvel-install: %s\n", error.what());
    return 1;
  }
  return 0;
}
