// Background music: the walk through the music list, the choice of player for
// each song (the MPEG player for MP3, the system media player for the rest)
// and the end of each song, while the full-screen window runs.
//
// A saver without a package copies its resolved music list into the music set
// and walks that; a saver with a package walks the music list itself, one
// StartMusic per song, extracting each song when it is due.
//
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morvel {

class TMPEGPlayer;
namespace audio {
class TMediaPlayer;
}

// Whether MP3 songs go to the system's media player instead of the decoder
// library. One flag for the whole program, kept in the saver state; the
// settings reader and the slideshow driver both copy MediaPlayerMp3 into it.
bool UseMediaPlayerForMp3();
void SetUseMediaPlayerForMp3(bool value);

// The songs of a saver without a package.
struct TMyMusicSet {
  std::unique_ptr<std::vector<std::string>> Files;  // created on first use
  bool Random = false;
  bool Loop = false;
  std::string Current;   // the song being played; empty when none
  int32_t Index = -1;    // of Current in Files; -1 before the first song and after the last
  int32_t PlayCount = -1;  // random picks made, minus one
};

TMyMusicSet& MyMusicSet();

// The index into the music list of a saver with a package; -1 at program start.
int32_t& MusicIndex();

// Starts the background music of the running saver: nothing unless PlayMusic is
// set and the music list has an entry. Never raises. The full-screen window
// calls it when it is shown; a saver with a package also at the end of each song.
void StartMusic();
// Stops both players and, with release, frees them. Never raises.
void StopMusic(bool release);

// Plays the file, or without one the next song of the music set. Never raises.
void PlayFile();
void PlayFile(const std::string& fileName);

void SetMusicSet(const std::vector<std::string>& list, bool random, bool loop);
void NextInMusicSet();

// The media player's poll (every 800 ms while a song of it plays): when the
// song is over, the next one of the music set.
void MediaPlayerPoll();

// The players while they exist, and the end-of-song handlers that a player
// takes when it is created: the MPEG player's end of play (by default the next
// song of the music set) and the media player's notice (by default nothing).
TMPEGPlayer* MPEGPlayer();
audio::TMediaPlayer* MediaPlayer();
std::function<void()>& MPEGPlayEndHandler();
std::function<void()>& MediaNotifyHandler();

// Back to the state at program start: players, the poll timer and the music
// set released, MusicIndex -1, the handlers their defaults (for tests).
void ResetMusic();

}  // namespace morvel
