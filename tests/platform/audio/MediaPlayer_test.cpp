// The system media player: on the headless backend, where a song lasts its
// length on the driven clock; and on SDL2_mixer with SDL's file-writing audio
// driver, which captures what the device would sound. A notice comes only for a
// song that has played to its end.
#include "platform/audio/MediaPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "helpers/Pcm.h"
#include "helpers/SoundFiles.h"
#include "platform/audio/headless/HeadlessSongOutput.h"
#include "platform/audio/sdl/SdlSongOutput.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel::audio {
namespace {

using morvel::testing::EnvGuard;
using morvel::testing::TempFolder;
namespace t = morvel::testing;

TEST(HeadlessMediaPlayer, PlaysOnTheDrivenClockAndTellsOnlyAFinishedSong) {
  ui::HeadlessApplication app;
  TempFolder folder;
  const std::string song = folder.Write("song.wav", "bytes");
  const std::string other = folder.Write("other.mid", "bytes");
  TMediaPlayer player;
  int notices = 0;
  player.OnNotify = [&](TMediaPlayer& sender) {
    EXPECT_EQ(&sender, &player);
    ++notices;
  };
  EXPECT_EQ(player.Mode(), TMPModes::mpNotReady);
  EXPECT_THROW(player.Play(), MediaError);
  player.SetFileName(folder / "missing.wav");
  EXPECT_THROW(player.Open(), MediaError);

  player.SetFileName(song);
  player.Open();
  EXPECT_EQ(player.Mode(), TMPModes::mpStopped);
  EXPECT_EQ(player.Length(), 3000);
  player.Play();
  EXPECT_EQ(player.Mode(), TMPModes::mpPlaying);
  app.DrivenClock().Advance(1000);
  EXPECT_EQ(player.Position(), 1000);
  ASSERT_TRUE(app.RunUntil([&] { return notices == 1; }, 10000));
  EXPECT_EQ(app.DrivenClock().TickCount(), 3000u);
  EXPECT_EQ(player.Mode(), TMPModes::mpStopped);
  EXPECT_EQ(player.Position(), 3000);

  // Stopped half-way: no notice; Play goes on from there.
  player.Play();
  app.DrivenClock().Advance(500);
  player.Stop();
  EXPECT_EQ(player.Position(), 500);
  EXPECT_FALSE(app.RunUntil([&] { return notices == 2; }, 10000));
  player.Play();
  ASSERT_TRUE(app.RunUntil([&] { return notices == 2; }, 10000));

  // Closed, or replaced by another song, half-way: no notice.
  for (bool replaced : {false, true}) {
    player.Play();
    app.DrivenClock().Advance(100);
    if (replaced) {
      player.Close();
      player.SetFileName(other);
      player.Open();
    } else {
      player.Close();
      EXPECT_EQ(player.Mode(), TMPModes::mpNotReady);
    }
    app.DrivenClock().Advance(10000);
    app.ProcessPending();
    app.ProcessPending();
    EXPECT_EQ(notices, 2);
    player.SetFileName(song);
    player.Open();
  }
  EXPECT_EQ(HeadlessJournal().front(), "open " + song);
}

// The real backend, capturing into files.
class SdlMediaPlayerTest : public ::testing::Test {
 protected:
  SdlMediaPlayerTest() : driver_("SDL_AUDIODRIVER", "disk"), file_("SDL_DISKAUDIOFILE", (folder_ / "capture.raw").c_str()) {
    SelectAudioBackend(AudioBackend::Sdl);
  }
  ~SdlMediaPlayerTest() override { SelectAudioBackend(AudioBackend::Headless); }

