// morvel-install: the edits to XScreenSaver's list of display modes, and the tool
// run as a program on a temporary home: what it puts where, what a second
// install and an uninstall leave behind, and failures that must change nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "install/Installer.h"
#include "install/ProgramsList.h"
#include "pack/Packer.h"
#include "platform/sys/TempFolder.h"

// POSIX leaves the declaration of this variable to the program. It has to stand outside the
// namespaces, or it would name a different variable from the C library's. Run copies the
// environment from it.
extern char** environ;

namespace morvel::install {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so line breaks arrive as they are in the file. A file that cannot be
// opened gives an empty string, which a comparison cannot tell from an empty file.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes the folders above the file and replaces what was in it. The stream is a temporary that
// closes at the end of the statement, so the bytes are written out before the tool is started.
void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---------------------------------------------------------------------------
// The list of display modes.

constexpr char kOurs[] = "/opt/x/morvel-sunset --root";
// An entry is recognised by the program it starts, not by its name. That is why the entry is still
// found after its name has changed to Sunset II.
const EntryMatch kIsOurs = [](const ProgramEntry& e) { return CommandProgram(e.command) == "/opt/x/morvel-sunset"; };

// One preferences text and the resource that holds the list in it. The user's file says programs,
// the host's app-defaults say *programs, and the functions are told which one to look for.
struct ListCase {
  const char* what;
  std::string text;
  const char* resource = "programs";
};

// In these literals \\n is a backslash and the letter n, which separates entries inside the list,
// while \\\n is a backslash before a real line break, which continues the line. So \\n\\\n ends an
// entry and carries the list on to the next line.
const ListCase kListCases[] = {
    {"list ending in a blank continuation line",
     "# my settings\ntimeout:\t0:10:00\nprograms:\t\t\\\n\t\t\t\tmaze --root\t\t\\n\\\n-\t\tGL: \tqix --root\t\\n\\\n\n"
     "lock:\t\tFalse\n"},
    {"last entry not continued", "programs: \\\n  maze --root \\n\\\n  \"My Qix\" qix --root \\n\n\nmode: one\n"},
    {"last entry without a separator", "programs:\tmaze --root \\n\\\n\tqix --root\nlock: True\n"},
    {"entries on the resource's own line", "programs: maze --root \\n qix --root \\n\n"},
    {"empty list", "programs:\n\nmode: one\n"},
    {"no list", "# nothing here yet\ntimeout: 0:10:00\n"},
    {"empty file", ""},
    {"no final line break", "programs: \\\n  maze --root \\n"},
    {"a later setting wins", "programs: a \\n\nprograms: \\\n  b --root \\n\n"},
    {"the host's app-defaults", "*programs:\t\\\n\t\t\t\tmaze --root\t\t\\n\\\n- GL:\t\tsuperquadrics --root\t\\n\n\n"
                                "*hacks.maze.name: Maze\n",
     "*programs"},
};

// Leaves out begin and end: they are places in one text and say nothing about what the entry
// means.
bool SameEntry(const ProgramEntry& a, const ProgramEntry& b) {
  return a.enabled == b.enabled && a.visual == b.visual && a.name == b.name && a.command == b.command;
}

// For each layout of the list the entry is added, replaced under a new name and removed. Removal
// has to give back the original bytes, so whatever the addition changed around the entry must be
// undone too.
TEST(ProgramsListTest, AddReplaceAndRemoveLeaveEverythingElseByteForByte) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.what);
    const std::vector<ProgramEntry> before = ReadPrograms(c.text, c.resource);

    const AddResult added = WithProgram(c.text, c.resource, FormatEntry("Sunset", kOurs), kIsOurs);
    const std::vector<ProgramEntry> after = ReadPrograms(added.text, c.resource);
    // An assertion that stops the test, since the loop and the calls of back() below rely on there
    // being one entry more than before.
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameEntry(before[i], after[i])) << i;
    // Entries count from 0, so a new one at the end has the old size as its index: with two
    // entries before, it is 2.
    EXPECT_EQ(added.index, before.size());
    EXPECT_EQ(after.back().name, "Sunset");
    EXPECT_EQ(after.back().command, kOurs);
    EXPECT_TRUE(after.back().enabled);

    // A second install replaces the entry where it stands.
    const AddResult again = WithProgram(added.text, c.resource, FormatEntry("Sunset II", kOurs), kIsOurs);
    const std::vector<ProgramEntry> twice = ReadPrograms(again.text, c.resource);
    ASSERT_EQ(twice.size(), after.size());
    EXPECT_EQ(again.index, added.index);
    EXPECT_EQ(twice.back().name, "Sunset II");

    // Both ways lead back to the start: after one installation, and after a second one with
    // another name.
    EXPECT_EQ(WithoutProgram(added.text, c.resource, kIsOurs), c.text);
    EXPECT_EQ(WithoutProgram(again.text, c.resource, kIsOurs), c.text);
    // With no entry of ours the result is nullopt and not the unchanged text, so a caller can tell
    // that there was nothing to remove.
    EXPECT_EQ(WithoutProgram(c.text, c.resource, kIsOurs), std::nullopt);
  }
}

