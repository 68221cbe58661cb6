// Media lists and the resolution of list entries, with and without a package.
#include "core/MediaLists.h"

#include <map>
#include <numeric>

#include "PackageFixture.h"

namespace morvel::test {
namespace {

using MediaListsTest = PackageSandbox;

TEST_F(MediaListsTest, LoadListKeepsSwitchedOnEntriesInFileOrder) {
  // "yes" is not an integer and still leaves its entry switched on, while "0x0" parses as zero and
  // switches d.jpg off. The resource entry drops out because there is no package to take it from.
  State().BuiltInSettings.LoadFromText(
      "[Pictures]\r\na.jpg=1\r\nb.jpg=0\r\nc.jpg=1\r\nC:\\Pics\\Sea**1.jpg=yes\r\n"
      "(Resource) morvelbanner.jpg=1\r\nd.jpg=0x0\r\n[Music]\r\nsong.mp3=1\r\n");
  // The old content shows that LoadList() replaces the list and does not append to it; the Web
  // section is absent and must therefore empty it.
  std::vector<std::string> list = {"left over"};
  LoadList("Pictures", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a.jpg", "c.jpg", "C:\\Pics\\Sea**1.jpg"}));
  LoadList("Music", list);
  EXPECT_EQ(list, (std::vector<std::string>{"song.mp3"}));
  LoadList("Web", list);
  EXPECT_TRUE(list.empty());
}

TEST_F(MediaListsTest, ResourceEntriesAreExtractedAtLoadAndNotListed) {
  SaverSpec saver;
  saver.items = {
      {"morvelbanner.jpg", "morvelbanner.jpg", Noise(3000, 20)},
      {"read**me.txt", "", "plain resource", true},
      {"../../x", "", "hostile", true},
      {"..", "", "dots", true},
  };
  saver.settings =
      "[Pictures]\r\n(Resource) morvelbanner.jpg=1\r\na.jpg=1\r\n[Web]\r\n(External) read**me.txt=1\r\n"
      "[Music]\r\n(Resource) ../../x=1\r\n(Resource) ..=1\r\n";
  Install(Compose(saver));
  Start();
  ASSERT_TRUE(State().PackagePresent);
  const auto outside = Listing(root_ / "runtime");

  TSaverSetting& setting = State().Setting;
  // The three lists are loaded for their side effect as well: taking a "(Resource)" or
  // "(External)" entry out of the package happens inside LoadList().
  LoadList("Pictures", setting.PictureList);
  LoadList("Web", setting.WebList);
  LoadList("Music", setting.MusicList);
  EXPECT_EQ(setting.PictureList, (std::vector<std::string>{"a.jpg"}));
  EXPECT_TRUE(setting.WebList.empty());
  EXPECT_TRUE(setting.MusicList.empty());
  EXPECT_EQ(ReadAll(Extraction() / "morvelbanner.jpg"), saver.items[0].bytes);
  // "=" separates key from value in the settings, so an entry writes it as "**"; the extracted
  // file gets the real character.
  EXPECT_EQ(ReadAll(Extraction() / "read=me.txt"), "plain resource");
  // "../../x" is written under its bare name, inside the extraction folder.
  EXPECT_EQ(ReadAll(Extraction() / "x"), "hostile");
  EXPECT_FALSE(fs::exists(root_ / "x"));
  EXPECT_FALSE(fs::exists(root_ / "runtime" / "x"));
  EXPECT_FALSE(fs::exists(root_ / "runtime" / "x~"));
}

TEST_F(MediaListsTest, ResourceEntriesWithoutPackageAreDropped) {
  State().BuiltInSettings.LoadFromText("[Pictures]\r\n(Resource) banner.jpg=1\r\na.jpg=1\r\n");
  // The listing before and after shows that dropping the entry leaves no file or folder behind.
  const auto before = Listing(root_);
  LoadList("Pictures", State().Setting.PictureList);
  EXPECT_EQ(State().Setting.PictureList, (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(Listing(root_), before);
}

TEST_F(MediaListsTest, ShuffleOnlyTheListsThatAskForIt) {
  std::vector<std::string> entries(60);
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = "p" + std::to_string(i) + ".jpg";
  TSaverSetting& setting = State().Setting;
  // Of the values tried, 2 alone asks for a shuffle; 0 and 1 keep the file order. The music list
  // has no such setting here and must stay in order in all three passes.
  for (int sequence : {0, 1, 2}) {
    // All lists are refilled on each pass, so a pass never starts from what the one before it
    // left.
    setting.PictureList = setting.FlashList = setting.VideoList = setting.WebList = setting.MusicList = entries;
    setting.ImageSequence = setting.FlashSequence = setting.VideoSequence = setting.WebSequence =
        static_cast<uint8_t>(sequence);
    ShuffleLists();
    EXPECT_EQ(setting.MusicList, entries);
    for (const auto* list : {&setting.PictureList, &setting.FlashList, &setting.VideoList, &setting.WebList}) {
      if (sequence != 2) {
        EXPECT_EQ(*list, entries) << sequence;
        continue;
      }
      // A permutation: every entry once. Sixty entries left in order by chance is
      // not a thing that happens.
      EXPECT_NE(*list, entries);
      // Both sides are sorted as text, where "p10.jpg" comes before "p2.jpg", so the numeric order
      // of `entries` could not serve as the expected value.
      auto sorted = *list;
      std::sort(sorted.begin(), sorted.end());
      auto expected = entries;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(sorted, expected);
    }
  }
  std::vector<std::string> empty;
  // Zero entries is an edge case of its own: size() - 1 on an empty vector wraps around to a huge
  // number.
  ShuffleList(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(ShuffleListTest, EveryOrderIsEquallyLikely) {
  // 30000 shuffles of three entries: each of the six orders about 5000 times. The
  // bound is over five standard deviations, and a shuffle that swaps each entry
  // with any place (4/27 and 5/27 of the time) lands over 550 away.
  std::map<std::vector<std::string>, int> seen;
  // The count of one order has a standard deviation of sqrt(30000 * 1/6 * 5/6), about 64.5, so 350
  // is about 5.4 of them. The biased shuffle would give about 4444 or 5556, which is some 556 away
  // from 5000 and well outside the bound.
  for (int i = 0; i < 30000; ++i) {
    std::vector<std::string> list = {"a", "b", "c"};
    ShuffleList(list);
    ++seen[list];
  }
  // This must come before the loop: an order that never turned up has no entry in the map, so the
  // loop would not notice it.
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, 5000, 350) << order[0] << order[1] << order[2];
}

TEST(StripPrefixTest, RemovesOnlyALeadingPrefix) {
  std::string entry = "(URL) http://x";
  // The result is the stripped text in both modes; the last argument decides whether the entry
  // itself is changed too. Stripping an entry that has lost its prefix changes nothing, so a
  // repeated call does no harm.
  EXPECT_EQ(StripPrefix(entry, "(URL) ", false), "http://x");
  EXPECT_EQ(entry, "(URL) http://x");
  EXPECT_EQ(StripPrefix(entry, "(URL) ", true), "http://x");
  EXPECT_EQ(entry, "http://x");
  EXPECT_EQ(StripPrefix(entry, "(URL) ", true), "http://x");
  std::string inner = "a (URL) b";
  EXPECT_EQ(StripPrefix(inner, "(URL) ", true), "a (URL) b");
}

// Entries that need no package and behave the same with or without one.
TEST_F(MediaListsTest, AddressesFoldersAndResources) {
  fs::create_directories(root_ / "pics");
  fs::create_directories(root_ / "cwd");
  WriteAll(root_ / "cwd" / "res.jpg", "r");
  // The working directory belongs to the whole process, so it is saved here and put back below.
  // The checks in between are EXPECT, not ASSERT, so that a failure still reaches the line that
  // restores it.
  const fs::path oldCwd = fs::current_path();
  fs::current_path(root_ / "cwd");
  const std::string pics = (root_ / "pics").string();
  struct Case {
    std::string entry;
    bool found;
    std::string resolved;
  } cases[] = {
      {"http://example.org/a.jpg", true, "http://example.org/a.jpg"},
      {"(URL) http://example.org/?q**1", true, "http://example.org/?q=1"},
      {"(URL) " + pics + "/missing.jpg", false, pics + "/missing.jpg"},
      {pics + "/", true, pics + "/"},
      {"(Favorites) " + pics + "\\", true, pics + "\\"},
      {"(Favorites) " + pics + "/nothing/", false, pics + "/nothing/"},
      {"(Resource) res.jpg", true, "(Resource) res.jpg"},
      {"(External) res.jpg", true, "(External) res.jpg"},
      {"(Resource) other.jpg", false, "(Resource) other.jpg"},
      {"", false, ""},
  };
  for (bool package : {false, true}) {
    // The flag is set by hand with no package installed, which is enough here because these
    // entries must not depend on one.
    State().PackagePresent = package;
    for (const Case& c : cases) {
      // ResolveEntry() rewrites its argument, so it gets a copy and the case stays intact for the
      // second pass. The text is rewritten on failure too: "(URL) " is cut from the missing file's
      // entry although the result is false. Resource entries keep their prefix either way.
      std::string entry = c.entry;
      EXPECT_EQ(ResolveEntry(entry), c.found) << c.entry;
      EXPECT_EQ(entry, c.resolved) << c.entry;
    }
  }
  fs::current_path(oldCwd);
  // Nothing but the "tmp" entry may be in the extraction folder, so none of the cases extracted a
  // file.
  EXPECT_TRUE(Listing(Extraction()) == std::set<std::string>{"tmp"});
}

TEST_F(MediaListsTest, BareNameWithoutPackageTriesFourPlacesInOrder) {
  const fs::path program = root_ / "bin";
  const fs::path install = root_ / "install";
  // Both folder settings end in a slash. The expected paths are compared as text, so a doubled
  // slash in a resolved entry would fail the test.
  State().ProgramFolder = program.string() + "/";
  State().InstallFolder = install.string() + "/";
  // The array is in search order, and the loops below rely on that.
  const fs::path places[] = {program / "sample" / "beach.jpg", install / "beach.jpg",
                             install / "sample" / "beach.jpg", program / "beach.jpg"};
  for (const fs::path& place : places) fs::create_directories(place.parent_path());
  // Remove the places from the front one at a time: each time the next one wins.
  for (const fs::path& place : places) WriteAll(place, place.string());
  // In the first pass all four files exist and the sample folder wins; in the last pass only the
  // one directly in the program folder is left.
  for (const fs::path& expected : places) {
    std::string entry = "beach.jpg";
    EXPECT_TRUE(ResolveEntry(entry)) << expected;
    EXPECT_EQ(entry, expected.string());
    // A path written on Windows cannot exist here; its file name is looked for in the
    // last three places (the sample folder is only for bare names).
    if (expected != places[0]) {
      entry = "C:\\Pics\\beach.jpg";
      EXPECT_TRUE(ResolveEntry(entry)) << expected;
      EXPECT_EQ(entry, expected.string());
    }
    fs::remove(expected);
  }
  std::string entry = "beach.jpg";
  EXPECT_FALSE(ResolveEntry(entry));
  // When nothing is found the entry still becomes a full path, that of the first place tried.
  EXPECT_EQ(entry, (program / "sample" / "beach.jpg").string());

  // Folder parts of a relative entry stay below "sample"; an absolute one is used as it is.
  WriteAll(program / "sample" / "beach.jpg", "x");
  fs::create_directories(program / "sample" / "sub");
  WriteAll(program / "sample" / "sub" / "b=1.jpg", "x");
  // The backslash becomes a folder separator and "**" becomes "=", giving sub/b=1.jpg below the
  // sample folder.
  entry = "sub\\b**1.jpg";
  EXPECT_TRUE(ResolveEntry(entry));
  EXPECT_EQ(entry, (program / "sample" / "sub" / "b=1.jpg").string());
  entry = "(File) " + (program / "sample" / "beach.jpg").string();
  EXPECT_TRUE(ResolveEntry(entry));
  EXPECT_EQ(entry, (program / "sample" / "beach.jpg").string());
}

// Installs and starts a saver with two sound items and one damaged item, so each test can go
// straight to resolving entries.
class ResolvePackagedTest : public PackageSandbox {
 protected:
  void SetUp() override {
    PackageSandbox::SetUp();
    spec_.items = {
        {"Sea**1.jpg", "Sea=1.jpg", Noise(40000, 30)},
        {"song.mp3", "", Noise(9000, 31), true},
        {"broken.jpg", "broken.jpg", Noise(500, 32)},
    };
    // Compose() reports a pair of offsets for each item, in the order of spec_.items; index 2
    // below is therefore broken.jpg.
    std::vector<std::pair<int64_t, int64_t>> offsets;
    const std::string saver = Compose(spec_, &offsets);
    Install(saver);
    Start();
    ASSERT_TRUE(State().PackagePresent);
    // Cut the last item short so that its archive is damaged.
    State().BuiltInSettings.WriteInteger("zippos", "broken.jpg_2", static_cast<int32_t>(offsets[2].second - 40));
  }
  // Kept as a member so that tests can compare extracted files with the bytes that were packed.
  SaverSpec spec_;
};

TEST_F(ResolvePackagedTest, FileEntriesComeOutOfThePackageUnderTheirFileName) {
  // The folder part is from another system and plays no part in finding the item; "Sea**1.jpg" is
  // matched, and the file comes out as "Sea=1.jpg".
  std::string entry = "(File) C:\\Pics\\Sea**1.jpg";
  EXPECT_TRUE(ResolveEntry(entry));
  EXPECT_EQ(entry, (Extraction() / "Sea=1.jpg").string());
  EXPECT_EQ(ReadAll(entry), spec_.items[0].bytes);

  entry = "song.mp3";
  EXPECT_TRUE(ResolveEntry(entry));
  EXPECT_EQ(ReadAll(Extraction() / "song.mp3"), spec_.items[1].bytes);

  // An absolute path that does not exist here falls back to its file name in the package.
  entry = "/home/someone/music/song.mp3";
  EXPECT_TRUE(ResolveEntry(entry));
  EXPECT_EQ(entry, (Extraction() / "song.mp3").string());
}

TEST_F(ResolvePackagedTest, AnExtractedFileIsNeverExtractedAgain) {
  std::string entry = "C:\\Pics\\Sea**1.jpg";
  // This first call puts the file in the extraction folder. It is an ASSERT because the rest means
  // nothing without that.
  ASSERT_TRUE(ResolveEntry(entry));
  // A changed file (or one an earlier run left behind) is used as it is.
  WriteAll(Extraction() / "Sea=1.jpg", "left by an earlier run");
  // Removing any "~" file first gives the last check its meaning: if one is there afterwards, the
  // second call made it. fs::remove() does not mind if there is none.
  fs::remove(Extraction() / "Sea=1.jpg~");
  // The first call replaced the entry with its extracted path, so the original text has to be set
  // again.
  entry = "C:\\Pics\\Sea**1.jpg";
  EXPECT_TRUE(ResolveEntry(entry));
  EXPECT_EQ(ReadAll(entry), "left by an earlier run");
  EXPECT_FALSE(fs::exists(Extraction() / "Sea=1.jpg~"));
}

TEST_F(ResolvePackagedTest, MissingDamagedAndHostileItemsResolveFalse) {
  const auto before = Listing(root_);
  // The last two entries have ".." as their file name, which would point at the parent of the
  // extraction folder. Comparing the listing after each entry ties a stray file to the entry that
  // caused it.
  for (std::string entry : {"(File) C:\\Pics\\absent.jpg", "absent.jpg", "C:\\..", "(File) .."}) {
    EXPECT_FALSE(ResolveEntry(entry)) << entry;
    EXPECT_EQ(Listing(root_), before) << entry;
  }
  std::string entry = "broken.jpg";
  EXPECT_FALSE(ResolveEntry(entry));
  // A damaged item must not leave a partial file under its final name, since a file found there is
  // used as it is by later calls.
  EXPECT_FALSE(fs::exists(Extraction() / "broken.jpg"));
}

}  // namespace
}  // namespace morvel::test
