#include "platform/sys/Paths.h"

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(Paths, SplitsAtEveryKindOfSeparator) {
  struct Case { const char* path; const char* name; const char* ext; const char* folder; };
  const Case cases[] = {
      {"C:\\WINDOWS\\Sunset Beach.scr", "Sunset Beach.scr", ".scr", "C:\\WINDOWS\\"},
      {"/home/u/show.tar.gz", "show.tar.gz", ".gz", "/home/u/"},
      {"C:pic.jpg", "pic.jpg", ".jpg", "C:"},
      {"mixed/dir\\file", "file", "", "mixed/dir\\"},
      {"folder.d/noext", "noext", "", "folder.d/"},  // a dot in a folder is no extension
      {"bare.JPG", "bare.JPG", ".JPG", ""},
      {"ends/", "", "", "ends/"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
  }
}

TEST(Paths, AbsoluteNativeAndTrailingSeparator) {
  EXPECT_TRUE(IsAbsolutePath("/usr"));
  EXPECT_TRUE(IsAbsolutePath("\\Pics\\a.jpg"));
  EXPECT_TRUE(IsAbsolutePath("c:\\x"));
  EXPECT_FALSE(IsAbsolutePath("pics/a.jpg"));
  EXPECT_FALSE(IsAbsolutePath("1:x"));
  EXPECT_FALSE(IsAbsolutePath(""));

  EXPECT_EQ(ToNativePath("C:\\Pics\\a.jpg"), "C:/Pics/a.jpg");
  EXPECT_EQ(IncludeTrailingSeparator("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSeparator("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSeparator("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingSeparator(""), "");
}

}  // namespace
}  // namespace morvel
