// Exclusively created scratch files.
#include "platform/sys/TempFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

// Creates files with WriteUniqueFile inside a TempFolder and checks their names, bytes, type and
// permissions, then the empty result when the folder cannot take a file. Contents reads a file
// back in binary mode so that the bytes compare exactly. Each test has its own folder, which goes
// when the test's scope ends.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteUniqueFile, NewOwnerOnlyFileUnderAFreshNameEachTime) {
  testing::TempFolder folder;
  // The length is given because the text holds a zero byte; without it the string would end after
  // "pic".
  const std::string data("pic\0ture", 8);
  auto first = WriteUniqueFile(folder / "scratch", ".jpg", data);
  auto second = WriteUniqueFile(folder / "scratch", ".jpg", data);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  for (const std::string& path : {*first, *second}) {
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_TRUE(name.starts_with("scratch")) << name;
    EXPECT_TRUE(name.ends_with(".jpg")) << name;
    // 7 + 6 + 4 = 17: the prefix, six generated characters and ".jpg".
    EXPECT_EQ(name.size(), std::string("scratch").size() + 6 + 4);
    EXPECT_EQ(Contents(path), data);
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the file's place would fail the S_ISREG
    // check.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(WriteUniqueFile, EmptySuffixAndEmptyData) {
  testing::TempFolder folder;
  auto path = WriteUniqueFile(folder / "x", "", "");
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
  EXPECT_EQ(std::filesystem::file_size(*path), 0u);
}

TEST(WriteUniqueFile, FolderThatCannotTakeIt) {
  testing::TempFolder folder;
  EXPECT_FALSE(WriteUniqueFile(folder / "absent/scratch", ".bmp", "data"));
  // A plain file where the folder should be.
  folder.Write("file", "");
  EXPECT_FALSE(WriteUniqueFile(folder / "file/scratch", ".bmp", "data"));
  // The one entry is "file" itself: neither failed call left anything behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
}  // namespace morvel
