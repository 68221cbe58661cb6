// ZIP unpacking: names never leave the target folder, damaged archives fail cleanly.
#include "platform/sys/Zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace morvel {
namespace {

// Builds archives with ZipWriter, unpacks them with UnzipAll or UnzipMember, and compares the
// results by content and by folder listing. The fixture gives each test a root folder for its
// archives and an "out" folder below it as the target, so a file that lands beside the target
// shows up too. Damaged and oversized archives are made from valid ones or by tightening the
// limits, and after each refusal the target must be empty.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Paths come relative to the folder and with "/" as separator; the set makes the comparison
// independent of the order in which the directory is read.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).generic_string());
  return names;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("morvel-zip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "out");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Ends in "/", while HostileNamesStayInsideTheFolder passes its target without one, so UnzipAll
  // has to accept both forms.
  std::string Out() const { return (root_ / "out").string() + "/"; }

  fs::path root_;
};

// Both "/" and "\" count as separators, and what follows the last one is judged: "a/.." leaves
// "..", which is no usable name and gives "". An empty result means there is nothing to write.
TEST(SafeMemberNameTest, KeepsOnlyTheBareName) {
  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"a.jpg", "a.jpg"},        {"pics/a.jpg", "a.jpg"}, {"pics\\a.jpg", "a.jpg"},
      {"../x", "x"},             {"..\\..\\x", "x"},      {"/etc/passwd", "passwd"},
      {"C:\\Pics\\Sea=1.jpg", "Sea=1.jpg"},               {"..", ""},
      {".", ""},                 {"pics/", ""},           {"", ""},
      {"a/..", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeMemberName(c.stored), c.expected) << c.stored;
}

TEST_F(ZipTest, UnpacksEveryMemberUnderItsBareNameReplacingOldFiles) {
  std::string big(300000, '\0');
  // The product is taken in size_t: for the last index it is about 2.37 billion, too much for a
  // 32-bit int.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  {
    ZipWriter writer((root_ / "a.zip").string());
    writer.AddBytes("first.txt", "one");
    // The same bytes go in stored here and with the default method as big.bin, so both ways of
    // reading a member are compared with one source.
    writer.AddBytes("pics/Sea=1.jpg", big, ZipMethod::Store);
    // A folder entry has no bare name, so it is neither returned nor created.
    writer.AddBytes("songs/", "");
    writer.AddBytes("big.bin", big);
    writer.Commit();
  }
  // Longer than the new content, so an overwrite without truncation would leave a visible tail
  // after "one".
  WriteAll(root_ / "out" / "first.txt", "an older and longer file");

  std::vector<std::string> names = UnzipAll((root_ / "a.zip").string(), Out());
  EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "Sea=1.jpg", "big.bin"}));
  EXPECT_EQ(ReadAll(root_ / "out" / "first.txt"), "one");
  EXPECT_EQ(ReadAll(root_ / "out" / "Sea=1.jpg"), big);
  EXPECT_EQ(ReadAll(root_ / "out" / "big.bin"), big);
  EXPECT_EQ(Listing(root_ / "out"), (std::set<std::string>{"first.txt", "Sea=1.jpg", "big.bin"}));
}

TEST_F(ZipTest, HostileNamesStayInsideTheFolder) {
  // The target is two levels below root_, so "../x" taken literally would give out/x, and
  // "deep/../../z" would give out/z. Both places are inside the listing that is compared.
  fs::create_directories(root_ / "out" / "deep");
  {
    ZipWriter writer((root_ / "evil.zip").string());
    writer.AddBytes("../x", "up one");
    writer.AddBytes("..\\..\\y", "up two");
    writer.AddBytes("/tmp/abs", "absolute");
    writer.AddBytes("..", "dots");
    writer.AddBytes("deep/../../z", "z");
    writer.Commit();
  }
  // Taken after evil.zip is written, so the archive is in both listings and cancels out.
  auto before = Listing(root_);
  std::vector<std::string> names = UnzipAll((root_ / "evil.zip").string(), (root_ / "out" / "deep").string());
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "abs", "z"}));
  auto after = Listing(root_);
  for (const char* added : {"out/deep/x", "out/deep/y", "out/deep/abs", "out/deep/z"}) {
    EXPECT_EQ(after.count(added), 1u) << added;
    after.erase(added);
  }
  // With the four expected files erased, whatever else differs was written outside the target.
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadAll(root_ / "out" / "deep" / "x"), "up one");
}