// An entry may begin with a minus for disabled, then a visual ending in a colon, then a name in
// double quotes; the rest is the command. Single quotes do not make a name: '/a b/c' -x stays a
// command with an empty name. One line of the file may hold two entries.
TEST(ProgramsListTest, ReadsDisabledVisualNameAndCommand) {
  const std::string text =
      "programs:\t\\\n"
      "\t\tmaze --root\t\\n\\\n"
      "-\tGL:\t\"Super Q\"  superquadrics --root --speed 2 \\n\\\n"
      "  default-n: '/a b/c' -x \\n  \"Two\" two \\n\\\n"
      "\n";
  const std::vector<ProgramEntry> entries = ReadPrograms(text, "programs");
  // The loop below indexes the expected rows by entry, so a wrong count has to stop the test here.
  ASSERT_EQ(entries.size(), 4u);
  const struct {
    bool enabled;
    const char* visual;
    const char* name;
    const char* command;
  } expected[] = {{true, "", "", "maze --root"},
                  {false, "GL", "Super Q", "superquadrics --root --speed 2"},
                  {true, "default-n", "", "'/a b/c' -x"},
                  {true, "", "Two", "two"}};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].enabled, expected[i].enabled) << i;
    EXPECT_EQ(entries[i].visual, expected[i].visual) << i;
    EXPECT_EQ(entries[i].name, expected[i].name) << i;
    EXPECT_EQ(entries[i].command, expected[i].command) << i;
    // The entry's bytes end with its command.
    const std::string span = text.substr(entries[i].begin, entries[i].end - entries[i].begin);
    EXPECT_TRUE(span.ends_with(expected[i].command)) << span;
  }
}

// Removing an entry moves those after it down by one, so a stored selection behind it has to move
// as well.
TEST(ProgramsListTest, RemovingAnEntryKeepsTheSelectedModeTheSame) {
  // Our entry sits between two others; "selected" counts entries from 0.
  const std::string list =
      "programs: \\\n  a --root \\n\\\n  \"Sunset\" /opt/x/morvel-sunset --root \\n\\\n  b --root \\n\n";
  const std::string without = "programs: \\\n  a --root \\n\\\n  b --root \\n\n";
  // Ours is entry 1. Selection 2 means b, which becomes entry 1 once ours is gone; selection 0
  // lies before it and stays. A *selected line is a different resource from the selected that goes
  // with programs, so it is not touched.
  EXPECT_EQ(WithoutProgram("selected:\t2\n" + list, "programs", kIsOurs), "selected:\t1\n" + without);
  EXPECT_EQ(WithoutProgram("selected: 0\n" + list, "programs", kIsOurs), "selected: 0\n" + without);
  EXPECT_EQ(WithoutProgram(list + "*selected: 2\n", "programs", kIsOurs), without + "*selected: 2\n");
}

// Blanks in front are skipped, and the first word is read as a shell would read it. In
// '/it'\''s/x' the quotes close, an escaped quote follows and they open again, which gives
// /it's/x.
TEST(ProgramsListTest, CommandProgramUndoesShellQuoting) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b --root", "/a/b"},           {"  prog", "prog"},
      {"'/a b/c' --root", "/a b/c"},     {"'/it'\\''s/x' -r", "/it's/x"},
      {"\"/a \\\"q\\\"/b\" x", "/a \"q\"/b"}, {"/a\\ b/c x", "/a b/c"},
  };
  for (const auto& [command, program] : cases) EXPECT_EQ(CommandProgram(command), program) << command;
  // A round trip: what ShellQuote writes must come back from CommandProgram unchanged, also for
  // characters that a shell would act on, such as $, the backquote and the semicolon.
  for (const std::string path : {"/plain/path-1.2", "/a b/c", "/it's", "/x$y`z\"w;(v)"})
    EXPECT_EQ(CommandProgram(ShellQuote(path) + " --root"), path) << path;
  // Paths with a backslash or a line break are refused, not quoted: in the list a backslash begins
  // separators and continuations, and a line break can end it.
  EXPECT_THROW(ShellQuote("/a\\b"), InstallError);
  EXPECT_THROW(ShellQuote("/a\nb"), InstallError);
}

