/*
 * Runs the file helpers against real files in a fresh TempFolder per test and checks the result on
 * disk as well as the return value. The failures tried here come back as false, an empty optional
 * or an empty list, not as exceptions. Copies and atomic writes are looked at most closely: what
 * they replace, what they leave alone when they fail, and what becomes of links, permissions and
 * temporary files.
 */
#include "platform/sys/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

TEST(Files, ExistenceCopyAndRemove) {
  TempFolder dir;
  std::string a = dir.Write("a.txt", "alpha");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(DirectoryExists(a));
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_FALSE(FileExists(dir / "missing"));

  // The old content is longer than the new, so a copy that overwrote without cutting the file
  // would leave a tail after alpha.
  std::string b = dir.Write("b.txt", "an older and longer content");
  ASSERT_TRUE(CopyFileReplace(a, b));
  EXPECT_EQ(ReadWholeFile(b), "alpha");
  EXPECT_FALSE(CopyFileReplace(dir / "missing", b));
  EXPECT_EQ(ReadWholeFile(b), "alpha");

  EXPECT_TRUE(RemoveFile(a));
  EXPECT_FALSE(FileExists(a));
  EXPECT_FALSE(RemoveFile(a));
  EXPECT_FALSE(RemoveFile(dir.Path()));  // never a folder
  EXPECT_TRUE(DirectoryExists(dir.Path()));
}

TEST(Files, CopyReplacesASymlinkInsteadOfWritingThroughIt) {
  TempFolder dir;
  std::string victim = dir.Write("victim", "keep");
  std::string source = dir.Write("source", "new");
  ASSERT_EQ(::symlink(victim.c_str(), (dir / "link").c_str()), 0);
  ASSERT_TRUE(CopyFileReplace(source, dir / "link"));
  EXPECT_EQ(ReadWholeFile(victim), "keep");
  EXPECT_EQ(ReadWholeFile(dir / "link"), "new");
}

TEST(Files, SetAttributesNormalMakesAReadOnlyFileWritable) {
  TempFolder dir;
  std::string f = dir.Write("ro", "x");
  ASSERT_EQ(::chmod(f.c_str(), 0400), 0);
  ASSERT_TRUE(SetAttributesNormal(f));
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // The bits are checked instead of trying a write, because root can write to a 0400 file anyway.
  EXPECT_EQ(st.st_mode & 0600, 0600u);
  EXPECT_FALSE(SetAttributesNormal(dir / "missing"));
}

TEST(Files, ForceDirectoriesAndListFolder) {
  TempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir / "x/y/z/"));
  EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
  EXPECT_TRUE(ForceDirectories(dir / "x\\y"));  // both separators, already there
  dir.Write("x/b.txt", "");
  dir.Write("x/a.txt", "");
  // a.txt is a file, so no folder can be made below it.
  EXPECT_FALSE(ForceDirectories(dir / "x/a.txt/sub"));

  // Without a second argument only files are listed, so folder y is left out; names come sorted
  // although b.txt was written first.
  std::vector<FolderEntry> files = ListFolder(dir / "x");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "a.txt");
  EXPECT_EQ(files[1].name, "b.txt");

  std::vector<FolderEntry> all = ListFolder(dir / "x", ListWhat::FilesAndFolders);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].name, "y");
  EXPECT_TRUE(all[2].isFolder);
  EXPECT_FALSE(all[0].isFolder);

  EXPECT_TRUE(ListFolder(dir / "nothing").empty());
}

TEST(Files, WholeFileReadsAndWrites) {
  TempFolder dir;
  // The explicit length 6 keeps the bytes after the NUL, which would otherwise end the string.
  std::string binary("a\0b\r\n\xff", 6);
  ASSERT_TRUE(WriteWholeFile(dir / "w", binary));
  EXPECT_EQ(ReadWholeFile(dir / "w"), binary);
  ASSERT_EQ(::chmod((dir / "w").c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "w", "second"));
  EXPECT_EQ(ReadWholeFile(dir / "w"), "second");
  struct stat st;
  ASSERT_EQ(::stat((dir / "w").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replaced file keeps its permissions
  EXPECT_FALSE(ReadWholeFile(dir / "missing").has_value());
  EXPECT_FALSE(ReadWholeFile(dir.Path()).has_value());
  EXPECT_FALSE(WriteFileAtomic(dir / "no/such/folder/f", "x"));
  // The atomic write leaves no temporary file behind.
  EXPECT_EQ(ListFolder(dir.Path()).size(), 1u);
}

}  // namespace
}  // namespace morvel