TEST_F(ZipTest, DamagedArchivesFailWithoutLeavingFiles) {
  std::string payload;
  for (int i = 0; i < 20000; ++i) payload += "line " + std::to_string(i * 31 % 977) + "\n";
  {
    ZipWriter writer((root_ / "good.zip").string());
    writer.AddBytes("settings.ini", payload);
    writer.Commit();
  }
  const std::string good = ReadAll(root_ / "good.zip");
  // Guards the arithmetic below: good.size() - 10 must not wrap around, and the flipped bytes 60
  // to 119 must exist.
  ASSERT_GT(good.size(), 200u);

  std::vector<std::pair<std::string, std::string>> damaged;
  // The cuts run from an empty file to one that lacks just its last byte, so even the smallest
  // loss at the end has to be noticed.
  for (size_t keep : {size_t{0}, size_t{4}, size_t{30}, good.size() / 2, good.size() - 10, good.size() - 1})
    damaged.push_back({"truncated to " + std::to_string(keep), good.substr(0, keep)});
  std::string flipped = good;
  // A local header takes 30 bytes and the name "settings.ini" another 12, so byte 60 lies well
  // past both, and the headers stay readable while the data does not.
  for (size_t i = 60; i < 120; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  damaged.push_back({"compressed data flipped", flipped});
  damaged.push_back({"not an archive", std::string(5000, 'M')});

  for (const auto& [what, bytes] : damaged) {
    WriteAll(root_ / "bad.zip", bytes);
    EXPECT_THROW(UnzipAll((root_ / "bad.zip").string(), Out()), ZipError) << what;
    // "out" is not emptied between the cases, so each one also relies on those before it having
    // left nothing.
    EXPECT_TRUE(fs::is_empty(root_ / "out")) << what;
  }
  EXPECT_THROW(UnzipAll((root_ / "missing.zip").string(), Out()), ZipError);
}

TEST_F(ZipTest, UnzipMemberWritesOnlyTheMemberAskedFor) {
  {
    ZipWriter writer((root_ / "item.zip").string());
    writer.AddBytes("other.txt", "other");
    writer.AddBytes("pics/a.jpg", "first a");
    writer.AddBytes("a.jpg", "second a");
    writer.AddBytes("b.jpg", "b");
    writer.Commit();
  }
  const std::string zip = (root_ / "item.zip").string();
  // The request is matched against bare names in archive order: "pics/a.jpg" comes first and wins
  // over the later member stored as exactly "a.jpg".
  EXPECT_TRUE(UnzipMember(zip, "a.jpg", Out()));
  EXPECT_EQ(Listing(root_ / "out"), (std::set<std::string>{"a.jpg"}));
  EXPECT_EQ(ReadAll(root_ / "out" / "a.jpg"), "first a");
  // Names that are not bare, or not in the archive, write nothing.
  for (const char* name : {"c.jpg", "", "pics/a.jpg", "../b.jpg", "A.JPG"}) {
    EXPECT_FALSE(UnzipMember(zip, name, Out())) << name;
  }
  EXPECT_EQ(Listing(root_ / "out"), (std::set<std::string>{"a.jpg"}));
}

// Sets the uncompressed size that the local and the central header of every
// member declare: an archive that lies about what it inflates to.
std::string WithDeclaredSize(std::string zip, uint32_t size) {
  // Writes the size, lowest byte first, at a fixed offset from each place where the signature is
  // found: 1000 is 0x3E8 and becomes E8 03 00 00.
  auto patch = [&](const char* signature, size_t offset) {
    for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
      for (int k = 0; k < 4; ++k) zip[at + offset + k] = static_cast<char>(size >> (8 * k));
  };
  // The uncompressed size is at byte 22 of a local header and at byte 24 of a central one. Both
  // are patched so that the two headers agree on the false size.
  patch("PK\x03\x04", 22);
  patch("PK\x01\x02", 24);
  return zip;
}

TEST_F(ZipTest, MembersOverTheLimitsAreRefusedAndLeaveNothing) {
  std::string noise(300000, '\0');  // does not compress
  // A xorshift generator with a fixed start gives the same noise in each run. The start must not
  // be 0, since shifting and xoring zero yields zero for ever.
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  const std::string zeros(1 << 20, '\0');  // deflates about a thousandfold
  auto archive = [&](const std::string& bytes, const std::string& file) {
    ZipWriter writer((root_ / file).string());
    writer.AddBytes("m.bin", bytes);
    writer.Commit();
    return (root_ / file).string();
  };
  const std::string noiseZip = archive(noise, "noise.zip");
  const std::string zerosZip = archive(zeros, "zeros.zip");
  const std::string lyingZip = (root_ / "lying.zip").string();
  // The member still inflates to 1048576 bytes but declares 1000.
  WriteAll(lyingZip, WithDeclaredSize(ReadAll(zerosZip), 1000));

  UnzipLimits open;  // no bound that these members reach
  // Ten times the size of the larger member. With ratioFreeSize just as high, the ratio is not
  // held against either of them.
  open.maxSize = 10 << 20;
  open.ratioFreeSize = 10 << 20;
  // Each case tightens one limit of "open". The noise is 300000 bytes: a maxSize of 300000 passes
  // and 299999 is refused. Lowering ratioFreeSize to 65536 exposes the megabyte of zeros to the
  // ratio check, while the noise passes even a maxRatio of 1 because it does not shrink.
  struct Case {
    const char* what;
    std::string zip;
    UnzipLimits limits;
    bool refused;
  } cases[] = {
      {"within every limit", zerosZip, open, false},
      {"exactly the largest size", noiseZip, [&] { auto l = open; l.maxSize = noise.size(); return l; }(), false},
      {"one byte over the largest size", noiseZip, [&] { auto l = open; l.maxSize = noise.size() - 1; return l; }(), true},
      {"absurd ratio", zerosZip, [&] { auto l = open; l.ratioFreeSize = 64 << 10; return l; }(), true},
      {"ratio of an incompressible member", noiseZip, [&] { auto l = open; l.ratioFreeSize = 1; l.maxRatio = 1; return l; }(), false},
      {"free space reserve out of reach", noiseZip, [&] { auto l = open; l.freeSpaceReserve = ~uint64_t{0} / 2; return l; }(), true},
      {"inflates past what it declares", lyingZip, open, true},
  };
  for (const Case& c : cases) {
    // A file from an accepted case would otherwise fail the is_empty check of the next refused
    // one.
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
    if (c.refused) {
      EXPECT_THROW(UnzipMember(c.zip, "m.bin", Out(), c.limits), ZipLimitError) << c.what;
      EXPECT_THROW(UnzipAll(c.zip, Out(), c.limits), ZipLimitError) << c.what;
      EXPECT_TRUE(fs::is_empty(root_ / "out")) << c.what;
    } else {
      EXPECT_TRUE(UnzipMember(c.zip, "m.bin", Out(), c.limits)) << c.what;
      EXPECT_EQ(ReadAll(root_ / "out" / "m.bin"), c.zip == noiseZip ? noise : zeros) << c.what;
    }
  }
}

TEST_F(ZipTest, WriterLeavesNoFileUnlessCommitted) {
  {
    // The scope ends without Commit, so the destructor runs before the check and must leave no
    // archive.
    ZipWriter writer((root_ / "dropped.zip").string());
    writer.AddBytes("a", "a");
  }
  EXPECT_FALSE(fs::exists(root_ / "dropped.zip"));

  ZipWriter writer((root_ / "gone" / "a.zip").string());
  // The folder "gone" does not exist, yet adding must not throw; the failure is reported by
  // Commit.
  writer.AddBytes("a", "a");
  EXPECT_THROW(writer.Commit(), ZipError);

  ZipWriter missingSource((root_ / "b.zip").string());
  // Either of the two calls may report the missing source, so both are inside the expectation.
  EXPECT_THROW(
      {
        missingSource.AddFile("x", (root_ / "no-such-file").string());
        missingSource.Commit();
      },
      ZipError);
  // missingSource is still alive here, so the absence of the file does not depend on its
  // destructor.
  EXPECT_FALSE(fs::exists(root_ / "b.zip"));
}

}  // namespace
}  // namespace morvel
