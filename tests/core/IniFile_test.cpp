/*
 * Checks how INI text is parsed, queried, edited and written back. Most tests load text or a
 * temporary file into an IniFile, query it with a default that differs from the expected value,
 * and so tell a value that was read from a fallback. Edits change the object in memory, and
 * UpdateFile() then writes to the path remembered from LoadFromFile(), even when that load found
 * no file. Lookups ignore case, while the spelling and order found in the file survive a write.
 */
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include "platform/sys/Files.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

TEST(ParseIniInteger, DecimalAndHexRule) {
  struct Case { const char* text; std::optional<int32_t> value; };
  // Decimal text must fit a signed 32-bit integer, so 2147483648 is refused. Hexadecimal text may
  // fill all 32 bits and is taken as a bit pattern: 0xFFFFFFFF gives -1, and 0x100000000 needs a
  // 33rd bit and is refused. Blanks around a number are allowed, blanks inside it are not.
  const Case cases[] = {
      {"42", 42}, {" -7 ", -7}, {"+5", 5}, {"0x1F", 31}, {"0XfF", 255}, {"0x00FF00", 0xFF00},
      {"0xFFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"0x100000000", std::nullopt}, {"0x", std::nullopt},
      {"", std::nullopt}, {"-", std::nullopt}, {"12abc", std::nullopt}, {"1 2", std::nullopt},
      {"$10", std::nullopt}, {"0x1G", std::nullopt}, {"true", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  IniFile ini;
  ini.LoadFromText(
      "[Set]\r\nImageInterval=5\r\n  PlayMusic = 0 \r\nScrName=My = Show\r\nBad=12x\r\n"
      "[CAPTION]\r\nFontColor=0x0000FF\r\n"
      "[set]\r\nlate=1\r\nimageinterval=9\r\n");
  EXPECT_EQ(ini.ReadInteger("set", "IMAGEINTERVAL", 3), 5);  // first of two equal keys counts
  EXPECT_FALSE(ini.ReadBool("Set", "PlayMusic", true));
  EXPECT_EQ(ini.ReadString("Set", "ScrName", ""), "My = Show");  // split at the first "="
  // "12x" is no integer, so the caller's default comes back. The two boolean reads below use
  // opposite defaults to show that the result follows the default.
  EXPECT_EQ(ini.ReadInteger("Set", "Bad", 77), 77);
  EXPECT_TRUE(ini.ReadBool("Set", "Bad", true));
  EXPECT_FALSE(ini.ReadBool("Set", "Bad", false));
  EXPECT_EQ(ini.ReadInteger("Caption", "FontColor", 0), 255);
  EXPECT_EQ(ini.ReadInteger("Set", "late", 0), 1);  // a repeated section is the same section
  EXPECT_EQ(ini.ReadString("Nope", "x", "def"), "def");
  EXPECT_TRUE(ini.SectionExists("caption"));
  EXPECT_FALSE(ini.SectionExists("Pictures"));
  EXPECT_TRUE(ini.ValueExists("SET", "scrname"));
  EXPECT_FALSE(ini.ValueExists("Set", "FontColor"));

  // Keys named after files in any language match without regard to case.
  ini.LoadFromText("[captions]\r\n\xC3\x89t\xC3\xA9.jpg=Summer\r\n10:30 sunset.jpg=Late\r\n");
  // The stored key mixes capital and small accented letters in UTF-8; folding ASCII letters alone
  // would miss both lookups.
  EXPECT_EQ(ini.ReadString("captions", "\xC3\xA9t\xC3\xA9.jpg", ""), "Summer");
  EXPECT_EQ(ini.ReadString("captions", "\xC3\x89T\xC3\x89.JPG", ""), "Summer");
  EXPECT_EQ(ini.ReadString("captions", "10:30 SUNSET.jpg", ""), "Late");
}

TEST(IniFile, KeysOfASectionKeepFileOrder) {
  IniFile ini;
  ini.LoadFromText("; heading\n[Pictures]\nz.jpg=1\n; not a key\nC:\\a.jpg=0\nm**1.jpg=1\nno equals sign\n");
  // Comment lines and the line without "=" are not keys. Names come back as written, with "**"
  // left undecoded.
  EXPECT_EQ(ini.ReadSection("pictures"), (std::vector<std::string>{"z.jpg", "C:\\a.jpg", "m**1.jpg"}));
  EXPECT_TRUE(ini.ReadSection("Music").empty());
}

TEST(IniFile, WriteBackKeepsEverythingItDoesNotTouch) {
  TempFolder dir;
  std::string path = dir.Write("s.002",
                               "; made by hand\n[Set]\nImageInterval=5\nUnknown=keep me\n\n"
                               "[Zippos]\na.jpg_1=100\n");
  IniFile ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  EXPECT_EQ(ini.FileName(), path);
  ini.WriteInteger("SET", "imageinterval", 8);  // replaced in place, spelling of the file kept
  ini.WriteBool("Set", "PlayMusic", false);     // new key at the end of its section
  ini.WriteString("Caption", "FontName", "Arial");  // new section at the end
  ini.UpdateFile();
  // The file came with bare line feeds, so the new lines use them too. A blank line closes each
  // block, including the opening comment, and the one already after [Set] is not doubled;
  // PlayMusic goes in before it.
  EXPECT_EQ(ReadWholeFile(path),
            "; made by hand\n\n[Set]\nImageInterval=8\nUnknown=keep me\nPlayMusic=0\n\n"
            "[Zippos]\na.jpg_1=100\n\n[Caption]\nFontName=Arial\n\n");

  // These edits are checked in memory, without another UpdateFile().
  ini.DeleteKey("set", "UNKNOWN");
  ini.EraseSection("zippos");
  EXPECT_EQ(ini.ReadSection("Set"), (std::vector<std::string>{"ImageInterval", "PlayMusic"}));
  EXPECT_FALSE(ini.SectionExists("Zippos"));
  EXPECT_EQ(ini.ReadInteger("Set", "PlayMusic", 1), 0);
}

TEST(IniFile, MissingFileIsEmptyAndANewFileUsesCrLf) {
  TempFolder dir;
  IniFile ini;
  // The load fails but the name is kept, which lets UpdateFile() below create the file.
  EXPECT_FALSE(ini.LoadFromFile(dir / "none.ini"));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_EQ(ini.ReadInteger("Set", "ImageInterval", 3), 3);
  ini.WriteBool("Set", "ShowSplash", true);
  ini.UpdateFile();
  EXPECT_EQ(ReadWholeFile(dir / "none.ini"), "[Set]\r\nShowSplash=1\r\n\r\n");
}

TEST(IniFile, FailingWriteThrowsAndWindows1252IsDecoded) {
  TempFolder dir;
  IniFile ini;
  // The folder does not exist, so the load finds nothing and the later write cannot create the
  // file.
  ini.LoadFromFile(dir / "no/such/folder/s.ini");
  ini.WriteString("Set", "a", "b");
  EXPECT_THROW(ini.UpdateFile(), IniFileError);
  IniFile unnamed;
  EXPECT_THROW(unnamed.UpdateFile(), IniFileError);

  // Byte E9 followed by a blank is not valid UTF-8, so the text is read as Windows-1252: E9
  // becomes U+00E9 and 80 becomes the euro sign U+20AC, both stored as UTF-8.
  ini.LoadFromText("[captions]\nbeach.jpg=Caf\xE9 \x80 5\n");
  EXPECT_EQ(ini.ReadString("Captions", "beach.jpg", ""), "Caf\xC3\xA9 \xE2\x82\xAC 5");
}

}  // namespace
}  // namespace morvel
