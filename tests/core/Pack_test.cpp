// The packer: the saver it writes is read back by the package code, as a library
// call and as real processes (the packer's command line and a packed probe program
// that finds its own package and is then ended normally or by SIGTERM).
#include "pack/Packer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "PackageFixture.h"
#include "core/MediaLists.h"

namespace morvel::test {
namespace {

using pack::Pack;
using pack::PackError;
using pack::PackOptions;

// A child process with its standard input and output connected to the test.
struct Child {
  pid_t pid = -1;
  int in = -1;   // the child's standard input
  FILE* out = nullptr;

  // Runs args[0] by its path, since execv searches no folders. Standard error shares the output
  // pipe, so a test can look for error messages in what it reads. The settings in `env` are made
  // after the fork and leave the test's own environment alone.
  static Child Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the original pipe ends out of the started program; the copies dup2 makes
    // on 0, 1 and 2 do not carry the flag. Without it the child would hold the write end of its
    // own input and never see that input end.
    EXPECT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      dup2(fromChild[1], 2);
      for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached when execv fails. _exit skips the test program's exit handlers and does not flush
      // its copied output buffers.
      _exit(127);
    }
    // The parent drops its copies of the child's ends. While it held the write end of the output
    // pipe, Rest would never reach the end of output.
    close(toChild[0]);
    close(fromChild[1]);
    child.in = toChild[1];
    child.out = fdopen(fromChild[0], "r");
    return child;
  }

  // The next line of output without its line end; empty at the end of output.
  std::string Line() {
    // At most 4095 characters come back at a time, so a longer line arrives in pieces. An empty
    // line gives the same result as the end of output.
    char buffer[4096];
    if (!fgets(buffer, sizeof buffer, out)) return {};
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  std::string Rest() {
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    return text;
  }

  // Returns the raw waitpid status, to be taken apart with WIFEXITED and its relatives. Closing
  // the input first lets a child that is blocked reading it go on. Call it once, as it also closes
  // `out`.
  int Wait() {
    if (in >= 0) close(in);
    in = -1;
    int status = 0;
    waitpid(pid, &status, 0);
    fclose(out);
    return status;
  }
};

// Runs a program to its end and returns its exit status and output.
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& args) {
  Child child = Child::Start(args);
  // Reading comes before waiting: a child that fills the pipe blocks until someone reads, so
  // waiting first could hang both sides.
  std::string output = child.Rest();
  int status = child.Wait();
  // A run ended by a signal gives -1, which no exit status can equal, since those range from 0 to
  // 255.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = line.find(by, start)) != std::string::npos; start = at + 1) parts.push_back(line.substr(start, at - start));
  parts.push_back(line.substr(start));
  return parts;
}

class PackTest : public PackageSandbox {
 protected:
  void SetUp() override {
    PackageSandbox::SetUp();
    fs::create_directories(root_ / "in" / "pictures");
    fs::create_directories(root_ / "in" / "music");
    // Each file's noise has its own seed, so mixed-up items would show as differing bytes. Two
    // names change on the way into a saver: "=" is written "**" in the settings, and "at
    // 12:30.png" becomes "at 12_30.png".
    pictures_ = {{"beach.jpg", Noise(70000, 40)}, {"Sea=1.jpg", Noise(3000, 41)}, {"at 12:30.png", Noise(100, 42)}};
    songs_ = {{"song.mp3", Noise(50000, 43)}};
    for (const auto& [name, bytes] : pictures_) WriteAll(root_ / "in" / "pictures" / name, bytes);
    for (const auto& [name, bytes] : songs_) WriteAll(root_ / "in" / "music" / name, bytes);
    WriteAll(root_ / "in" / "runtime", Noise(9000, 44));
  }

  // The output lies in out/, which is not created here, so a test makes that folder before
  // packing.
  PackOptions Options() const {
    PackOptions options;
    options.runtime = (root_ / "in" / "runtime").string();
    options.output = (root_ / "out" / "Sunset Beach.scr").string();
    options.pictures = {(root_ / "in" / "pictures").string()};
    options.music = {(root_ / "in" / "music").string()};
    return options;
  }

  std::map<std::string, std::string> pictures_, songs_;
};

