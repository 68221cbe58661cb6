// Finding the package in the program file and extracting its items.
#include "core/Package.h"

#include "PackageFixture.h"
#include "platform/sys/Files.h"

namespace morvel::test {
namespace {

using PackageTest = PackageSandbox;

TEST_F(PackageTest, ProgramWithoutMarkerRunsWithoutPackage) {
  // 200000 bytes are more than the stretch searched for a marker, so the search runs its full
  // length and finds nothing.
  Install(Noise(200000, 3));
  Start();
  EXPECT_FALSE(State().PackagePresent);
  EXPECT_FALSE(State().StandaloneShow);
  EXPECT_TRUE(State().SettingsFilePath.empty());
  EXPECT_TRUE(Listing(Extraction()) == std::set<std::string>{"tmp"});
}

TEST_F(PackageTest, MarkerCountsOnlyWithinTheFinal150000Bytes) {
  // A tail archive padded so that the marker stands exactly 150000 bytes before the
  // end; one more character in the settings file name moves it out of reach.
  auto packageWithPad = [&](const std::string& name, size_t pad) {
    // Stored, not compressed, so that each byte of padding adds exactly one byte to the archive.
    std::string tail =
        ZipBytes(root_ / "scratch", {{"a.ini", "[Set]\r\n"}, {"pad", Noise(pad, 4)}}, ZipMethod::Store);
    return std::string(kPackageMarker) + name + "**" + tail;
  };
  // Everything but the padding has a fixed size, measured with a trial of 140000 bytes: if the
  // trial came to 140300, the padding would be 149700 and the whole 150000. Adding before
  // subtracting keeps the unsigned value from wrapping below zero.
  const size_t pad = 140000 + 150000 - packageWithPad("a.ini", 140000).size();
  const std::string inReach = packageWithPad("a.ini", pad);
  ASSERT_EQ(inReach.size(), 150000u);

  Install(Noise(5000, 5) + inReach);
  Start();
  EXPECT_TRUE(State().PackagePresent);
  EXPECT_EQ(State().SettingsFilePath, Extraction().string() + "/a.ini");
  EXPECT_TRUE(fs::exists(Extraction() / "a.ini"));

  ClosePackage();
  ResetState();
  PrepareFolders();
  // The name in the header is one character longer, so the marker now starts 150001 bytes before
  // the end.
  const std::string outOfReach = packageWithPad("xa.ini", pad);
  ASSERT_EQ(outOfReach.size(), 150001u);
  Install(Noise(5000, 5) + outOfReach);
  Start();
  EXPECT_FALSE(State().PackagePresent);
}

TEST_F(PackageTest, UnpacksTheSettingsFileAndKeepsTheProgramFileOpen) {
  SaverSpec saver;
  saver.items = {{"Sea**1.jpg", "Sea=1.jpg", Noise(30000, 6)}};
  const fs::path program = Install(Compose(saver));
  Start();
  ASSERT_TRUE(State().PackagePresent);
  EXPECT_EQ(State().SettingsFilePath, Extraction().string() + "/saver.ini");
  EXPECT_TRUE(fs::exists(Extraction() / "saver.ini~"));
  EXPECT_EQ(State().BuiltInSettings.ReadInteger("Set", "ImageInterval", 0), 7);

  // The items stay readable after the program file is deleted from its folder.
  fs::remove(program);
  // The file no longer has a name, but its data last as long as the handle kept since start-up.
  // Opening it again by path would fail here.
  ExtractItem("Sea**1.jpg", (Extraction() / "Sea=1.jpg").string(), "");
  EXPECT_EQ(ReadAll(Extraction() / "Sea=1.jpg"), saver.items[0].bytes);
}

TEST_F(PackageTest, StandaloneShowOnlyForAnExeName) {
  struct Case {
    const char* fileName;
    bool standalone;
  } cases[] = {{"SHOW.EXE", true}, {"show.exe", true}, {"SHOW.SCR", false}, {"show", false}, {"exe.scr", false}};
  const std::string saver = Compose(SaverSpec{});
  for (const Case& c : cases) {
    ClosePackage();
    ResetState();
    PrepareFolders();
    Install(saver, c.fileName);
    Start();
    EXPECT_TRUE(State().PackagePresent) << c.fileName;
    EXPECT_EQ(State().StandaloneShow, c.standalone) << c.fileName;
  }
  // Without a package an ".EXE" is an ordinary saver.
  ClosePackage();
  ResetState();
  Install(Noise(1000, 7), "SHOW.EXE");
  Start();
  EXPECT_FALSE(State().StandaloneShow);
}

TEST_F(PackageTest, DamagedHeadersRunWithoutPackageAndWriteNothing) {
  // The archive itself is intact, so in each case the header is what stops start-up.
  const std::string tail = ZipBytes(root_ / "scratch", {{"saver.ini", "[Set]\r\n"}});
  const std::string cases[] = {
      std::string(kPackageMarker) + "saver.ini" + tail,           // no "**" after the name
      std::string(kPackageMarker) + "../../escape.ini**" + tail,  // a folder part in the name
      std::string(kPackageMarker) + "sub/saver.ini**" + tail,
      std::string(kPackageMarker) + "..**" + tail,
      std::string(kPackageMarker) + "**" + tail,                  // no name at all
  };
  for (const std::string& package : cases) {
    ClosePackage();
    ResetState();
    PrepareFolders();
    Install(Noise(3000, 8) + package);
    // Taken over the whole test folder: from runtime/Morvel, "../../escape.ini" would land
    // directly in root_ and appear in the second listing.
    const auto before = Listing(root_);
    Start();
    EXPECT_FALSE(State().PackagePresent) << package.substr(0, 30);
    EXPECT_EQ(Listing(root_), before) << package.substr(0, 30);
  }
}

TEST_F(PackageTest, TruncatedTailArchiveFailsCleanly) {
  const std::string saver = Compose(SaverSpec{});
  // A ZIP without a comment ends in a 22-byte end record. Cutting 1 byte damages it, 22 removes it
  // whole, and 60 also takes part of the directory before it. The marker and name are intact, so
  // this raises an error, while a damaged header just means no package.
  for (size_t cut : {size_t{1}, size_t{22}, size_t{60}}) {
    ClosePackage();
    ResetState();
    PrepareFolders();
    Install(saver.substr(0, saver.size() - cut));
    EXPECT_THROW(LocatePackage(), ZipError) << cut;
    EXPECT_FALSE(fs::exists(Extraction() / "saver.ini")) << cut;
  }
}

// Composes a saver with four items and starts from it. Tests refer to items by index, so their
// order matters: offsets_[0] and spec_.items[0] belong to a.jpg, and spec_.items[3] is the decoder
// library.
class ExtractItemTest : public PackageSandbox {
 protected:
  void SetUp() override {
    PackageSandbox::SetUp();
    // A plain item has no archive, so its member name stays empty. The third item's member climbs
    // two folders, which from runtime/Morvel would be root_.
    spec_.items = {
        {"a.jpg", "a.jpg", Noise(20000, 10)},
        {"notes.txt", "", "plain bytes\n", true},
        {"evil.jpg", "../../evil.jpg", "climbs"},
        {"MPEGDLL.DLL", "MPEGDLL.DLL", Noise(5000, 11)},
    };
    saver_ = Compose(spec_, &offsets_);
    Install(saver_);
    Start();
    ASSERT_TRUE(State().PackagePresent);
  }

