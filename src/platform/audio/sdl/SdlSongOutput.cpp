// Songs through SDL2_mixer. The mixer plays one music at a time and reports its
// end through one global hook, called on SDL's audio thread for a song that
// has played out, and on the caller's thread by a halt. The hook only hands the
// number of the play it ended to the main thread; there, the output that
// started that play (if it still runs it) takes the end.
//
// Device: 44.1 kHz, 16-bit, stereo, no changes allowed, so that SDL converts to
// whatever the hardware wants and a capture of the device always has that form.
#include "platform/audio/sdl/SdlSongOutput.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/audio/sdl/SdlMixerLib.h"
#include "platform/ui/Application.h"

namespace morvel::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kChunk = 2048;

class SdlSongOutput;

// The number of the play that runs; raised by every play, stop and close.
std::atomic<uint64_t> g_play{0};
// A halt of ours is under way: the hook it calls reports no end.
std::atomic<bool> g_halting{false};
// Where the hook hands the end over; set on the main thread before a play.
std::atomic<ui::Application*> g_app{nullptr};
// Main thread only: the output whose play runs.
SdlSongOutput* g_current = nullptr;

void SDLCALL MusicFinished();

// The mixer's functions; only called once OpenDevice has opened the library.
const SdlMixerLib& Mix() { return *SdlMixer(); }

class SdlSongOutput final : public SongOutput {
 public:
  ~SdlSongOutput() override { Close(); }

  void Open(const std::string& path) override {
    Close();
    OpenDevice(path);
    path_ = path;
    const double duration = Mix().MusicDuration(music_);
    length_ = duration >= 0.0 ? static_cast<int32_t>(std::lround(duration * 1000.0)) : -1;
    position_ = 0;
  }

  void Play() override {
    if (!IsOpen()) throw MediaError("no song is open");
    if (playing_) return;
    if (music_ == nullptr) {
      // The song played to its end and gave the device back: from the start.
      OpenDevice(path_);
      position_ = 0;
    }
    ui::Application* app = ui::Application::Current();
    g_app = app;
    g_current = this;
    const uint64_t play = ++g_play;
    play_ = play;
    Mix().HookMusicFinished(MusicFinished);
    if (paused_) {
      Mix().ResumeMusic();
    } else {
      g_halting = true;  // a music the mixer still holds is halted without an end
      const int result = Mix().PlayMusic(music_, 1);
      g_halting = false;
      if (result != 0) throw MediaError(std::string("cannot play ") + path_ + ": " + Mix_GetError());
    }
    paused_ = false;
    playing_ = true;
    since_ = std::chrono::steady_clock::now();
  }

  void Stop() override {
    if (!playing_) return;
    position_ = Position();
    ++g_play;
    if (Mix().PlayingMusic() != 0) {
      Mix().PauseMusic();
      paused_ = true;
    }
    playing_ = false;
  }

  void Close() override {
    if (!IsOpen()) return;
    ++g_play;
    CloseDevice();
    if (g_current == this) g_current = nullptr;
    path_.clear();
    playing_ = paused_ = false;
    position_ = 0;
  }

  bool IsOpen() const override { return !path_.empty(); }
  // The mixer knows at once when a song has played out; the end notice follows.
  bool Playing() const override { return playing_ && Mix().PlayingMusic() != 0; }

  int32_t Position() const override {
    if (!playing_ || music_ == nullptr) return position_;
    const double at = Mix().GetMusicPosition(music_);
    if (at >= 0.0) return static_cast<int32_t>(std::lround(at * 1000.0));
    // A decoder that cannot tell its position: the time it has played.
    const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since_);
    const int64_t position = position_ + played.count();
    return static_cast<int32_t>(length_ >= 0 ? std::min<int64_t>(position, length_) : position);
  }

  // A song whose decoder cannot tell its length counts as lasting as long as it
  // plays: one second more than it has played so far.
  int32_t Length() const override { return length_ >= 0 ? length_ : Position() + 1000; }

  // The play numbered `play` has reached the song's end.
  void Ended(uint64_t play) {
    if (play != play_ || !playing_) return;
    // A length the decoder could not tell is known now: the time it played.
    if (length_ < 0) length_ = Position();
    playing_ = false;
    position_ = length_;
    CloseDevice();
    std::function<void()> finished = OnFinished;
    if (finished) finished();
  }

 private:
  void OpenDevice(const std::string& path) {
    if (SdlMixer() == nullptr) throw MediaError("cannot play " + path + ": cannot load " + kSdlMixerFile);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw MediaError(std::string("no sound device: ") + SDL_GetError());
    audio_ = true;
    Mix().Init(MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID | MIX_INIT_OPUS);
    if (Mix().OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kChunk, nullptr, 0) != 0) {
      const std::string reason = Mix_GetError();
      CloseDevice();
      throw MediaError("no sound device: " + reason);
    }
    mixer_ = true;
    const std::string font = MidiSoundFont();
    if (!font.empty()) Mix().SetSoundFonts(font.c_str());
    music_ = Mix().LoadMUS(path.c_str());
    if (music_ == nullptr) {
      const std::string reason = Mix_GetError();
      CloseDevice();
      throw MediaError("cannot play " + path + ": " + reason);
    }
  }

  void CloseDevice() {
    if (music_ != nullptr) {
      g_halting = true;
      Mix().HaltMusic();
      g_halting = false;
      Mix().FreeMusic(music_);
      music_ = nullptr;
    }
    if (mixer_) {
      Mix().HookMusicFinished(nullptr);
      Mix().CloseAudio();
      Mix().Quit();
      mixer_ = false;
    }
    if (audio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);  // counted by SDL: only this output's reference
      audio_ = false;
    }
  }

  std::string path_;
  Mix_Music* music_ = nullptr;
  bool audio_ = false;
  bool mixer_ = false;
  bool playing_ = false;
  bool paused_ = false;
  int32_t length_ = -1;
  int32_t position_ = 0;
  uint64_t play_ = 0;
  std::chrono::steady_clock::time_point since_;
};

void SDLCALL MusicFinished() {
  if (g_halting.load()) return;
  const uint64_t play = g_play.load();
  if (ui::Application* app = g_app.load()) {
    app->Post([play] {
      if (g_current != nullptr) g_current->Ended(play);
    });
  }
}

}  // namespace

std::unique_ptr<SongOutput> CreateSdlSongOutput() { return std::make_unique<SdlSongOutput>(); }

std::string MidiSoundFont() {
  if (const char* env = SDL_getenv("SDL_SOUNDFONTS"); env != nullptr && *env != '\0') return env;
  if (const SdlMixerLib* mixer = SdlMixer()) {
    if (const char* found = mixer->GetSoundFonts(); found != nullptr && *found != '\0') return found;
  }
  // Debian's General MIDI fonts: the one the alternatives system points at,
  // then the fonts of the packages that provide it.
  for (const char* font : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"}) {
    if (::access(font, R_OK) == 0) return font;
  }
  return {};
}

}  // namespace morvel::audio
