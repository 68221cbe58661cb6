// The MPEG player on the headless backend: how it finds and checks the decoder
// library, the calls it makes into it, its error codes, the position timer on
// the driven clock and the stream-source callbacks, with the stand-in library
// that plays on that clock; then once with the real library, whose own thread
// plays a tone into a file.
#include "music/MPEGPlay.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "helpers/SoundFiles.h"
#include "helpers/Pcm.h"
#include "music/ScriptedLibrary.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::ScriptedLibrary;
using testing::TempFolder;

using Calls = std::vector<std::string>;

// Runs fn and returns the code and text of the TMPEGError it raises.
template <typename Fn>
std::pair<int32_t, std::string> ErrorOf(Fn&& fn) {
  try {
    fn();
  } catch (const TMPEGError& e) {
    return {e.Code(), e.what()};
  }
  return {-1, "no error"};
}

class MPEGPlayTest : public ::testing::Test {
 protected:
  MPEGPlayTest() : script_(MORVEL_SCRIPTED_MPEGDLL, folder_ / "mpegdll.dll") {
    script_.UseClockOf(app_);
    song_ = folder_.Write("song.mp3", "ms=2500");
    player_ = std::make_unique<TMPEGPlayer>();
    player_->SetPathToDLL(folder_.Path());
  }
  // The player as the music sets it up, loaded.
  void Ready() {
    player_->SetUseTimer(true);
    player_->SetTimerFreq(1000);
    player_->LoadDecoderLibrary();
  }

  ui::HeadlessApplication app_;
  TempFolder folder_;
  ScriptedLibrary script_;
  std::string song_;
  std::unique_ptr<TMPEGPlayer> player_;
};

// "mpegdll.dll" in the folder PathToDLL names, whatever separators it uses and
// whether it ends in one; the file may also be named libmpegdll.so or carry
// its name in capitals. Without PathToDLL the system folder is searched.
TEST(MPEGPlayLoad, TheLibraryIsFoundByThePathRule) {
  ui::HeadlessApplication app;
  TempFolder folder;
  std::filesystem::create_directories(folder / "sub");
  std::string backslashed = folder.Path() + "sub";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  struct Case {
    const char* file;
    std::string pathToDLL;
    const char* systemDir;
  };
  const Case cases[] = {
      {"sub/mpegdll.dll", folder / "sub", nullptr},
      {"sub/mpegdll.dll", folder / "sub/", nullptr},
      {"sub/mpegdll.dll", backslashed, nullptr},
      {"sub/mpegdll.dll", backslashed + "\\", nullptr},
      {"sub/libmpegdll.so", folder / "sub", nullptr},
      {"sub/MPEGDLL.DLL", folder / "sub", nullptr},
      {"sub/MPEGDLL.DLL", "", "sub"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " from \"" + c.pathToDLL + "\"");
    // A copy of its own each time: a loaded library stays loaded.
    std::filesystem::remove_all(folder / "sub");
    std::filesystem::create_directories(folder / "sub");
    const std::string copy = folder / ("copy" + std::to_string(n++) + ".so");
    ScriptedLibrary script(MORVEL_SCRIPTED_MPEGDLL, copy);
    std::filesystem::copy_file(copy, folder / c.file);
    EnvGuard system("MORVEL_SYSTEM_DIR", c.systemDir ? (folder / c.systemDir).c_str() : (folder / "none").c_str());
    TMPEGPlayer player;
    player.SetPathToDLL(c.pathToDLL);
    EXPECT_NO_THROW(player.LoadDecoderLibrary());
  }
  TMPEGPlayer player;
  player.SetPathToDLL(folder / "none");
  EXPECT_EQ(ErrorOf([&] { player.LoadDecoderLibrary(); }), std::make_pair(0, std::string("Can't load MPEG library")));
}

