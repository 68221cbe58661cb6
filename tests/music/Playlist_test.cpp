// The playlist on the headless backend's driven clock: the order of the songs
// (in order or at random, once or looping, with and without a package), which
// player takes each, the end of each song, and stopping. MP3 songs go to the
// stand-in decoder library, which the loader finds in the system folder and
// which plays each song for the milliseconds its file names; every other song
// goes to the headless media player, where a song lasts three seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/SaverState.h"
#include "music/MPEGPlay.h"
#include "music/Music.h"
#include "music/ScriptedLibrary.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/headless/HeadlessSongOutput.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::ScriptedLibrary;
using testing::TempFolder;

class PlaylistTest : public ::testing::Test {
 protected:
  PlaylistTest()
      : system_("MORVEL_SYSTEM_DIR", (folder_ / "system").c_str()),
        script_(MORVEL_SCRIPTED_MPEGDLL, MakeFolders() + "system/libmpegdll.so") {
    script_.UseClockOf(app_);
    ResetState();
    ResetMusic();
    audio::ClearHeadlessJournal();
    State().ProgramFolder = folder_ / "program/";
    State().ExtractionFolder = folder_ / "extract/";
    State().SystemFolder = folder_ / "system/";
    TSaverSetting& s = State().Setting;
    s.PlayMusic = true;
    s.RandomMusic = false;
    s.LoopMusic = false;
  }
  ~PlaylistTest() override {
    StopMusic(true);
    app_.ProcessPending();
    ResetMusic();
    ResetState();
  }
  std::string MakeFolders() {
    for (const char* f : {"program/sample", "extract", "system"}) std::filesystem::create_directories(folder_ / f);
    return folder_.Path();
  }

  // Songs beside the program (a saver without a package) or already extracted
  // (one with a package); an MP3 lasts two seconds.
  void Songs(const std::vector<std::string>& names, const char* where = "program/sample/") {
    for (const std::string& name : names) folder_.Write(where + name, "ms=2000");
    State().Setting.MusicList = names;
  }

  // The next song that starts, as "mpeg NAME" or "media NAME"; nothing when the
  // music has stopped (nothing more can happen, or a minute passes).
  std::optional<std::string> NextSong() {
    auto opens = [&] { return script_.Calls("Open ").size(); };
    auto plays = [&] {
      const auto& j = audio::HeadlessJournal();
      return static_cast<size_t>(std::count_if(j.begin(), j.end(), [](const std::string& e) { return e.rfind("play ", 0) == 0; }));
    };
    const bool started = app_.RunUntil([&] { return opens() > mpegSeen_ || plays() > mediaSeen_; }, 60000);
    if (!started) return std::nullopt;
    std::string song;
    if (opens() > mpegSeen_) {
      song = "mpeg " + script_.Calls("Open ")[mpegSeen_++].substr(5);
    } else {
      std::vector<std::string> starts;
      for (const std::string& e : audio::HeadlessJournal())
        if (e.rfind("play ", 0) == 0) starts.push_back(e.substr(5));
      song = "media " + starts[mediaSeen_++];
    }
    return song.substr(0, song.find(' ') + 1) + std::filesystem::path(song.substr(song.find(' ') + 1)).filename().string();
  }
  std::vector<std::string> NextSongs(size_t n) {
    std::vector<std::string> songs;
    for (size_t i = 0; i < n; ++i) {
      auto song = NextSong();
      if (!song) break;
      songs.push_back(*song);
    }
    return songs;
  }

  ui::HeadlessApplication app_;
  TempFolder folder_;
  EnvGuard system_;
  ScriptedLibrary script_;
  size_t mpegSeen_ = 0;
  size_t mediaSeen_ = 0;
};

// In order, once and looping; the WAV and MIDI songs go to the media player.
TEST_F(PlaylistTest, InOrderOnceAndLooping) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    Songs({"one.mp3", "two.wav", "three.mid"});
    State().Setting.LoopMusic = loop;
    StartMusic();
    const std::vector<std::string> first = {"mpeg one.mp3", "media two.wav", "media three.mid"};
    EXPECT_EQ(NextSongs(3), first);
    if (loop) {
      EXPECT_EQ(NextSongs(4), (std::vector<std::string>{"mpeg one.mp3", "media two.wav", "media three.mid", "mpeg one.mp3"}));
    } else {
      EXPECT_EQ(NextSong(), std::nullopt);
      EXPECT_TRUE(MyMusicSet().Current.empty());
    }
    StopMusic(true);
  }
}

// MP3 in any case of its extension goes to the decoder library, unless MP3
// songs are to go to the media player.
TEST_F(PlaylistTest, Mp3ByExtensionUnlessTheMediaPlayerTakesIt) {
  Songs({"low.mp3", "HIGH.MP3", "Mixed.Mp3"});
  StartMusic();
  EXPECT_EQ(NextSongs(3), (std::vector<std::string>{"mpeg low.mp3", "mpeg HIGH.MP3", "mpeg Mixed.Mp3"}));
  StopMusic(true);
  SetUseMediaPlayerForMp3(true);
  StartMusic();
  EXPECT_EQ(NextSongs(3), (std::vector<std::string>{"media low.mp3", "media HIGH.MP3", "media Mixed.Mp3"}));
}