  // Handles the loop's work until done holds, under a real-time guard: SDL's
  // audio thread plays in real time.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > guard) return false;
      app_.ProcessPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  ui::HeadlessApplication app_;
  TempFolder folder_;
  EnvGuard driver_;
  EnvGuard file_;
};

// WAVE, Ogg Vorbis, FLAC and MIDI play to their end on the device: the tones
// are heard at their frequency, the MIDI song through the General MIDI sound
// font, and one notice follows each.
TEST_F(SdlMediaPlayerTest, EveryKindPlaysToItsEnd) {
  ASSERT_FALSE(MidiSoundFont().empty());
  const t::Tone tone{660.0, 44100, 2, 22050, 0.5};
  const std::vector<int16_t> samples = t::SynthTone(tone);
  struct Case {
    std::string name;
    std::function<bool(const std::string&)> make;
    bool tone;
  };
  const Case cases[] = {
      {"song.wav", [&](const std::string& p) { return t::WriteWave(samples, 44100, 2, p); }, true},
      {"song.ogg", [&](const std::string& p) { return t::EncodeOgg(samples, 44100, 2, p); }, true},
      {"song.flac", [&](const std::string& p) { return t::EncodeFlac(samples, 44100, 2, p); }, true},
      {"song.mid", [&](const std::string& p) { return t::WriteMidi({{69, 0, 250}, {76, 250, 250}}, 0, p); }, false},
  };
  TMediaPlayer player;
  int notices = 0;
  player.OnNotify = [&](TMediaPlayer&) { ++notices; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ / c.name;
    ASSERT_TRUE(c.make(path));
    player.Close();
    player.SetFileName(path);
    player.Open();
    if (c.tone) {
      EXPECT_NEAR(player.Length(), 500, 30);
    }
    player.Play();
    EXPECT_EQ(player.Mode(), TMPModes::mpPlaying);
    const int before = notices;
    ASSERT_TRUE(PumpUntil([&] { return notices > before; }));
    EXPECT_EQ(notices, before + 1);
    EXPECT_EQ(player.Mode(), TMPModes::mpStopped);
    EXPECT_GE(player.Position(), player.Length() - 1);

    // The device was closed at the end: its capture is complete.
    const t::Pcm heard = t::ReadRaw(folder_ / "capture.raw", 44100, 2);
    int64_t loudFrom = -1, loudTo = -1;
    for (int64_t i = 0; i + 441 <= heard.Frames(); i += 441) {
      if (t::Rms(heard, 0, i, i + 441) > (c.tone ? 0.2 : 0.01)) {
        if (loudFrom < 0) loudFrom = i;
        loudTo = i + 441;
      }
    }
    ASSERT_GE(loudFrom, 0) << "nothing was heard";
    if (c.tone) {
      EXPECT_NEAR(static_cast<double>(loudTo - loudFrom), 22050.0, 2 * 441.0);
      EXPECT_NEAR(t::ToneFrequency(heard, 0, loudFrom + 441, loudTo - 441), 660.0, 6.6);
    }
  }
}

// Close, or another song's Play, ends a play without a notice; no sound device
// at all makes Open fail.
TEST_F(SdlMediaPlayerTest, CutShortWithoutNoticeAndNoDevice) {
  const std::string first = folder_ / "first.wav";
  const std::string second = folder_ / "second.wav";
  ASSERT_TRUE(t::WriteWave(t::SynthTone({440.0, 44100, 2, 88200, 0.5}), 44100, 2, first));
  ASSERT_TRUE(t::WriteWave(t::SynthTone({550.0, 44100, 2, 8820, 0.5}), 44100, 2, second));
  TMediaPlayer player;
  std::vector<std::string> notices;
  player.OnNotify = [&](TMediaPlayer& sender) { notices.push_back(sender.FileName()); };
  player.SetFileName(first);
  player.Open();
  player.Play();
  player.Close();
  app_.ProcessPending();
  player.SetFileName(first);
  player.Open();
  player.Play();
  player.Close();
  player.SetFileName(second);
  player.Open();
  player.Play();
  ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
  app_.ProcessPending();
  EXPECT_EQ(notices, std::vector<std::string>{second});

  EnvGuard none("SDL_AUDIODRIVER", "no-such-driver");
  player.Close();
  player.SetFileName(first);
  EXPECT_THROW(player.Open(), MediaError);
  EXPECT_EQ(player.Mode(), TMPModes::mpNotReady);
}

}  // namespace
}  // namespace morvel::audio
