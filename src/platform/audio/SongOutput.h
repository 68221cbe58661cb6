// The backend interface of the system media player: one song, opened, played,
// stopped and closed, with its position and length. A backend folder implements
// it; which backend runs is chosen once at start-up (the headless one until
// then, so that tests never reach a sound device).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace morvel::audio {

// A song that cannot be opened or played, or no sound device. The text names
// the reason.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SongOutput {
 public:
  virtual ~SongOutput() = default;
  // Opens the song (and the sound device) ready to play from its start.
  virtual void Open(const std::string& path) = 0;
  // Plays from the current position; after the end, from the start.
  virtual void Play() = 0;
  // Halts the song where it is; Play goes on from there.
  virtual void Stop() = 0;
  // Ends the song and gives the device back. Never raises.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool Playing() const = 0;
  // Milliseconds.
  virtual int32_t Position() const = 0;
  virtual int32_t Length() const = 0;

  // Called on the main thread, through the application's deferred calls, once
  // for each play that reaches the song's end; never for a play that Stop,
  // Close or another Play cut short.
  std::function<void()> OnFinished;
};

enum class AudioBackend { Headless, Sdl };

void SelectAudioBackend(AudioBackend backend);
AudioBackend SelectedAudioBackend();

// A song output of the selected backend.
std::unique_ptr<SongOutput> CreateSongOutput();

}  // namespace morvel::audio
