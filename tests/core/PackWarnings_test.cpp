// The packer's warnings: each input the saver cannot use as given is named on
// one line, the saver is written anyway, and with --strict nothing is written.
#include <sys/wait.h>

#include <cstdio>

#include "PackageFixture.h"
#include "pack/Checks.h"
#include "pack/Packer.h"

namespace morvel::test {
namespace {

using pack::Pack;
using pack::PackError;
using pack::PackOptions;

// The first bytes of each kind, then filler: the packer judges by the start.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(200, 'j');
// The length is given because the text holds zero bytes, at which a string built from a plain
// literal would end. Here it is 8 bytes of signature, 4 of chunk length and 4 of chunk type.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16) + std::string(200, 'p');
const std::string kMp3 = std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + std::string(200, 'm');
// MP3 data with no ID3 tag in front, starting directly with a frame header.
const std::string kMp3Frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(200, 'f');
const std::string kOgg = "OggS" + std::string(200, 'o');
const std::string kText = "milk, bread, a new screen saver\n";

// Sets up an input folder with a run-time and one good picture, and a separate output folder.
// Warnings() packs the same options twice, so each test that uses it checks the lenient and the
// strict behaviour together.
class PackWarningTest : public PackageSandbox {
 protected:
  void SetUp() override {
    PackageSandbox::SetUp();
    in_ = root_ / "in";
    fs::create_directories(in_);
    // The output has a folder to itself, so listing it shows temporary files as well as a finished
    // saver.
    fs::create_directories(root_ / "out");
    // Noise will do for the run-time because no test here starts the packed saver.
    WriteAll(in_ / "runtime", Noise(9000, 44));
    WriteAll(in_ / "good.jpg", kJpeg);
  }

  // Options that pack without a warning. They name one good picture, since an empty picture list
  // is itself worth a warning; tests change the copy they get.
  PackOptions Options() const {
    PackOptions options;
    options.runtime = (in_ / "runtime").string();
    options.output = Output().string();
    options.pictures = {(in_ / "good.jpg").string()};
    options.noDecoder = true;
    return options;
  }
  fs::path Output() const { return root_ / "out" / "Show.scr"; }

  // Packs without and then with --strict; returns the warnings of the first run
  // after checking that the second gave the same ones, refused and wrote nothing.
  std::vector<std::string> Warnings(PackOptions options) {
    const auto result = Pack(options);
    EXPECT_TRUE(fs::exists(Output()));
    // Must go before the strict run, or the later check that no saver exists would find this one.
    fs::remove(Output());
    std::vector<std::string> told;
    options.strict = true;
    // With nothing to warn about, strict mode must pack as usual. The saver it wrote is removed so
    // that the next call starts with an empty output folder.
    if (result.warnings.empty()) {
      EXPECT_NO_THROW(Pack(options, {}, [&](const std::string& w) { told.push_back(w); }));
      EXPECT_TRUE(told.empty());
      fs::remove(Output());
      return {};
    }
    try {
      // The callback is the way to get at the warnings here: when Pack() throws, there is no
      // result to read them from.
      Pack(options, {}, [&](const std::string& w) { told.push_back(w); });
      ADD_FAILURE() << "--strict packed despite " << result.warnings.front();
    } catch (const PackError& error) {
      // The message has to name the option, so the user can tell a refusal from a failure to pack.
      EXPECT_NE(std::string(error.what()).find("--strict"), std::string::npos) << error.what();
    }
    // Compares text, order and number: strict mode must report all the warnings, not stop at the
    // first.
    EXPECT_EQ(told, result.warnings);
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(Listing(root_ / "out"), std::set<std::string>{});
    return result.warnings;
  }