// At random without a loop: exactly as many songs as the list holds (the same
// one may come twice), then silence. With a loop they keep coming.
TEST_F(PlaylistTest, RandomPlaysAsManySongsAsTheListHolds) {
  Songs({"a.wav", "b.wav", "c.wav"});
  State().Setting.RandomMusic = true;
  for (int run = 0; run < 3; ++run) {
    StartMusic();
    const auto songs = NextSongs(3);
    EXPECT_EQ(songs.size(), 3u);
    for (const std::string& song : songs) EXPECT_TRUE(song == "media a.wav" || song == "media b.wav" || song == "media c.wav") << song;
    EXPECT_EQ(NextSong(), std::nullopt);
  }
  State().Setting.LoopMusic = true;
  StartMusic();
  EXPECT_EQ(NextSongs(12).size(), 12u);
}

// A list entry whose file is missing leaves the list before anything plays.
TEST_F(PlaylistTest, MissingEntriesLeaveTheListFirst) {
  Songs({"one.mp3", "three.wav"});
  State().Setting.MusicList = {"one.mp3", "gone.wav", "three.wav", "also-gone.mp3"};
  StartMusic();
  EXPECT_EQ(State().Setting.MusicList,
            (std::vector<std::string>{folder_ / "program/sample/one.mp3", folder_ / "program/sample/three.wav"}));
  EXPECT_EQ(NextSongs(3), (std::vector<std::string>{"mpeg one.mp3", "media three.wav"}));
}

// A saver with a package walks the list itself, one StartMusic per song, and
// at random it never stops, whatever LoopMusic says. Each song gets new
// players; the one whose notice started the next song is freed only after its
// notice has returned.
TEST_F(PlaylistTest, WithAPackageRandomMusicNeverStops) {
  State().PackagePresent = true;
  Songs({"a.wav", "b.mid", "c.mp3"}, "extract/");
  State().Setting.RandomMusic = true;
  StartMusic();
  EXPECT_EQ(NextSongs(15).size(), 15u);
  StopMusic(true);
  // Players whose release was deferred out of their own notice go now, before
  // the journal starts again: one of them may have held a.wav too.
  app_.ProcessPending();

  // In order, without a loop: through the list once, then silence.
  State().Setting.RandomMusic = false;
  MusicIndex() = -1;
  audio::ClearHeadlessJournal();
  mediaSeen_ = 0;
  StartMusic();
  EXPECT_EQ(NextSongs(4), (std::vector<std::string>{"media a.wav", "media b.mid", "mpeg c.mp3"}));
  EXPECT_EQ(MusicIndex(), -1);
  const std::vector<std::string>& journal = audio::HeadlessJournal();
  const auto at = [&](const std::string& e) { return std::find(journal.begin(), journal.end(), e) - journal.begin(); };
  const std::string a = folder_ / "extract/a.wav";
  const std::string b = folder_ / "extract/b.mid";
  EXPECT_LT(at("end " + a), at("play " + b));
  EXPECT_LT(at("play " + b), at("close " + a));  // a's player went after its notice had started b
}

// Closing while a song plays stops it at once and frees both players.
TEST_F(PlaylistTest, StoppingWhileASongPlaysStopsItAndFreesBothPlayers) {
  Songs({"one.wav", "two.mp3", "three.wav"});
  StartMusic();
  EXPECT_EQ(NextSongs(2), (std::vector<std::string>{"media one.wav", "mpeg two.mp3"}));
  ASSERT_NE(MPEGPlayer(), nullptr);
  ASSERT_NE(MediaPlayer(), nullptr);
  app_.DrivenClock().Advance(500);
  app_.ProcessPending();
  StopMusic(true);
  EXPECT_EQ(script_.Calls().back(), "Close");
  EXPECT_EQ(script_.Calls("Stop").size(), 1u);
  EXPECT_EQ(MPEGPlayer(), nullptr);
  EXPECT_EQ(MediaPlayer(), nullptr);
  EXPECT_EQ(NextSong(), std::nullopt);

  // And the same with the media player's song playing.
  StartMusic();
  EXPECT_EQ(NextSongs(1), std::vector<std::string>{"media one.wav"});
  StopMusic(true);
  EXPECT_EQ(audio::HeadlessJournal().back(), "close " + folder_ / "program/sample/one.wav");
  EXPECT_EQ(MediaPlayer(), nullptr);
}

// Music off, or nothing in the list: no player is ever made. A decoder library
// that cannot be found leaves the MP3 song silent and the music stopped.
TEST_F(PlaylistTest, NoPlayerWithoutMusicAndSilenceWithoutALibrary) {
  Songs({"one.mp3", "two.wav"});
  State().Setting.PlayMusic = false;
  StartMusic();
  State().Setting.PlayMusic = true;
  State().Setting.MusicList.clear();
  StartMusic();
  EXPECT_EQ(NextSong(), std::nullopt);
  EXPECT_EQ(MPEGPlayer(), nullptr);
  EXPECT_EQ(MediaPlayer(), nullptr);
  EXPECT_TRUE(script_.Calls().empty());
  EXPECT_TRUE(audio::HeadlessJournal().empty());

  std::filesystem::remove(folder_ / "system/libmpegdll.so");
  Songs({"one.mp3", "two.wav"});
  EnvGuard elsewhere("MORVEL_SYSTEM_DIR", (folder_ / "extract").c_str());
  StartMusic();
  EXPECT_EQ(NextSong(), std::nullopt);
  EXPECT_NE(MPEGPlayer(), nullptr);  // the player stays; the next song would fail alike
}

}  // namespace
}  // namespace morvel