// A library that lacks one of the nineteen exports is refused with code 0 and
// unloaded; the player then has no library.
TEST_F(MPEGPlayTest, ALibraryLackingOneExportIsRefusedAndUnloaded) {
  const std::string partial = folder_ / "partial/mpegdll.dll";
  std::filesystem::create_directories(folder_ / "partial");
  std::filesystem::copy_file(MORVEL_SCRIPTED_MPEGDLL_PARTIAL, partial);
  player_->SetPathToDLL(folder_ / "partial");
  EXPECT_EQ(ErrorOf([&] { player_->LoadDecoderLibrary(); }), std::make_pair(0, std::string("MPEG library not loaded")));
  EXPECT_EQ(dlopen(partial.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  player_->SetStreamName(song_);
  EXPECT_EQ(ErrorOf([&] { player_->Open(); }).first, 0);
}

// "init" failing: its code is raised and the player keeps no library.
TEST_F(MPEGPlayTest, InitFailureRaisesTheLibrarysCode) {
  script_.Fail("init", 5);
  EXPECT_EQ(ErrorOf([&] { player_->LoadDecoderLibrary(); }), std::make_pair(5, std::string("Output device failure")));
  EXPECT_EQ(player_->LastError(), 5);
  EXPECT_EQ(ErrorOf([&] { player_->Mode(); }).first, 0);
}

TEST_F(MPEGPlayTest, OpenWithoutAStreamName) {
  Ready();
  EXPECT_EQ(ErrorOf([&] { player_->Open(); }), std::make_pair(254, std::string("Can't play non-specified stream")));
  EXPECT_TRUE(script_.Calls("Open").empty());
}

TEST_F(MPEGPlayTest, StopWithNothingPlaying) {
  Ready();
  EXPECT_EQ(ErrorOf([&] { player_->Stop(); }), std::make_pair(2, std::string("Incorrect mode")));
  player_->SetStreamName(song_);
  player_->Open();
  EXPECT_EQ(ErrorOf([&] { player_->Stop(); }).first, 2);
  EXPECT_TRUE(script_.Calls("Stop").empty());
}

// The first Play opens, hands over priority and device and plays; a second one
// while it plays does nothing. After the end a Play restarts the stream
// instead of opening it again.
TEST_F(MPEGPlayTest, PlayTwiceAndAfterTheEnd) {
  Ready();
  int ends = 0;
  player_->OnPlayEnd = [&](TMPEGPlayer&) { ++ends; };
  player_->SetStreamName(song_);
  player_->Play();
  player_->Play();
  EXPECT_EQ(script_.Calls(), (Calls{"init", "Open " + song_, "SetPriority 0", "SetOutputDevice 0 ", "Play 0 0"}));
  EXPECT_EQ(player_->PlayedXTimes(), 2);

  ASSERT_TRUE(app_.RunUntil([&] { return ends == 1; }, 10000));
  EXPECT_EQ(app_.DrivenClock().TickCount(), 3000u);  // the first tick after the 2500 ms stream ended
  player_->Play();
  EXPECT_EQ(script_.Calls("Open").size(), 1u);
  EXPECT_EQ(script_.Calls("Restart").size(), 1u);
  EXPECT_EQ(player_->PlayedXTimes(), 3);
  ASSERT_TRUE(app_.RunUntil([&] { return ends == 2; }, 10000));
}

// TimerFreq 0 turns the timer off, so a library loaded after it gets a timer
// that never fires: the end is never reported.
TEST_F(MPEGPlayTest, TimerFreqZeroReportsNoEnd) {
  player_->SetUseTimer(true);
  player_->SetTimerFreq(0);
  EXPECT_FALSE(player_->UseTimer());
  player_->SetUseTimer(true);
  player_->LoadDecoderLibrary();
  bool ended = false;
  player_->OnPlayEnd = [&](TMPEGPlayer&) { ended = true; };
  player_->SetStreamName(song_);
  player_->Play();
  app_.DrivenClock().Advance(60000);
  app_.ProcessPending();
  EXPECT_EQ(player_->Mode(), 4);  // the library has finished
  EXPECT_FALSE(app_.RunUntil([&] { return ended; }, 60000));
}

// pcmfile counts only when OutFilename is set by then.
TEST_F(MPEGPlayTest, PcmFileNeedsTheFileNameFirst) {
  Ready();
  player_->SetOutputDevice(TOutputDevice::pcmfile);
  EXPECT_EQ(player_->OutputDevice(), TOutputDevice::wavemapper);
  player_->SetOutFilename("out.wav");
  player_->SetStreamName(song_);
  player_->Play();
  player_->SetOutputDevice(TOutputDevice::pcmfile);
  EXPECT_EQ(player_->OutputDevice(), TOutputDevice::pcmfile);
  player_->Stop();
  player_->Close();
  player_->Play();
  EXPECT_EQ(script_.Calls("SetOutputDevice"), (Calls{"SetOutputDevice 0 out.wav", "SetOutputDevice 2 out.wav"}));
}

// Each tick reports the position; the end comes with the first tick after it,
// and OnPlayEnd is the last thing the tick does: the handler may free the player.
TEST_F(MPEGPlayTest, TheTickReportsPositionsAndEndsWithOnPlayEnd) {
  Ready();
  std::vector<std::pair<int32_t, int32_t>> reports;
  player_->OnPosUpdate = [&](int32_t pos, int32_t len) { reports.emplace_back(pos, len); };
  bool ended = false;
  player_->OnPlayEnd = [&](TMPEGPlayer& sender) {
    EXPECT_EQ(&sender, player_.get());
    EXPECT_EQ(sender.Mode(), 4);
    ended = true;
    player_.reset();
  };
  player_->SetStreamName(song_);
  player_->Play();
  ASSERT_TRUE(app_.RunUntil([&] { return ended; }, 10000));
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}}));
}

