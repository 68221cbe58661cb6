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

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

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

  std::string Out() const { return (root_ / "out").string() + "/"; }

  fs::path root_;
};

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
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  {
    ZipWriter writer((root_ / "a.zip").string());
    writer.AddBytes("first.txt", "one");
    writer.AddBytes("pics/Sea=1.jpg", big, ZipMethod::Store);
    writer.AddBytes("songs/", "");
    writer.AddBytes("big.bin", big);
    writer.Commit();
  }
  WriteAll(root_ / "out" / "first.txt", "an older and longer file");

  std::vector<std::string> names = UnzipAll((root_ / "a.zip").string(), Out());
  EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "Sea=1.jpg", "big.bin"}));
  EXPECT_EQ(ReadAll(root_ / "out" / "first.txt"), "one");
  EXPECT_EQ(ReadAll(root_ / "out" / "Sea=1.jpg"), big);
  EXPECT_EQ(ReadAll(root_ / "out" / "big.bin"), big);
  EXPECT_EQ(Listing(root_ / "out"), (std::set<std::string>{"first.txt", "Sea=1.jpg", "big.bin"}));
}

TEST_F(ZipTest, HostileNamesStayInsideTheFolder) {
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
  auto before = Listing(root_);
  std::vector<std::string> names = UnzipAll((root_ / "evil.zip").string(), (root_ / "out" / "deep").string());
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "abs", "z"}));
  auto after = Listing(root_);
  for (const char* added : {"out/deep/x", "out/deep/y", "out/deep/abs", "out/deep/z"}) {
    EXPECT_EQ(after.count(added), 1u) << added;
    after.erase(added);
  }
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
  ASSERT_GT(good.size(), 200u);

  std::vector<std::pair<std::string, std::string>> damaged;
  for (size_t keep : {size_t{0}, size_t{4}, size_t{30}, good.size() / 2, good.size() - 10, good.size() - 1})
    damaged.push_back({"truncated to " + std::to_string(keep), good.substr(0, keep)});
  std::string flipped = good;
  for (size_t i = 60; i < 120; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  damaged.push_back({"compressed data flipped", flipped});
  damaged.push_back({"not an archive", std::string(5000, 'M')});

  for (const auto& [what, bytes] : damaged) {
    WriteAll(root_ / "bad.zip", bytes);
    EXPECT_THROW(UnzipAll((root_ / "bad.zip").string(), Out()), ZipError) << what;
    EXPECT_TRUE(fs::is_empty(root_ / "out")) << what;
  }
  EXPECT_THROW(UnzipAll((root_ / "missing.zip").string(), Out()), ZipError);
}

TEST_F(ZipTest, WriterLeavesNoFileUnlessCommitted) {
  {
    ZipWriter writer((root_ / "dropped.zip").string());
    writer.AddBytes("a", "a");
  }
  EXPECT_FALSE(fs::exists(root_ / "dropped.zip"));

  ZipWriter writer((root_ / "gone" / "a.zip").string());
  writer.AddBytes("a", "a");
  EXPECT_THROW(writer.Commit(), ZipError);

  ZipWriter missingSource((root_ / "b.zip").string());
  EXPECT_THROW(
      {
        missingSource.AddFile("x", (root_ / "no-such-file").string());
        missingSource.Commit();
      },
      ZipError);
  EXPECT_FALSE(fs::exists(root_ / "b.zip"));
}

}  // namespace
}  // namespace morvel