TEST_F(PackTest, SaverHasTheLayoutTheRunTimeReads) {
  WriteAll(root_ / "in" / "settings.ini", "[Set]\r\nImageInterval=9\r\n[Pictures]\r\nold.jpg=1\r\n");
  WriteAll(root_ / "in" / "MPEGDLL.DLL", "decoder bytes");
  WriteAll(root_ / "in" / "readme.txt", "read me");
  fs::create_directories(root_ / "out");
  PackOptions options = Options();
  options.settingsFile = (root_ / "in" / "settings.ini").string();
  options.decoder = (root_ / "in" / "MPEGDLL.DLL").string();
  options.files = {(root_ / "in" / "readme.txt").string()};
  options.plain = {"MPEGDLL.DLL", "song.mp3"};
  Pack(options);

  const std::string saver = ReadAll(options.output);
  EXPECT_EQ(saver.substr(0, 9000), ReadAll(root_ / "in" / "runtime"));
  Install(saver);
  Start();
  ASSERT_TRUE(State().PackagePresent);
  // The packed settings keep the name of the given settings file; without one the name follows the
  // output file, as "Sunset Beach.ini" in later tests.
  EXPECT_EQ(State().SettingsFilePath, Extraction().string() + "/settings.ini");
  const IniFile& ini = State().BuiltInSettings;
  EXPECT_EQ(ini.ReadInteger("Set", "ImageInterval", 0), 9);

  // Lists in folder order, "=" written "**", the old list replaced; the further
  // files are packed but not listed.
  LoadList("Pictures", State().Setting.PictureList);
  LoadList("Music", State().Setting.MusicList);
  EXPECT_EQ(State().Setting.PictureList, (std::vector<std::string>{"Sea**1.jpg", "at 12_30.png", "beach.jpg"}));
  EXPECT_EQ(State().Setting.MusicList, (std::vector<std::string>{"song.mp3"}));

  // Plain items are the file's bytes at their offsets; the others one-member archives.
  auto itemBytes = [&](const std::string& item) {
    // Offsets count from the start of the whole saver, with "_2" one past the item's last byte.
    // The run-time fills bytes 0 to 8999, so an item starts at 9000 or later; a missing key reads
    // as 0 and fails.
    const int32_t first = ini.ReadInteger("zippos", item + "_1", 0);
    const int32_t end = ini.ReadInteger("zippos", item + "_2", 0);
    EXPECT_GT(first, 8999) << item;
    EXPECT_GT(end, first) << item;
    return saver.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
  };
  EXPECT_EQ(itemBytes("song.mp3"), songs_["song.mp3"]);
  EXPECT_EQ(itemBytes("MPEGDLL.DLL"), "decoder bytes");
  EXPECT_TRUE(ini.ReadBool("notzip", "song.mp3", false));
  EXPECT_FALSE(ini.ValueExists("notzip", "beach.jpg"));
  // The item's key is "Sea**1.jpg" because a "=" would end the key in an ini line; the member
  // inside the archive keeps the real name.
  WriteAll(root_ / "scratch" / "item.zip", itemBytes("Sea**1.jpg"));
  fs::create_directories(root_ / "scratch" / "one");
  EXPECT_EQ(UnzipAll((root_ / "scratch" / "item.zip").string(), (root_ / "scratch" / "one").string()),
            (std::vector<std::string>{"Sea=1.jpg"}));

  for (std::string entry : {"readme.txt", "at 12_30.png"}) {
    std::string path = entry;
    EXPECT_TRUE(ResolveEntry(path)) << entry;
  }
  EXPECT_EQ(ReadAll(Extraction() / "readme.txt"), "read me");
  EXPECT_EQ(ReadAll(Extraction() / "at 12_30.png"), pictures_["at 12:30.png"]);
  ExtractDecoderLibrary();
  EXPECT_EQ(ReadAll(Extraction() / "MPEGDLL.DLL"), "decoder bytes");
}

// A saver with MP3 songs carries the decoder library found beside the run-time,
// as the plain item "MPEGDLL.DLL", and the run-time puts it into the system
// folder. Left out on request, and when no song is an MP3.
TEST_F(PackTest, Mp3SongsCarryTheDecoderLibraryFromBesideTheRunTime) {
  fs::create_directories(root_ / "out");
  PackOptions options = Options();
  EXPECT_TRUE(Pack(options).mp3WithoutDecoder);  // none beside the run-time yet

  WriteAll(root_ / "in" / "libmpegdll.so", "the library");
  const pack::PackResult result = Pack(options);
  EXPECT_EQ(result.decoder, (root_ / "in" / "libmpegdll.so").string());
  EXPECT_FALSE(result.mp3WithoutDecoder);
  Install(ReadAll(options.output));
  Start();
  EXPECT_TRUE(State().BuiltInSettings.ReadBool("notzip", "MPEGDLL.DLL", false));
  ExtractDecoderLibrary();
  EXPECT_EQ(ReadAll(System() / "MPEGDLL.DLL"), "the library");

  options.noDecoder = true;
  EXPECT_TRUE(Pack(options).decoder.empty());
  options.noDecoder = false;
  // The library still lies beside the run-time here, so it is the lack of an MP3 song that leaves
  // it out.
  WriteAll(root_ / "in" / "tune.ogg", "ogg bytes");
  options.music = {(root_ / "in" / "tune.ogg").string()};
  EXPECT_TRUE(Pack(options).decoder.empty());
  options.decoder = (root_ / "in" / "libmpegdll.so").string();
  options.noDecoder = true;
  EXPECT_THROW(Pack(options), PackError);
}