  fs::path in_;
};

// Gives one text to search and to print on failure. No lines give an empty text, which the tests
// for clean input compare with.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(PackWarningTest, EachInputTheSaverCannotUseIsNamedOnOneLine) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and get the input folder as
    // an argument.
    void (*edit)(PackOptions&, const fs::path&);
    std::vector<const char*> expected;  // one for each warning line
  } const cases[] = {
      {"text file as a picture",
       [](PackOptions& o, const fs::path& in) {
         // The bad file is added beside good.jpg, so a picture remains and the "no pictures to
         // show" warning must not appear.
         WriteAll(in / "notes.txt", kText);
         o.pictures.push_back((in / "notes.txt").string());
       },
       {"notes.txt: not a picture by its content"}},
      {"song as a picture",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "tune.jpg", kMp3);
         o.pictures.push_back((in / "tune.jpg").string());
       },
       {"tune.jpg: MP3 sound, not a picture"}},
      {"PNG named as a JPEG",
       [](PackOptions& o, const fs::path& in) {
         // The content is a picture the saver can show, but the name picks the decoder, so the
         // warning advises a new name. The next case is the other way round: good JPEG data under
         // a name that no decoder takes.
         WriteAll(in / "shot.jpg", kPng);
         o.pictures.push_back((in / "shot.jpg").string());
       },
       {"shot.jpg: a PNG picture under a name the saver decodes as JPEG; it cannot show it (rename it to .png)"}},
      {"JPEG under a name no decoder takes",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "photo.raw", kJpeg);
         o.pictures.push_back((in / "photo.raw").string());
       },
       {"photo.raw: a JPEG picture, but the saver shows no file named \"*.raw\""}},
      {"JPEG as a song",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "beach.mp3", kJpeg);
         o.music = {(in / "beach.mp3").string()};
       },
       {"beach.mp3: a JPEG picture, not a song"}},
      {"text as a song",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "lyrics.ogg", kText);
         o.music = {(in / "lyrics.ogg").string()};
       },
       {"lyrics.ogg: not a song by its content"}},
      {"Ogg named .mp3 for the MP3 player",
       [](PackOptions& o, const fs::path& in) {
         // The same bytes under the same kind of name pass without a warning when MediaPlayerMp3=1
         // is set, as SoundInputsGiveNoWarning shows.
         WriteAll(in / "waves.mp3", kOgg);
         o.music = {(in / "waves.mp3").string()};
       },
       {"waves.mp3: Ogg sound under a \".mp3\" name"}},
      {"empty picture folder",
       [](PackOptions& o, const fs::path& in) {
         fs::create_directories(in / "empty");
         // Replaces the list instead of adding to it, which leaves no picture at all and so brings
         // the second warning.
         o.pictures = {(in / "empty").string()};
       },
       {"empty: no files in this folder", "no pictures to show"}},
      {"only a file that is no picture",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "notes.txt", kText);
         // A file that is not a picture does not count as one, so the list is as good as empty and
         // both warnings are due.
         o.pictures = {(in / "notes.txt").string()};
       },
       {"notes.txt: not a picture", "no pictures to show"}},
      {"no pictures at all", [](PackOptions& o, const fs::path&) { o.pictures.clear(); }, {"no pictures to show"}},
      {"subfolder of a picture folder",
       [](PackOptions& o, const fs::path& in) {
         fs::create_directories(in / "holiday" / "day 2");
         // The picture next to the subfolder keeps the folder from counting as empty, which leaves
         // the skipped subfolder as the single warning.
         WriteAll(in / "holiday" / "a.jpg", kJpeg);
         o.pictures = {(in / "holiday").string()};
       },
       {"day 2: subfolder skipped (--picture takes only the files directly in"}},
      {"songs while PlayMusic is off",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "quiet.ini", "[Set]\r\nPlayMusic=0\r\n");
         WriteAll(in / "song.mp3", kMp3);
         o.settingsFile = (in / "quiet.ini").string();
         o.music = {(in / "song.mp3").string()};
       },
       {"quiet.ini: PlayMusic=0, so the songs given are packed but not played"}},
      {"misspelt section",
       [](PackOptions& o, const fs::path& in) {
         // Two swapped letters are close enough for a suggestion; "Extras" in the next case is not
         // close to any section. The key below the unknown section gets no warning of its own.
         WriteAll(in / "s.ini", "[Captoin]\r\nPosition=3\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: unknown section [Captoin] (did you mean [Caption]?)"}},
      {"section nothing resembles",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "s.ini", "[Extras]\r\nx=1\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: unknown section [Extras]; the saver does not read it"}},
      {"misspelt key",
       [](PackOptions& o, const fs::path& in) {
         // The section is quoted as the file spells it, while the suggestion shows the key in its
         // usual spelling.
         WriteAll(in / "s.ini", "[set]\r\nimageintervall=5\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [set] unknown key imageintervall (did you mean ImageInterval?)"}},
      {"key in the wrong section",
       [](PackOptions& o, const fs::path& in) {
         // The key is a known one, so the warning names its proper section and does not call it
         // unknown.
         WriteAll(in / "s.ini", "[Set]\r\nFontSize=12\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [Set] FontSize belongs in section [Caption]"}},
      {"key given twice",
       [](PackOptions& o, const fs::path& in) {
         // The packer's warning matches how IniFile reads: the first of two equal keys counts.
         WriteAll(in / "s.ini", "[Set]\r\nImageInterval=5\r\nImageInterval=8\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [Set] ImageInterval is given twice; only the first counts"}},
      {"integer that is not a number",
       [](PackOptions& o, const fs::path& in) {
         // Names the value the saver falls back to, so the user sees the effect and not just the
         // mistake.
         WriteAll(in / "s.ini", "[Set]\r\nImageInterval=five\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [Set] ImageInterval=five is not an integer; the saver uses 3"}},
      {"boolean written as a word",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "s.ini", "[Set]\r\nShowSplash=yes\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [Set] ShowSplash=yes is not 0 or 1; the saver uses 0"}},
      {"colour written as a word",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "s.ini", "[Caption]\r\nFontColor=red\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [Caption] FontColor=red is not a colour"}},
      {"value outside its choices",
       [](PackOptions& o, const fs::path& in) {
         // Two faults in two sections give two lines; one bad value must not hide the next.
         WriteAll(in / "s.ini", "[Set]\r\nImageSequence=3\r\n[Caption]\r\nPosition=9\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"s.ini: [Set] ImageSequence=3 is outside 0 to 2", "s.ini: [Caption] Position=9 is outside 0 to 5"}},
      {"style list without its last comma",
       [](PackOptions& o, const fs::path& in) {
         // A comma ends each style number. In "5,7" the 7 has no comma after it and is ignored,
         // while in "12,x," the x is a complete item and is reported as no number.
         WriteAll(in / "s.ini", "[set]\r\nuseeffects=5,7\r\n[effects]\r\ngood.jpg=12,x,\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"[Set] useeffects: the text after the last comma (\"7\") is ignored",
        "[effects] good.jpg=12,x,: \"x\" is not a style number"}},
      {"interval that is no number",
       [](PackOptions& o, const fs::path& in) {
         WriteAll(in / "s.ini", "[intervals]\r\ngood.jpg=long\r\n");
         o.settingsFile = (in / "s.ini").string();
       },
       {"[intervals] good.jpg=long: is not a whole number of seconds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder and several reuse names such as s.ini, so everything but the two
    // common inputs is cleared before each.
    for (const auto& entry : fs::directory_iterator(in_))
      if (entry.path().filename() != "runtime" && entry.path().filename() != "good.jpg") fs::remove_all(entry.path());
    // Made anew for each case, since the edit changes it.
    PackOptions options = Options();
    c.edit(options, in_);
    const auto warnings = Warnings(options);
    for (const char* expected : c.expected)
      EXPECT_NE(Joined(warnings).find(expected), std::string::npos) << "missing: " << expected << "\n" << Joined(warnings);
    // Finding the expected fragments would not reveal an extra warning; the count does.
    EXPECT_EQ(warnings.size(), c.expected.size()) << Joined(warnings);
    for (const std::string& line : warnings) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST_F(PackWarningTest, SoundInputsGiveNoWarning) {
  // The sample saver: its settings, its pictures (the splash among the files)
  // and its three songs.
  const fs::path sample = fs::path(MORVEL_SOURCE_DIR) / "sample";
  PackOptions options = Options();
  options.settingsFile = (sample / "morvel.002").string();
  options.pictures.clear();
  for (const char* name : {"evening-hills.jpg", "sunset-sea.jpg", "portrait-shapes.jpg", "colour-stripes.jpg",
                           "checkers.jpg", "target.jpg"})
    options.pictures.push_back((sample / name).string());
  // The splash is passed as an extra file, not as a picture.
  options.files = {(sample / "splash.png").string()};
  for (const char* name : {"morning-bells.mp3", "evening-pads.ogg", "little-waltz.mid"})
    options.music.push_back((sample / name).string());
  EXPECT_EQ(Joined(Warnings(options)), "");

  // Colours as people write them, hexadecimal numbers, a bare MPEG frame named
  // .mp3, an Ogg song named .mp3 for the general player, and a settings list
  // that names a packed picture.
  WriteAll(in_ / "s.ini",
           "[Set]\r\nBackgroundColor=#1e90ff\r\nTransparentModeColor=0x00FF00FF\r\nMediaPlayerMp3=1\r\n"
           "useeffects=\r\n[Caption]\r\nFontColor=#FF0000\r\n[effects]\r\ngood.jpg=12,13,\r\n[Pictures]\r\n"
           "(File) /home/me/good.jpg=1\r\n[intervals]\r\ngood.jpg=8\r\n[Future]\r\n");
  WriteAll(in_ / "frame.mp3", kMp3Frame);
  WriteAll(in_ / "waves.mp3", kOgg);
  // Starts again from the defaults, so nothing of the sample saver carries over.
  options = Options();
  options.settingsFile = (in_ / "s.ini").string();
  options.pictures.clear();
  // No picture is passed as such. The [Pictures] entry in the settings names good.jpg under
  // another folder and is matched to this packed file by its name, which is why no "no pictures to
  // show" warning may come.
  options.files = {(in_ / "good.jpg").string()};
  options.music = {(in_ / "frame.mp3").string(), (in_ / "waves.mp3").string()};
  // The unknown section is there on purpose: its single warning proves that the settings file was
  // examined, so the silence about the other lines means something.
  EXPECT_EQ(Joined(Warnings(options)), (in_ / "s.ini").string() + ": unknown section [Future]; the saver does not read it\n");
}

// Every kind the run-time decodes or plays is recognised by its first bytes
// under the names it is decoded by, so that --strict never refuses a sound saver.
TEST_F(PackWarningTest, EveryKindTheSaverTakesIsRecognised) {
  using pack::ContentKind;
  // The first 8 bytes of a RIFF file: the tag and a little-endian size. WebP, WAV and RMI share
  // them, so the kind has to come from the four letters that follow.
  const std::string riff = std::string("RIFF\x24\x00\x00\x00", 8);
  struct Case {
    const char* name;
    // A std::string and not a pointer, because many of these headers contain zero bytes.
    std::string bytes;
    ContentKind kind;
  } const cases[] = {
      {"a.jpeg", kJpeg, ContentKind::Jpeg},
      {"a.JFIF", kJpeg, ContentKind::Jpeg},
      {"a.png", kPng, ContentKind::Png},
      {"a.gif", "GIF89a" + std::string(40, 'g'), ContentKind::Gif},
      {"a.bmp", "BM" + std::string(40, 'b'), ContentKind::Bmp},
      {"a.dib", "BM" + std::string(40, 'b'), ContentKind::Bmp},
      {"a.tif", std::string("II*\0", 4) + std::string(40, 't'), ContentKind::Tiff},
      {"a.tiff", std::string("MM\0*", 4) + std::string(40, 't'), ContentKind::Tiff},
      {"a.webp", riff + "WEBPVP8 " + std::string(40, 'w'), ContentKind::WebP},
      {"a.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x04\0\x03\0\x18\0", 18) + std::string(36, 'x'),
       ContentKind::Tga},
      {"a.mp3", kMp3, ContentKind::Mp3},
      {"b.mp3", kMp3Frame, ContentKind::Mp3},
      {"a.ogg", kOgg, ContentKind::Ogg},
      {"a.wav", riff + "WAVEfmt " + std::string(40, 'w'), ContentKind::Wav},
      {"a.flac", "fLaC" + std::string(40, 'f'), ContentKind::Flac},
      {"a.mid", "MThd" + std::string(40, 'm'), ContentKind::Midi},
      {"a.rmi", riff + "RMID" + std::string(40, 'm'), ContentKind::Midi},
      {"a.aiff", "FORM" + std::string(4, '\0') + "AIFF" + std::string(40, 'a'), ContentKind::Aiff},
      {"a.xm", "Extended Module: " + std::string(40, 'x'), ContentKind::Module},
      {"a.mod", std::string(1080, '\0') + "M.K." + std::string(40, 'm'), ContentKind::Module},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = in_ / c.name;
    WriteAll(file, c.bytes);
    EXPECT_EQ(pack::SniffContent(file.string()), c.kind);
    if (pack::IsPictureKind(c.kind)) {
      // An empty text means that there is nothing to report.
      EXPECT_EQ(pack::CheckPicture(file.string()), "");
    } else {
      EXPECT_EQ(pack::CheckSong(file.string(), false), "");
    }
  }
  // A TGA has no signature: the same bytes under another name are nothing.
  WriteAll(in_ / "a.dat", cases[9].bytes);
  EXPECT_EQ(pack::SniffContent((in_ / "a.dat").string()), ContentKind::Unknown);
}

TEST(PackChecks, ClosestNamesByEditDistance) {
  // Upper and lower case count as equal, so the extra "l" is the one edit. A swap of neighbours
  // counts as two edits, which gives 2 for "Captoin", and an empty text is as far away as the
  // other is long.
  EXPECT_EQ(pack::EditDistance("ImageIntervall", "imageinterval"), 1u);
  EXPECT_EQ(pack::EditDistance("Captoin", "Caption"), 2u);
  EXPECT_EQ(pack::EditDistance("", "Set"), 3u);
  EXPECT_EQ(pack::EditDistance("kitten", "sitting"), 3u);
}

// The command line prints each warning on its own line of standard error and,
// with --strict, ends with status 1 and no saver.
TEST_F(PackWarningTest, CommandLineWarnsAndStrictRefuses) {
  WriteAll(in_ / "notes.txt", kText);
  auto run = [&](const std::string& extra) {
    // The paths stand in single quotes for the shell, so blanks in them do no harm. Standard error
    // is merged into standard output because popen() reads that alone.
    const std::string command = std::string("'") + MORVEL_PACK_EXE + "' --quiet --runtime '" + (in_ / "runtime").string() +
                                "' --output '" + Output().string() + "' --picture '" + (in_ / "good.jpg").string() +
                                "' --picture '" + (in_ / "notes.txt").string() + "' " + extra + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // Reads to the end before pclose(), which waits for the program: closing the pipe early could
    // cut off its output or end it with a signal.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit; -1 marks any other end and equals
    // neither expected status.
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  };
  const std::string line = "morvel-pack: warning: " + (in_ / "notes.txt").string() + ": not a picture by its content";

  // The strict run comes first, while no saver exists, so the check below shows that it wrote
  // none. The plain run then creates one from the same inputs.
  const auto [strictStatus, strictOutput] = run("--strict");
  EXPECT_EQ(strictStatus, 1);
  // rfind() with position 0 looks at the start alone: the warning must be the very first output.
  EXPECT_EQ(strictOutput.rfind(line, 0), 0u) << strictOutput;
  // The newline in front shows that the summary starts a line of its own.
  EXPECT_NE(strictOutput.find("\nmorvel-pack: 1 warning and --strict: nothing written\n"), std::string::npos)
      << strictOutput;
  EXPECT_FALSE(fs::exists(Output()));

  const auto [status, output] = run("");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output.rfind(line, 0), 0u) << output;
  EXPECT_TRUE(fs::exists(Output()));
}

}  // namespace
}  // namespace morvel::test
