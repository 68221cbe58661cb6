/*
 * Checks the path helpers as pure text work on both Windows and Linux spellings; no file has to
 * exist. One table drives the four splitting functions, and single checks cover absolute paths,
 * separator conversion and the trailing separator.
 */
#include "platform/sys/Paths.h"

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(Paths, SplitsAtEveryKindOfSeparator) {
  struct Case { const char* path; const char* name; const char* ext; const char* folder; const char* stem; };
  // Columns are path, name, extension, folder and stem. In each row folder plus name gives back
  // the path, so no character is lost: C: plus pic.jpg is C:pic.jpg.
  const Case cases[] = {
      {"C:\\WINDOWS\\Sunset Beach.scr", "Sunset Beach.scr", ".scr", "C:\\WINDOWS\\", "Sunset Beach"},
      {"/home/u/show.tar.gz", "show.tar.gz", ".gz", "/home/u/", "show.tar"},
      {"/savers/show.scr.scr", "show.scr.scr", ".scr", "/savers/", "show"},  // cut where ".scr" first occurs
      {"C:pic.jpg", "pic.jpg", ".jpg", "C:", "pic"},
      // A colon inside a Linux name is part of it.
      {"/pics/10:30 sunset.jpg", "10:30 sunset.jpg", ".jpg", "/pics/", "10:30 sunset"},
      {"10:30 sunset.jpg", "10:30 sunset.jpg", ".jpg", "", "10:30 sunset"},
      {"mixed/dir\\file", "file", "", "mixed/dir\\", "file"},
      {"folder.d/noext", "noext", "", "folder.d/", "noext"},  // a dot in a folder is no extension
      {"bare.JPG", "bare.JPG", ".JPG", "", "bare"},
      {".hidden", ".hidden", ".hidden", "", ""},
      {"ends/", "", "", "ends/", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameWithoutExt(c.path), c.stem) << c.path;
  }
}

TEST(Paths, AbsoluteNativeAndTrailingSeparator) {
  EXPECT_TRUE(IsAbsolutePath("/usr"));
  EXPECT_TRUE(IsAbsolutePath("\\Pics\\a.jpg"));
  EXPECT_TRUE(IsAbsolutePath("c:\\x"));
  EXPECT_FALSE(IsAbsolutePath("pics/a.jpg"));
  // A drive is a letter; a digit before the colon does not make one.
  EXPECT_FALSE(IsAbsolutePath("1:x"));
  EXPECT_FALSE(IsAbsolutePath(""));

  EXPECT_EQ(ToNativePath("C:\\Pics\\a.jpg"), "C:/Pics/a.jpg");
  EXPECT_EQ(IncludeTrailingSeparator("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSeparator("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSeparator("C:\\x\\"), "C:\\x\\");
  // An added slash would turn the empty path into the root folder.
  EXPECT_EQ(IncludeTrailingSeparator(""), "");
}

}  // namespace
}  // namespace morvel