TEST_F(PackTest, StrayMarkersInTheRunTimeOrAPictureDoNotHideThePackage) {
  std::string tricky = Noise(5000, 45);
  tricky.replace(4000, 8, kPackageMarker);
  fs::create_directories(root_ / "out");
  for (bool inRuntime : {true, false}) {
    std::string runtime = Noise(9000, 44);
    // The inputs come to 132100 bytes (9000 + 70000 + 3000 + 100 + 50000) and noise does not
    // compress. With a little overhead the saver stays below 150000 bytes, so the marker at 8000
    // lies within the final stretch that start-up searches. Taking the first marker found would
    // pick this one.
    if (inRuntime) runtime.replace(8000, 8, kPackageMarker);
    WriteAll(root_ / "in" / "runtime", runtime);
    PackOptions options = Options();
    if (!inRuntime) {
      WriteAll(root_ / "in" / "tricky.jpg", tricky);
      options.pictures.push_back((root_ / "in" / "tricky.jpg").string());
      // Stored plain, the picture keeps its marker byte for byte in the saver.
      options.plain = {"tricky.jpg"};
    }
    Pack(options);
    // Both rounds share one process, so the package of the round before is closed and its state
    // cleared. Install writes into State and therefore comes after ResetState.
    ClosePackage();
    ResetState();
    PrepareFolders();
    Install(ReadAll(options.output));
    Start();
    ASSERT_TRUE(State().PackagePresent) << inRuntime;
    EXPECT_EQ(State().SettingsFilePath, Extraction().string() + "/Sunset Beach.ini");
    // ResolveEntry replaces the name in `entry` with the path of the extracted file, which ReadAll
    // then opens.
    std::string entry = inRuntime ? "beach.jpg" : "tricky.jpg";
    EXPECT_TRUE(ResolveEntry(entry)) << inRuntime;
    EXPECT_EQ(ReadAll(entry), inRuntime ? pictures_["beach.jpg"] : tricky);
  }
}

