// TMediaPlayer: the system's media player for songs the MPEG player does not
// take (WAV, Ogg Vorbis, FLAC, MIDI and more). It plays the file named by
// FileName through the audio backend chosen at start-up and reports, through
// OnNotify, each play that reaches the song's end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/SongOutput.h"

namespace morvel::audio {

// The player's modes; only stopped and playing are told apart by its users.
enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer {
 public:
  TMediaPlayer();
  ~TMediaPlayer();
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name) { fileName_ = name; }

  // Opens FileName, closing what was open; raises MediaError.
  void Open();
  // Plays the open song from where it is; raises MediaError when none is open.
  void Play();
  // Halts the song where it is.
  void Stop();
  // Ends the song and gives the sound device back.
  void Close();
  TMPModes Mode() const;
  // Milliseconds.
  int32_t Position() const;
  int32_t Length() const;

  // On the main thread, once the song has played to its end.
  std::function<void(TMediaPlayer& sender)> OnNotify;

 private:
  std::string fileName_;
  std::unique_ptr<SongOutput> output_;
};

}  // namespace morvel::audio
