/*
 * Checks a registry kept in a REGEDIT4 text file, from typed values down to the exact bytes
 * written. A key has to be opened before values are read or written, and a write reaches the file
 * at once, which the tests show by reading it through a second Registry or as plain text. Parse is
 * also fed damaged and cut text, and one test kills a writing process to show that a reader meets
 * whole versions only.
 */
#include "platform/sys/Registry.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/EnvGuard.h"
#include "platform/sys/Files.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

constexpr const char* kKey = "\\Software\\Quenfor\\Sunset Beach.scr";

TEST(Registry, WritesAndReadsTypedValues) {
  TempFolder dir;
  std::string file = dir / "config/morvel/registry.reg";  // folders made on first write
  Registry reg(file);
  // Opening without the create flag fails on a missing key and must not create the file.
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(FileExists(file));
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("ImageInterval", 5);
  reg.WriteBool("PlayMusic", false);
  reg.WriteInteger("BackgroundColor", -1);
  reg.WriteString("", "C:\\Program Files\\morvel");
  reg.WriteString("Title", "say \"hi\"");
  // Replaces the value in its first place and under its first spelling, as the file text below
  // shows.
  reg.WriteInteger("imageinterval", 6);  // same value, other case

  Registry again(file);
  ASSERT_TRUE(again.OpenKey("software\\QUENFOR\\sunset beach.scr\\", false));
  EXPECT_EQ(again.ReadInteger("ImageInterval"), 6);
  EXPECT_FALSE(again.ReadBool("PlayMusic"));
  EXPECT_EQ(again.ReadInteger("BackgroundColor"), -1);
  EXPECT_EQ(again.ReadString(""), "C:\\Program Files\\morvel");
  EXPECT_EQ(again.ReadString("Title"), "say \"hi\"");
  EXPECT_TRUE(again.ValueExists("title"));
  EXPECT_FALSE(again.ValueExists("Missing"));
  // A missing string reads as empty, while a missing number throws, as the next test shows.
  EXPECT_EQ(again.ReadString("Missing"), "");
  EXPECT_TRUE(again.KeyExists("\\Software\\Quenfor"));
  EXPECT_FALSE(again.KeyExists("\\Software\\Other"));

  // -1 is stored as its 32-bit pattern ffffffff, the empty name as @, and backslashes and quotes
  // are escaped with a backslash.
  EXPECT_EQ(ReadWholeFile(file),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset Beach.scr]\r\n"
            "\"ImageInterval\"=dword:00000006\r\n\"PlayMusic\"=dword:00000000\r\n"
            "\"BackgroundColor\"=dword:ffffffff\r\n@=\"C:\\\\Program Files\\\\morvel\"\r\n"
            "\"Title\"=\"say \\\"hi\\\"\"\r\n\r\n");
}

TEST(Registry, AReadOfTheWrongTypeFails) {
  TempFolder dir;
  std::string file = dir.Write("r.reg",
                               "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenfor\\Sunset Beach.scr]\n"
                               "\"Number\"=dword:0000002a\n\"Text\"=\"42\"\n\"Blob\"=hex:01,02,\\\n  03\n");
  Registry reg(file);
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadInteger("Number"), 42);
  // Text holds digits, but a string is not converted to a number.
  EXPECT_THROW(reg.ReadInteger("Text"), RegistryError);
  EXPECT_THROW(reg.ReadInteger("Blob"), RegistryError);
  EXPECT_THROW(reg.ReadInteger("Missing"), RegistryError);
  EXPECT_THROW(reg.ReadString("Number"), RegistryError);
  // A write keeps a value of a type this program does not use.
  reg.WriteInteger("Number", 1);
  EXPECT_NE(ReadWholeFile(file)->find("\"Blob\"=hex:01,02,03"), std::string::npos);

  Registry closed(file);
  EXPECT_THROW(closed.WriteInteger("x", 1), RegistryError);
  EXPECT_THROW(closed.ReadInteger("Number"), RegistryError);
}