// Letters outside ASCII count as gaps, like blanks and signs, and a run of gaps becomes one dash
// with none at the ends. From Été only the t is left, which gives t-2024-the-best.
TEST(ProgramsListTest, SaverIdIsLowerCaseWordsJoinedByDashes) {
  EXPECT_EQ(SaverId("Sunset Beach"), "sunset-beach");
  EXPECT_EQ(SaverId("  Été 2024: the best!"), "t-2024-the-best");
  EXPECT_EQ(SaverId("morvel"), "morvel");
  // With nothing left to build an id from it throws. An empty id could not serve as the name of
  // the saver's folder or program.
  EXPECT_THROW(SaverId("..."), InstallError);
  EXPECT_THROW(SaverId("Éé ?"), InstallError);
}

// ---------------------------------------------------------------------------
// The tool as a program.

struct Result {
  // Stays below zero when the tool did not end by itself, for example after a signal, so it cannot
  // be taken for an exit status.
  int status = -1;
  std::string out;
  std::string err;
};

// Every entry below a folder with the bytes of its files ("" for folders, "-> T"
// for links): a before-and-after picture of everything the tool could touch.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    // Links are tested first because is_regular_file follows them and would record the target's
    // bytes as if they lay here.
    if (it->is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      // Programs are told apart by size and hash, so that a failure prints no binary.
      std::string bytes = Slurp(it->path());
      // A zero byte marks the content as binary. The hash only has to agree within one run of the
      // tests, since both pictures are taken there.
      if (bytes.find('\0') != std::string::npos)
        bytes = "<" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes)) + ">";
      tree[name] = bytes;
    } else {
      tree[name] = "";
    }
  }
  return tree;
}

class InstallToolTest : public ::testing::Test {
 protected:
  // Builds the inputs that the tests share: a run-time with a decoder beside it, a folder of
  // pictures and a packed saver. The data folder is only named, not made, so the first
  // installation has to cope without it.
  InstallToolTest()
      : root_(folder_.Path()),
        home_(root_ / "home"),
        // A data folder whose path needs quoting in a shell command and in a
        // .desktop file's Exec key.
        data_(root_ / "home" / "data home's"),
        saver_(root_ / "in" / "Sunset Beach.scr") {
    fs::create_directories(home_);
    // A real program serves as the run-time, since the tool refuses a file that is not one. The
    // decoder beside it is plain text, enough to see whether it was copied.
    Put(root_ / "in" / "runtime" / "morvel", Slurp("/bin/true"));
    Put(root_ / "in" / "runtime" / "libmpegdll.so", "decoder");
    Put(root_ / "in" / "pictures" / "a.jpg", "jpeg bytes");
    Put(root_ / "in" / "pictures" / "b.PNG", "png bytes");
    Put(root_ / "in" / "pictures" / "notes.txt", "not a picture");
    // Later checks rest on these values: the name gives the id sunset-beach, and 7 and 4 come back
    // as the defaults in the settings window's description.
    Put(root_ / "in" / "settings.ini", "[Set]\r\nScrName=Sunset Beach\r\nImageInterval=7\r\nEffectSpeed2=4\r\n");
    pack::PackOptions options;
    options.runtime = (root_ / "in" / "runtime" / "morvel").string();
    options.output = saver_.string();
    options.settingsFile = (root_ / "in" / "settings.ini").string();
    options.pictures = {(root_ / "in" / "pictures" / "a.jpg").string(), (root_ / "in" / "pictures" / "b.PNG").string()};
    options.noDecoder = true;
    pack::Pack(options);
  }