TEST_F(PackTest, BadInputsEndWithAClearMessageAndNoOutput) {
  fs::create_directories(root_ / "out");
  WriteAll(root_ / "in" / "list.txt", "pictures/beach.jpg\n\n# a comment\npictures/none.jpg\n");
  // Since "**" stands for "=" in the settings, this name could not be told from a=b.jpg.
  WriteAll(root_ / "in" / "a**b.jpg", "x");
  fs::create_directories(root_ / "in" / "other");
  // Differs from beach.jpg only in case, and that counts as the same name.
  WriteAll(root_ / "in" / "other" / "BEACH.jpg", "x");
  // Settings that do not compress to fit: long random hexadecimal values.
  std::string big;
  // Each digit holds 4 bits of noise, so 3500 values of 100 digits carry about 175000 bytes, and
  // even perfect packing stays above the 150000 limit. The seed differs for each value, because
  // repeated values would compress away.
  for (int i = 0; i < 3500; ++i) {
    big += "k" + std::to_string(i) + "=";
    for (unsigned char c : Noise(100, static_cast<unsigned>(i) + 100)) big += "0123456789abcdef"[c & 15];
    big += "\r\n";
  }
  WriteAll(root_ / "in" / "big.ini", "[Set]\r\n" + big);
  WriteAll(root_ / "in" / "packaged", Compose(SaverSpec{}));

  struct Case {
    const char* what;
    void (*edit)(PackOptions&, const fs::path&);
    const char* message;
  } cases[] = {
      {"missing picture", [](PackOptions& o, const fs::path& in) { o.pictures.push_back((in / "none.jpg").string()); },
       "missing file"},
      {"missing file in a list", [](PackOptions& o, const fs::path& in) { o.pictureLists = {(in / "list.txt").string()}; },
       "none.jpg"},
      {"unreadable list", [](PackOptions& o, const fs::path& in) { o.pictureLists = {(in / "nolist.txt").string()}; },
       "cannot read the picture list"},
      {"missing run-time", [](PackOptions& o, const fs::path& in) { o.runtime = (in / "none").string(); },
       "missing file"},
      {"name with **", [](PackOptions& o, const fs::path& in) { o.files = {(in / "a**b.jpg").string()}; }, "\"**\""},
      {"same name twice", [](PackOptions& o, const fs::path& in) { o.pictures.push_back((in / "other").string()); },
       "two files"},
      {"settings too large", [](PackOptions& o, const fs::path& in) { o.settingsFile = (in / "big.ini").string(); },
       "150000"},
      {"settings name with a folder", [](PackOptions& o, const fs::path&) { o.settingsName = "../x.ini"; },
       "bare file name"},
      {"run-time with a package", [](PackOptions& o, const fs::path& in) { o.runtime = (in / "packaged").string(); },
       "already carries a package"},
  };
  for (const Case& c : cases) {
    PackOptions options = Options();
    c.edit(options, root_ / "in");
    try {
      Pack(options);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
    // The cases share this folder and it must stay empty, so a partly written or temporary file
    // counts as a failure too.
    EXPECT_TRUE(fs::is_empty(root_ / "out")) << c.what;
  }
  // An existing saver stays as it was when packing fails.
  WriteAll(root_ / "out" / "Sunset Beach.scr", "previous saver");
  PackOptions options = Options();
  options.pictures.push_back((root_ / "in" / "none.jpg").string());
  EXPECT_THROW(Pack(options), PackError);
  EXPECT_EQ(ReadAll(root_ / "out" / "Sunset Beach.scr"), "previous saver");
}

TEST_F(PackTest, CommandLineHelpAndErrors) {
  auto [helpStatus, help] = RunToEnd({MORVEL_PACK_EXE, "--help"});
  EXPECT_EQ(helpStatus, 0);
  for (const char* option : {"--runtime", "--output", "--settings", "--picture", "--music", "--plain"})
    EXPECT_NE(help.find(option), std::string::npos) << option;

  auto [unknownStatus, unknown] = RunToEnd({MORVEL_PACK_EXE, "--frobnicate"});
  EXPECT_EQ(unknownStatus, 2);
  EXPECT_NE(unknown.find("--frobnicate"), std::string::npos);

  auto [missingStatus, missing] =
      RunToEnd({MORVEL_PACK_EXE, "--runtime", (root_ / "in" / "runtime").string(), "--output",
           (root_ / "x.scr").string(), "--picture", (root_ / "in" / "nothing.jpg").string()});
  EXPECT_EQ(missingStatus, 1);
  EXPECT_NE(missing.find("missing file"), std::string::npos) << missing;
  EXPECT_FALSE(fs::exists(root_ / "x.scr"));
}

// The whole road: morvel-pack makes a saver of the probe program from folders of
// files; the saver, started as its own process, finds its package and brings back
// every picture and song byte for byte; when it ends, normally or by SIGTERM, the
// extraction folder holds no files.
class RoundTripTest : public PackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoundTripTest, SaverBringsBackEveryFileAndCleansUp) {
  const bool bySignal = GetParam();
  fs::create_directories(root_ / "out");
  const std::string saver = (root_ / "out" / "Sunset Beach.scr").string();
  auto [packStatus, packOutput] =
      RunToEnd({MORVEL_PACK_EXE, "--runtime", MORVEL_PACKAGE_PROBE, "--output", saver, "--picture",
           (root_ / "in" / "pictures").string(), "--music", (root_ / "in" / "music").string(), "--plain", "song.mp3"});
  ASSERT_EQ(packStatus, 0) << packOutput;