// The library's codes raise their texts; a code above 5 a generic one, and a
// "Play" that fails without a code the text of code 0.
TEST_F(MPEGPlayTest, LibraryCodesBecomeErrors) {
  EXPECT_EQ(MPEGErrorText(1), "Internal decoder error");
  EXPECT_EQ(MPEGErrorText(3), "Input stream error");
  EXPECT_EQ(MPEGErrorText(4), "Input stream is non-seekable");
  EXPECT_EQ(MPEGErrorText(9), "MPEG library error 9");
  Ready();
  player_->SetStreamName(folder_ / "missing.mp3");
  EXPECT_EQ(ErrorOf([&] { player_->Open(); }), std::make_pair(3, std::string("Input stream error")));
  player_->SetStreamName(song_);
  script_.Fail("GetCurrentPos", 9);
  player_->Open();
  EXPECT_EQ(ErrorOf([&] { player_->Position(); }), std::make_pair(9, std::string("MPEG library error 9")));
  script_.Fail("Play", 0);
  EXPECT_EQ(ErrorOf([&] { player_->Play(); }), std::make_pair(0, std::string("MPEG library not loaded")));
}

// The priority names map to the system's thread priority values, handed to a
// loaded library at once.
TEST_F(MPEGPlayTest, PriorityValues) {
  Ready();
  const std::pair<TPlayPriority, int> table[] = {
      {TPlayPriority::Idle, -15},      {TPlayPriority::Lowest, -2}, {TPlayPriority::BelowNormal, -1},
      {TPlayPriority::Normal, 0},      {TPlayPriority::AboveNormal, 1}, {TPlayPriority::Highest, 2},
      {TPlayPriority::TimeCritical, 15}};
  Calls expected;
  for (const auto& [priority, value] : table) {
    player_->SetPlayerPriority(priority);
    EXPECT_EQ(player_->PlayerPriority(), priority);
    expected.push_back("SetPriority " + std::to_string(value));
  }
  EXPECT_EQ(script_.Calls("SetPriority"), expected);
}

// Stream-source mode: the callbacks reach the events, and without events they
// give the default answers.
TEST_F(MPEGPlayTest, StreamSourceCallbacks) {
  Ready();
  player_->SetFromStream(true);
  player_->Open();
  int stream = 0;
  player_->OnOpenStream = [&](bool& nonseekable, void*& context) {
    nonseekable = true;
    context = &stream;
  };
  void* closed = nullptr;
  player_->OnCloseStream = [&](void* context) { closed = context; };
  player_->OnReadStream = [&](void* context, void*, int32_t toRead, int32_t& read, bool& res) {
    EXPECT_EQ(context, &stream);
    read = toRead - 1;
    res = true;
  };
  player_->OnSeekStream = [](void*, int32_t numbytes, int32_t, int32_t& res) { res = numbytes * 2; };
  player_->OnGetStreamSize = [](void*, int32_t& res) { res = 77; };
  player_->OnRestartStream = [](void*, bool& res) { res = true; };
  player_->Open();
  player_->Close();
  EXPECT_EQ(closed, &stream);
  const Calls opens = script_.Calls("Open");
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0], "Open stream nonseekable=0 stream=(nil) read=0,0 seek=-1 size=-1 restart=0");
  char expected[128];
  std::snprintf(expected, sizeof expected, "Open stream nonseekable=1 stream=%p read=3,1 seek=20 size=77 restart=1",
                static_cast<void*>(&stream));
  EXPECT_EQ(opens[1], expected);
}

// With the real library: the tone is written to a WAVE file on the library's
// thread, the end comes through the position timer, and Play after the end
// writes it once more through "Restart".
TEST(MPEGPlayWithTheLibrary, PlaysIntoAFileAndReportsTheEnd) {
  ui::HeadlessApplication app;
  TempFolder folder;
  const testing::Tone tone{700.0, 44100, 2, 30870, 0.5};
  const std::string mp3 = folder / "tone.mp3";
  ASSERT_TRUE(testing::EncodeMp3(testing::SynthTone(tone), tone.rate, tone.channels, 128, mp3));
  TMPEGPlayer player;
  player.SetPathToDLL(std::filesystem::path(MORVEL_MPEGDLL).parent_path().string());
  player.SetUseTimer(true);
  player.SetTimerFreq(1000);
  player.LoadDecoderLibrary();
  player.SetOutFilename(folder / "out.wav");
  player.SetOutputDevice(TOutputDevice::pcmfile);
  int ends = 0;
  player.OnPlayEnd = [&](TMPEGPlayer&) { ++ends; };
  player.SetStreamName(mp3);
  EXPECT_EQ(ErrorOf([&] { player.Length(); }).first, 2);  // no stream open yet

  for (int round = 1; round <= 2; ++round) {
    player.Play();
    // The library's thread runs on real time: the driven clock moves tick by
    // tick while it works, under a real-time guard.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ends < round && std::chrono::steady_clock::now() < guard) {
      app.DrivenClock().Advance(1000);
      app.ProcessPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(ends, round);
    EXPECT_EQ(player.Length(), 700);
    const auto pcm = testing::ReadWave(folder / "out.wav");
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->Frames(), tone.frames);
    EXPECT_NEAR(testing::ToneFrequency(*pcm, 0), 700.0, 7.0);
    std::filesystem::remove(folder / "out.wav");
  }
  EXPECT_EQ(player.PlayedXTimes(), 3);
  player.Close();
}

}  // namespace
}  // namespace morvel