  // Runs the tool in a child process and waits for it, so a test sees what a user would: the exit
  // status, both output streams and the files.
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), MORVEL_INSTALL_TOOL);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string setting = *e;
      // The caller's HOME and XDG_ settings are dropped and the test's own put in below, or the
      // tool would work on the home of whoever runs the tests.
      if (setting.rfind("HOME=", 0) != 0 && setting.rfind("XDG_", 0) != 0) env.push_back(setting);
    }
    env.push_back("HOME=" + home_.string());
    env.push_back("XDG_DATA_HOME=" + data_.string());
    // The outputs lie inside root_, which some tests compare as a whole. They are removed again
    // before the return, so they do not show up as a change.
    const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      // These arrays hold pointers into args and env, which stay alive until execve has replaced
      // the process. Both need a null pointer at the end, as that is how execve finds their
      // length.
      std::vector<char*> argv, envp;
      for (std::string& a : args) argv.push_back(a.data());
      for (std::string& s : env) envp.push_back(s.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
      // from the parent, so the child cannot print test output a second time.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal gives -1. The files are read only after waitpid, when the child has finished
    // writing.
    Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  fs::path SaverFolder() const { return data_ / "morvel" / "savers" / "sunset-beach"; }
  fs::path Program() const { return SaverFolder() / "morvel-sunset-beach"; }
  fs::path DesktopFile() const { return data_ / "applications" / "screensavers" / "morvel-sunset-beach.desktop"; }
  // The exact bytes expected of the tool, with two blanks before the name and two after it. The
  // path goes through ShellQuote because the data folder's name holds a blank and a quote.
  std::string OurEntryLine() const { return "  \"Sunset Beach\"  " + ShellQuote(Program().string()) + " --root"; }

  testing::TempFolder folder_;
  fs::path root_, home_, data_, saver_;
};