TEST(Registry, DamagedPartsReadAsNoSuchValue) {
  const std::string text =
      "REGEDIT4\n\n"
      "[HKEY_CURRENT_USER\\Software\\Good]\n"
      "\"Whole\"=dword:00000001\n"
      "\"Short\"=dword:0001\n"              // number of the wrong length
      "\"Open\"=\"no closing quote\n"       // string cut off
      "\"Junk\"=what is this\n"
      "NoQuotes=dword:00000001\n"
      "\"After\"=\"fine\"\n"
      "[HKEY_CURRENT_USER\\Software\\Cut\n"  // header cut off: its values are dropped
      "\"Lost\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Tail]\n"
      "\"Kept\"=dword:00000002\n"
      "\"Truncated\"=dword:000";
  // Bad lines are skipped one at a time, so After survives in Good. Lost goes with its cut header
  // instead of landing in Good, the key before it.
  std::vector<Registry::Key> keys = Registry::Parse(text);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].path, "HKEY_CURRENT_USER\\Software\\Good");
  ASSERT_EQ(keys[0].values.size(), 2u);
  EXPECT_EQ(keys[0].values[0].name, "Whole");
  EXPECT_EQ(keys[0].values[1].text, "fine");
  EXPECT_EQ(keys[1].path, "HKEY_CURRENT_USER\\Software\\Tail");
  ASSERT_EQ(keys[1].values.size(), 1u);
  EXPECT_EQ(keys[1].values[0].number, 2u);

  // Cut at every length, a file never yields a value that was not in it whole.
  const std::string full =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"A\"=dword:00000011\r\n\"B\"=\"text\"\r\n";
  // A cut number is the risk here: dword:0000001, one digit short, would read as 1 instead of
  // 0x11.
  for (size_t n = 0; n <= full.size(); ++n) {
    for (const Registry::Key& k : Registry::Parse(full.substr(0, n))) {
      for (const Registry::Value& v : k.values) {
        if (v.name == "A") {
          EXPECT_EQ(v.number, 0x11u) << n;
        } else {
          EXPECT_EQ(v.name, "B");
          EXPECT_EQ(v.text, "text") << n;
        }
      }
    }
  }
}

// Every version is 200000 copies of one letter, so a half-written file would show as a wrong
// length or as mixed letters.
TEST(Registry, AKilledWriterNeverLeavesAPartialFile) {
  TempFolder dir;
  std::string file = dir / "registry.reg";
  {
    Registry reg(file);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Big", std::string(200000, 'a'));
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Registry reg(file);
    // _exit keeps the child from running on into the test framework.
    if (!reg.OpenKey(kKey, false)) ::_exit(1);
    for (int i = 1;; ++i) reg.WriteString("Big", std::string(200000, static_cast<char>('a' + i % 26)));
  }
  // Watch the file change a few times, checking every version seen, then kill
  // the writer wherever it is.
  auto check = [&](std::string& seen) {
    Registry reader(file);
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    std::string big = reader.ReadString("Big");
    ASSERT_EQ(big.size(), 200000u);
    ASSERT_EQ(big.find_first_not_of(big[0]), std::string::npos);
    seen = big.substr(0, 1);
  };
  std::string last = "a", now;
  int changes = 0;
  for (int polls = 0; polls < 200000 && changes < 5; ++polls) {
    check(now);
    // An ASSERT inside the lambda returns only from the lambda, so the loop has to look for the
    // failure itself.
    if (::testing::Test::HasFatalFailure()) break;
    if (now != last) ++changes;
    last = now;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // If no change was seen, the reader never met the writer at work and the test would prove
  // nothing.
  EXPECT_GT(changes, 0);
  check(now);
}

TEST(Registry, PathFollowsTheEnvironment) {
  {
    EnvGuard over("MORVEL_REGISTRY", "/x/reg.reg");
    EXPECT_EQ(DefaultRegistryPath(), "/x/reg.reg");
  }
  // Stays cleared to the end of the test, so that the paths below come from XDG_CONFIG_HOME and
  // then from HOME.
  EnvGuard over("MORVEL_REGISTRY", nullptr);
  {
    EnvGuard config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(DefaultRegistryPath(), "/cfg/morvel/registry.reg");
  }
  EnvGuard config("XDG_CONFIG_HOME", nullptr);
  EnvGuard home("HOME", "/home/u");
  EXPECT_EQ(DefaultRegistryPath(), "/home/u/.config/morvel/registry.reg");
}

}  // namespace
}  // namespace morvel