  // Settings with the items' offsets replaced.
  void SetOffsets(const std::string& name, int64_t first, int64_t end) {
    // Changes the settings in memory, where ExtractItem looks the offsets up; the saver file keeps
    // its bytes.
    State().BuiltInSettings.WriteInteger("zippos", name + "_1", static_cast<int32_t>(first));
    State().BuiltInSettings.WriteInteger("zippos", name + "_2", static_cast<int32_t>(end));
  }

  SaverSpec spec_;
  std::string saver_;
  std::vector<std::pair<int64_t, int64_t>> offsets_;
};

TEST_F(ExtractItemTest, ArchivedItemIsUnpackedAndPlainItemCopied) {
  ExtractItem("a.jpg", (Extraction() / "a.jpg").string(), "");
  EXPECT_EQ(ReadAll(Extraction() / "a.jpg"), spec_.items[0].bytes);
  // The raw bytes taken from the saver stay beside the result under the name with "~": the whole
  // one-member archive here, the file's own bytes for a plain item.
  EXPECT_EQ(ReadAll(Extraction() / "a.jpg~"), saver_.substr(offsets_[0].first, offsets_[0].second - offsets_[0].first));

  ExtractItem("notes.txt", (Extraction() / "notes.txt").string(), "");
  EXPECT_EQ(ReadAll(Extraction() / "notes.txt"), "plain bytes\n");
  EXPECT_EQ(ReadAll(Extraction() / "notes.txt~"), "plain bytes\n");

  // An archived item lands in the folder it is given, under its member's name.
  ExtractItem("a.jpg", (Extraction() / "a.jpg").string(), (root_ / "elsewhere").string());
  EXPECT_EQ(ReadAll(root_ / "elsewhere" / "a.jpg"), spec_.items[0].bytes);
}

TEST_F(ExtractItemTest, MemberNamedOutsideStaysInsideTheFolder) {
  const auto outside = Listing(root_ / "runtime");
  ExtractItem("evil.jpg", (Extraction() / "evil.jpg").string(), "");
  EXPECT_EQ(ReadAll(Extraction() / "evil.jpg"), "climbs");
  EXPECT_FALSE(fs::exists(root_ / "evil.jpg"));
  EXPECT_FALSE(fs::exists(root_ / "runtime" / "evil.jpg"));
}

TEST_F(ExtractItemTest, ItemsWithoutUsableOffsetsWriteNothing) {
  // An end offset may equal `size`, one past the last byte, so size + 1 is the smallest end
  // outside the file.
  const auto size = static_cast<int64_t>(saver_.size());
  struct Case {
    const char* what;
    int64_t first, end;
  } cases[] = {
      {"no keys", 0, 0},
      {"first missing", 0, offsets_[0].second},
      {"end past the file", offsets_[0].first, size + 1},
      {"both past the file", size + 10, size + 20},
      {"end before first", offsets_[0].second, offsets_[0].first},
      {"empty", offsets_[0].first, offsets_[0].first},
      {"negative", -5, offsets_[0].second},
  };
  for (const Case& c : cases) {
    SetOffsets("a.jpg", c.first, c.end);
    // SetOffsets has just written zeros; deleting the keys turns this case into one where they are
    // missing altogether.
    if (c.first == 0 && c.end == 0) {
      State().BuiltInSettings.DeleteKey("zippos", "a.jpg_1");
      State().BuiltInSettings.DeleteKey("zippos", "a.jpg_2");
    }
    const auto before = Listing(root_);
    EXPECT_NO_THROW(ExtractItem("a.jpg", (Extraction() / "a.jpg").string(), "")) << c.what;
    EXPECT_EQ(Listing(root_), before) << c.what;
  }
  ExtractItem("never-packed.jpg", (Extraction() / "never-packed.jpg").string(), "");
  EXPECT_FALSE(fs::exists(Extraction() / "never-packed.jpg~"));
}

TEST_F(ExtractItemTest, DamagedItemArchiveRaises) {
  // Offsets that cut the item's archive short: the archive cannot be read.
  SetOffsets("a.jpg", offsets_[0].first, offsets_[0].second - 30);
  // These offsets are in order and inside the file, so ExtractItem accepts them and the shortened
  // archive is what fails: the 30 missing bytes include the 22-byte end record. Unusable offsets
  // are passed over without an error, but an unreadable archive raises one.
  EXPECT_THROW(ExtractItem("a.jpg", (Extraction() / "a.jpg").string(), ""), ZipError);
  EXPECT_FALSE(fs::exists(Extraction() / "a.jpg"));
}

TEST_F(ExtractItemTest, DecoderLibraryGoesToTheSystemFolderOnce) {
  ExtractDecoderLibrary();
  EXPECT_EQ(ReadAll(System() / "MPEGDLL.DLL"), spec_.items[3].bytes);
  EXPECT_TRUE(fs::exists(Extraction() / "MPEGDLL.DLL~"));

  // Present already: left as it is, nothing extracted.
  WriteAll(System() / "MPEGDLL.DLL", "installed");
  // Removed so that its return would betray a second extraction.
  fs::remove(Extraction() / "MPEGDLL.DLL~");
  ExtractDecoderLibrary();
  EXPECT_EQ(ReadAll(System() / "MPEGDLL.DLL"), "installed");
  EXPECT_FALSE(fs::exists(Extraction() / "MPEGDLL.DLL~"));
}

TEST_F(PackageTest, PlainDecoderLibraryGoesToTheSystemFolderToo) {
  SaverSpec saver;
  saver.items = {{"MPEGDLL.DLL", "", "library bytes", true}};
  Install(Compose(saver));
  Start();
  // Extraction has to create the system folder itself.
  fs::remove_all(System());
  ExtractDecoderLibrary();
  EXPECT_EQ(ReadAll(Extraction() / "MPEGDLL.DLL"), "library bytes");
  EXPECT_EQ(ReadAll(System() / "MPEGDLL.DLL"), "library bytes");
  // Removed so that the last check can tell whether the call without a package puts it back.
  fs::remove(System() / "MPEGDLL.DLL");

  // Without a package nothing is extracted.
  ClosePackage();
  ResetState();
  PrepareFolders();
  ExtractDecoderLibrary();
  EXPECT_FALSE(fs::exists(System() / "MPEGDLL.DLL"));
}

TEST_F(PackageTest, InstallFolderFromTheUserSettingsOrTheDataFolder) {
  // Expected results end in exactly one "/": "/opt/shows" gains it and "/opt/pro/" keeps its own.
  const std::string data = (root_ / "data" / "morvel").string() + "/";
  struct Case {
    const char* what;
    const char* registry;
    // Whether "Zideviredod Oru" exists in the data folder; if so, it is preferred to "Screensaver"
    // when the registry gives no path.
    bool zideviredodExists;
    std::string expected;
  } cases[] = {
      {"no registry", "", false, data + "Screensaver/"},
      {"no registry, named folder present", "", true, data + "Zideviredod Oru/"},
      {"own key", "[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset]\n@=\"/opt/shows\"\n"
                  "[HKEY_CURRENT_USER\\Software\\Quenfor\\MorvelPro]\n@=\"/opt/pro\"\n", false, "/opt/shows/"},
      {"builder key", "[HKEY_CURRENT_USER\\Software\\Quenfor\\MorvelPro]\n@=\"/opt/pro/\"\n", false, "/opt/pro/"},
      {"windows value", "[HKEY_CURRENT_USER\\Software\\Quenfor\\MorvelPro]\n@=\"D:\\\\Shows\"\n", false, "D:/Shows/"},
      // The own key decides even when its value is too short; the builder's is not asked.
      {"own key empty", "[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset]\n@=\"\"\n"
                        "[HKEY_CURRENT_USER\\Software\\Quenfor\\MorvelPro]\n@=\"/opt/pro\"\n", false, data + "Screensaver/"},
      {"value not text", "[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset]\n@=dword:00000001\n", false,
       data + "Screensaver/"},
  };
  for (const Case& c : cases) {
    // Rewritten for each case, so FindInstallFolder has to read it afresh. In the Windows case the
    // file holds "D:\\Shows" with the doubled backslash of registry text, which means D:\Shows and
    // is returned as "D:/Shows/".
    WriteAll(root_ / "registry.reg", std::string("REGEDIT4\n\n") + c.registry);
    fs::remove_all(root_ / "data");
    if (c.zideviredodExists) fs::create_directories(root_ / "data" / "morvel" / "Zideviredod Oru");
    EXPECT_EQ(FindInstallFolder("Sunset"), c.expected) << c.what;
  }
}

TEST_F(PackageTest, CleaningRemovesFilesAndKeepsFolders) {
  // tmp/t1 goes while sub/kept stays: files directly in the extraction folder and in tmp are
  // removed, but not those in another subfolder.
  for (const char* file : {"a.jpg", "a.jpg~", "saver.ini", "tmp/t1"}) WriteAll(Extraction() / file, "x");
  fs::create_directories(Extraction() / "sub");
  WriteAll(Extraction() / "sub" / "kept", "x");
  // Deleting a file takes write permission on its folder, not on the file, so even a file without
  // permissions has to go.
  fs::permissions(Extraction() / "a.jpg", fs::perms::none, fs::perm_options::replace);
  CleanExtractionFolder();
  EXPECT_EQ(Listing(Extraction()), (std::set<std::string>{"tmp", "sub", "sub/kept"}));
}

}  // namespace
}  // namespace morvel::test