// Installs, installs again and uninstalls on a file with comments, uneven spacing, a disabled
// entry and settings after the list, and compares the whole file each time.
TEST_F(InstallToolTest, InstallEditsOnlyItsOwnEntryAndUninstallRestoresTheFile) {
  const std::string original =
      "# XScreenSaver Preferences File\n"
      "# with a comment of the user's own\n"
      "\n"
      "timeout:\t0:10:00\n"
      "mode:\t\tone\n"
      "selected:\t1\n"
      "programs:\t\t\t\t\t\t\t\t      \\\n"
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
      "-\t\t\t\tqix --root\t\t\t\t    \\n\\\n"
      "  GL: \"My Cubes\"\t\tcubestorm --root --wireframe\t    \\n\\\n"
      "\n"
      "\n"
      "pointerPollTime:\t0:00:05\n";
  Put(home_ / ".xscreensaver", original);

  Result r = Run({saver_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The three line breaks found here end the last entry's line and the two blank lines. Adding 1
  // keeps the first of them, so the new entry is expected right after the last one and before the
  // blank line that closes the list.
  const std::string expected = original.substr(0, original.find("\n\n\npointer") + 1) + OurEntryLine() +
                               " \\n\\\n" + "\n\npointerPollTime:\t0:00:05\n";
  EXPECT_EQ(Slurp(home_ / ".xscreensaver"), expected);
  // Compared inside EXPECT_TRUE so that a failure does not print two binaries.
  EXPECT_TRUE(Slurp(Program()) == Slurp(saver_));
  EXPECT_NE(fs::status(Program()).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Installing again replaces the saver and its entry: the file stays as it is.
  r = Run({saver_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(home_ / ".xscreensaver"), expected);
  // Counts by program and not by name: a second entry that starts the same saver would give 2,
  // whatever it was called.
  size_t ours = 0;
  for (const ProgramEntry& e : ReadPrograms(Slurp(home_ / ".xscreensaver"), "programs"))
    ours += CommandProgram(e.command) == Program().string();
  EXPECT_EQ(ours, 1u);

  r = Run({"--uninstall", saver_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(home_ / ".xscreensaver"), original);
  // The saver, its .desktop entry and the folders the install made are gone.
  EXPECT_EQ(Tree(home_), (std::map<std::string, std::string>{{".xscreensaver", original}, {"data home's", ""}}));
}

TEST_F(InstallToolTest, MissingListFileIsMadeAndGoesAgainWithTheUninstall) {
  Result r = Run({saver_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<ProgramEntry> entries = ReadPrograms(Slurp(home_ / ".xscreensaver"), "programs");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Sunset Beach");
  EXPECT_EQ(CommandProgram(entries[0].command), Program().string());
  EXPECT_TRUE(entries[0].enabled);

  // The name alone is enough, since the id and with it the saver's places follow from it; the
  // packed file is not needed.
  r = Run({"--uninstall", "--name", "Sunset Beach"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The list file was made by the installation, so it goes too. The data folder itself stays
  // behind, empty.
  EXPECT_EQ(Tree(home_), (std::map<std::string, std::string>{{"data home's", ""}}));
}

// Checks the lines that matter and then lets desktop-file-validate judge the whole file. That
// program has to be installed, since the shell's failure to find it fails the test as well.
TEST_F(InstallToolTest, DesktopEntryPassesTheValidator) {
  ASSERT_EQ(Run({saver_.string()}).status, 0);
  const std::string text = Slurp(DesktopFile());
  // The path holds a blank and a quote: Exec quotes it, the validator must accept it.
  EXPECT_NE(text.find("\nExec=\"" + Program().string() + "\" --root\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Sunset Beach\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCategories=Screensaver;\n"), std::string::npos) << text;

  // Both paths lie in folders that may need quoting. The error stream is sent after the output
  // into the same file, so the report holds both.
  const std::string command = "desktop-file-validate " + ShellQuote(DesktopFile().string()) + " >" +
                              ShellQuote((root_ / "validate.txt").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string report = Slurp(root_ / "validate.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  // The text is searched as well as the status, so a mere warning fails the test even when the
  // validator returns 0.
  EXPECT_EQ(report.find("error"), std::string::npos) << report;
  EXPECT_EQ(report.find("warning"), std::string::npos) << report;
}

// A run-time without a package keeps its data in files beside it: pictures in a folder sample, the
// list and settings in a .002 file named after the program.
TEST_F(InstallToolTest, BareRuntimeGetsItsSettingsPicturesAndDecoderBesideIt) {
  Put(root_ / "in" / "pictures" / "c=1.gif", "gif bytes");  // listed with "=" as "**"
  // The comment line and the interval must survive, while the file's own list with old.jpg has to
  // give way to the pictures found.
  Put(root_ / "in" / "base.ini", "; kept\r\n[Set]\r\nImageInterval=9\r\n[Pictures]\r\nold.jpg=1\r\n");
  const Result r = Run({(root_ / "in" / "runtime" / "morvel").string(), "--pictures", (root_ / "in" / "pictures").string(),
                        "--settings", (root_ / "in" / "base.ini").string(), "--name", "Holiday"});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path folder = data_ / "morvel" / "savers" / "holiday";
  std::map<std::string, std::string> tree = Tree(folder);
  EXPECT_TRUE(Slurp(folder / "morvel-holiday") == Slurp(root_ / "in" / "runtime" / "morvel"));
  // The program was compared just above, and the settings file is read through IniFile below. What
  // remains is compared exactly, so a copied notes.txt would show.
  tree.erase("morvel-holiday");
  tree.erase("morvel-holiday.002");
  EXPECT_EQ(tree, (std::map<std::string, std::string>{{"libmpegdll.so", "decoder"},
                                                       {"sample", ""},
                                                       {"sample/a.jpg", "jpeg bytes"},
                                                       {"sample/b.PNG", "png bytes"},
                                                       {"sample/c=1.gif", "gif bytes"}}));
  // The settings file beside the program: the given one, its list replaced.
  IniFile settings;
  ASSERT_TRUE(settings.LoadFromFile((folder / "morvel-holiday.002").string()));
  EXPECT_EQ(settings.ReadInteger("Set", "ImageInterval", 0), 9);
  // In a settings file the equals sign parts key from value, so c=1.gif cannot stand as a key and
  // is listed as c**1.gif. On disk the file keeps its real name.
  EXPECT_EQ(settings.ReadSection("Pictures"), (std::vector<std::string>{"a.jpg", "b.PNG", "c**1.gif"}));
  EXPECT_NE(settings.ToText().find("; kept"), std::string::npos);
  const std::vector<ProgramEntry> entries = ReadPrograms(Slurp(home_ / ".xscreensaver"), "programs");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Holiday");
}

// Each case compares everything below root_ before and after, so a half-finished installation
// shows up as well as a wrong status.
TEST_F(InstallToolTest, FailuresChangeNothing) {
  Put(root_ / "in" / "notes.txt", "not a program");
  fs::create_directories(root_ / "in" / "empty");
  const std::string runtime = (root_ / "in" / "runtime" / "morvel").string();
  // Status 2 is for a command line that cannot be understood, 1 for one that is understood but
  // cannot be carried out.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    fs::path folderInTheWay;  // a folder where the tool writes a file
  } cases[] = {
      {"not a program", {(root_ / "in" / "notes.txt").string()}, 1, {}},
      {"run-time without pictures", {runtime}, 1, {}},
      {"saver with --pictures", {saver_.string(), "--pictures", (root_ / "in" / "pictures").string()}, 1, {}},
      {"folder without pictures", {runtime, "--pictures", (root_ / "in" / "empty").string()}, 1, {}},
      {"missing saver", {(root_ / "in" / "nothing.scr").string()}, 1, {}},
      {"unknown option", {"--frobnicate", saver_.string()}, 2, {}},
      {"uninstall of what was never installed", {"--uninstall", "--name", "Nothing"}, 1, {}},
      {"list file that is a folder", {saver_.string()}, 1, home_ / ".xscreensaver"},
      // Found only when the saver folder is already in place: it is taken back.
      {".desktop file that is a folder", {saver_.string()}, 1, DesktopFile()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before the first picture is taken, so the folder is part of both and only the tool's
    // own changes count. It is removed after the case, or it would block the next one.
    if (!c.folderInTheWay.empty()) fs::create_directories(c.folderInTheWay);
    const auto before = Tree(root_);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Tree(root_), before);
    EXPECT_EQ(r.err.rfind("morvel-install: ", 0), 0u) << r.err;
    // One line break means a single line of message, which begins with the tool's name.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (!c.folderInTheWay.empty()) fs::remove_all(c.folderInTheWay);
  }
}

// With a staging folder the files go below dest, but the paths written into them must be those of
// the finished system, without dest in front.
TEST_F(InstallToolTest, SystemInstallUnderAStagingFolder) {
  const fs::path dest = root_ / "dest";
  const std::string appDefaults =
      "*mode: random\n*programs:\t\\\n\t\t\t\tmaze --root\t\t\\n\\\n- GL:\t\tsuperquadrics --root\t\\n\n\n";
  Put(dest / "etc/X11/app-defaults/XScreenSaver", appDefaults);

  Result r = Run({"--system", "--destdir", dest.string(), saver_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The path as it will be at run time. substr(1) takes off the leading slash, because joining
  // dest with an absolute path would drop dest and look at the real system.
  const std::string program = "/usr/local/lib/morvel/savers/sunset-beach/morvel-sunset-beach";
  EXPECT_EQ(Slurp(dest / program.substr(1)), Slurp(saver_));
  // The hosts start the display mode in XScreenSaver's folder; it starts the saver
  // where it lies.
  const fs::path script = dest / "usr/libexec/xscreensaver/morvel-sunset-beach";
  EXPECT_NE(Slurp(script).find("\nexec " + program + " \"$@\"\n"), std::string::npos) << Slurp(script);
  // Other users start this script, so the right to execute is checked for them and not only for
  // the owner.
  EXPECT_NE(fs::status(script).permissions() & fs::perms::others_exec, fs::perms::none);
  const std::vector<ProgramEntry> entries =
      ReadPrograms(Slurp(dest / "etc/X11/app-defaults/XScreenSaver"), "*programs");
  ASSERT_EQ(entries.size(), 3u);
  // The entry names only the script, without a folder, unlike the full path that goes into a
  // user's own list. The two entries of the app-defaults come before it.
  EXPECT_EQ(entries[2].command, "morvel-sunset-beach --root");

  // The settings window's description: the saver's name and its own interval and
  // speed as the defaults, so that an untouched setting passes nothing.
  const std::string xml = Slurp(dest / "usr/share/xscreensaver/config/morvel-sunset-beach.xml");
  // The defaults 7 and 4 come from the settings packed into the saver, and the 2 is the number of
  // its pictures.
  for (const char* part : {"<screensaver name=\"morvel-sunset-beach\" _label=\"Sunset Beach\">",
                           "<command arg=\"--root\"/>", "arg=\"--interval %\"", "default=\"7\"",
                           "arg=\"--effect-speed %\"", "low=\"1\" high=\"5\" default=\"4\"",
                           "Sunset Beach: a slideshow of 2 pictures with transitions."})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  EXPECT_NE(Slurp(dest / "usr/share/applications/screensavers/morvel-sunset-beach.desktop")
                .find("\nExec=/usr/libexec/xscreensaver/morvel-sunset-beach --root\n"),
            std::string::npos);

  r = Run({"--system", "--destdir", dest.string(), "--uninstall", "--name", "Sunset Beach"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The file was there before the installation, so it must come back byte for byte and not be
  // deleted.
  EXPECT_EQ(Slurp(dest / "etc/X11/app-defaults/XScreenSaver"), appDefaults);
  // Tree records folders with empty bytes. Those may stay below dest, but no file with content
  // may, apart from the app-defaults.
  for (const auto& [name, bytes] : Tree(dest)) EXPECT_TRUE(bytes.empty() || name == "etc/X11/app-defaults/XScreenSaver") << name;
}

}  // namespace
}  // namespace morvel::install
