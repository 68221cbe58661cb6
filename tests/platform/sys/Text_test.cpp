#include "platform/sys/Text.h"

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(DecodeText, KeepsUtf8AndConvertsWindows1252) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                    // UTF-8 stays
      {"\xEF\xBB\xBF[Set]", "[Set]"},                     // byte-order mark dropped
      {"caf\xE9", "caf\xC3\xA9"},                         // Latin-1 range
      {"\x80 \x99 \x9F", "\xE2\x82\xAC \xE2\x84\xA2 \xC5\xB8"},  // euro, trade mark, Y diaeresis
      {"\x81", "\xC2\x81"},                               // unassigned byte
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                   // overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},   // surrogate is not UTF-8
      {"ok\xC3", "ok\xC3\x83"},                           // truncated sequence
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.in), c.out) << c.in;
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(AsciiUpper, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(AsciiUpper("Sunset beach.scr"), "SUNSET BEACH.SCR");
  EXPECT_EQ(AsciiUpper("az AZ @[`{ 09"), "AZ AZ @[`{ 09");
  // Bytes of UTF-8 (and of a Latin-1 locale's letters) stay as they are.
  EXPECT_EQ(AsciiUpper("caf\xC3\xA9 \xE9t\xE9"), "CAF\xC3\xA9 \xE9T\xE9");
  EXPECT_EQ(AsciiUpper(""), "");
}

TEST(FoldCase, LowersLettersOfEveryScriptAndKeepsOtherBytes) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"Sunset.JPG", "sunset.jpg"},
      {"\xC3\x89t\xC3\xA9.jpg", "\xC3\xA9t\xC3\xA9.jpg"},              // Été -> été
      {"\xCE\x91\xCE\xB8\xCE\x97\xCE\x9D\xCE\x91", "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // ΑθΗΝΑ
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},  // Москва
      {"10:30 \xE6\x97\xA5.png", "10:30 \xE6\x97\xA5.png"},            // no case: unchanged
      {"caf\xE9 \xC3", "caf\xE9 \xC3"},                                  // not UTF-8: bytes kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldCase(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace morvel