  // The saver is executed directly, so the packer must have made its output executable. The
  // setting gives the child the folder that Extraction() looks into.
  Child child = Child::Start({saver}, {"XDG_RUNTIME_DIR=" + (root_ / "runtime").string()});
  std::map<std::string, std::string> expected;
  for (const auto& [name, bytes] : pictures_) expected[pack::StoredName(name)] = bytes;
  for (const auto& [name, bytes] : songs_) expected[name] = bytes;
  std::set<std::string> seen;
  std::string line;
  // The probe prints lines of three tab-separated parts, the first "1" here and the last the
  // extracted path, then a line starting with "ready". If the output ends early, Line returns an
  // empty string, the loop stops and the comparison with the ready line fails.
  for (line = child.Line(); !line.empty() && line.rfind("ready", 0) != 0; line = child.Line()) {
    const auto parts = Split(line, '\t');
    ASSERT_EQ(parts.size(), 3u) << line;
    EXPECT_EQ(parts[0], "1") << line;
    const std::string name = fs::path(parts[2]).filename().string();
    EXPECT_EQ(fs::path(parts[2]).parent_path(), Extraction()) << line;
    // Checked before the lookup below, since operator[] would add an empty entry for an unknown
    // name and upset the count compared after the loop.
    ASSERT_EQ(expected.count(name), 1u) << line;
    EXPECT_EQ(ReadAll(parts[2]), expected[name]) << name;
    seen.insert(name);
  }
  EXPECT_EQ(line, "ready\t" + Extraction().string() + "/");
  EXPECT_EQ(seen.size(), expected.size());
  EXPECT_TRUE(fs::exists(Extraction() / "Sunset Beach.ini"));

  if (bySignal) {
    kill(child.pid, SIGTERM);
    const int status = child.Wait();
    // Cleaning up must not turn the signal into a normal exit: the process still has to die by
    // SIGTERM.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  } else {
    ASSERT_EQ(write(child.in, "exit\n", 5), 5);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(Listing(Extraction()), std::set<std::string>{"tmp"});
}

// The real run-time packed as a saver: it finds its package and extracts the
// resource its list names at start-up. A damaged resource ends start-up with a
// message; either way the extraction folder holds no files afterwards. "/a" with a
// handle that is not a number opens no window, so the run ends by itself.
TEST_F(PackTest, RealRunTimeFindsItsPackage) {
  fs::create_directories(root_ / "out");
  WriteAll(root_ / "in" / "settings.ini", "[Set]\r\nImageInterval=3\r\n[Pictures]\r\n(Resource) r.txt=1\r\n");
  const std::string resource = Noise(3000, 50);
  WriteAll(root_ / "in" / "r.txt", resource);
  PackOptions options = Options();
  options.runtime = MORVEL_EXE;
  // With no pictures or music given, the list in the settings file stays, and its entry names
  // r.txt, which is packed as a further file.
  options.pictures.clear();
  options.music.clear();
  options.settingsFile = (root_ / "in" / "settings.ini").string();
  options.files = {(root_ / "in" / "r.txt").string()};
  Pack(options);

  auto [status, output] = RunToEnd({options.output, "/a", "abc"});
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(Listing(Extraction()), std::set<std::string>{"tmp"});

  // Damage the resource's archive: flip the first byte of its member data.
  std::string saver = ReadAll(options.output);
  const std::string localHeader("PK\x03\x04", 4);
  size_t at = saver.find(localHeader);
  // The same four bytes can also occur in the run-time itself, and the tail archive has a header
  // too, so the name decides. In a ZIP local header it starts at byte 30.
  for (; at != std::string::npos; at = saver.find(localHeader, at + 1))
    if (saver.compare(at + 30, 5, "r.txt") == 0) break;
  ASSERT_NE(at, std::string::npos);
  // The extra field's length is stored low byte first: 0x02 0x01 means 258. The casts keep bytes
  // from 0x80 up from turning negative.
  const size_t extra = static_cast<unsigned char>(saver[at + 28]) | (static_cast<unsigned char>(saver[at + 29]) << 8);
  // Member data follows the 30 fixed bytes, the 5 characters of "r.txt" and the extra field;
  // without an extra field that is 35 bytes after the signature starts.
  const size_t data = at + 30 + 5 + extra;
  // Inverts sixteen bytes in place. The file's length and the item offsets stay as they were, so
  // start-up still finds the item and fails on its contents.
  for (size_t i = data; i < data + 16; ++i) saver[i] = static_cast<char>(~saver[i]);
  WriteAll(options.output, saver);

  auto [damagedStatus, damagedOutput] = RunToEnd({options.output, "/a", "abc"});
  EXPECT_EQ(damagedStatus, 1) << damagedOutput;
  EXPECT_NE(damagedOutput.find("r.txt"), std::string::npos) << damagedOutput;
  EXPECT_EQ(Listing(Extraction()), std::set<std::string>{"tmp"});
}

// The parameter picks the ending: false sends "exit" on standard input and true sends SIGTERM.
INSTANTIATE_TEST_SUITE_P(EndedBy, RoundTripTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sigterm" : "Exit"; });

}  // namespace
}  // namespace morvel::test
