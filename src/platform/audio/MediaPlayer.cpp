// The media player over the selected backend's song output.
#include "platform/audio/MediaPlayer.h"

#include <atomic>

#include "platform/audio/headless/HeadlessSongOutput.h"
#include "platform/audio/sdl/SdlSongOutput.h"

namespace morvel::audio {
namespace {

// Each player owns one output of the backend selected when the player was built; a later selection
// affects only players built afterwards. Calls go through to that output, some after a check that
// a song is open, and its end notice comes back as OnNotify.
std::atomic<AudioBackend> g_backend{AudioBackend::Headless};

}  // namespace

void SelectAudioBackend(AudioBackend backend) { g_backend = backend; }

AudioBackend SelectedAudioBackend() { return g_backend; }

std::unique_ptr<SongOutput> CreateSongOutput() {
  if (g_backend == AudioBackend::Sdl) return CreateSdlSongOutput();
  return std::make_unique<HeadlessSongOutput>();
}

TMediaPlayer::TMediaPlayer() : output_(CreateSongOutput()) {
  output_->OnFinished = [this] {
    // The handler may release this player: nothing of it is touched afterwards.
    std::function<void(TMediaPlayer&)> notify = OnNotify;
    if (notify) notify(*this);
  };
}

TMediaPlayer::~TMediaPlayer() {
  // Cleared before closing, so that nothing the output does from here on can call into a player
  // being destroyed.
  output_->OnFinished = nullptr;
  output_->Close();
}

void TMediaPlayer::Open() {
  // Closing comes first: when the name is empty and this raises, the previous song is already
  // closed.
  output_->Close();
  if (fileName_.empty()) throw MediaError("no file to open");
  output_->Open(fileName_);
}

void TMediaPlayer::Play() {
  if (!output_->IsOpen()) throw MediaError("no song is open");
  output_->Play();
}

void TMediaPlayer::Stop() { output_->Stop(); }

void TMediaPlayer::Close() { output_->Close(); }

TMPModes TMediaPlayer::Mode() const {
  if (!output_->IsOpen()) return TMPModes::mpNotReady;
  return output_->Playing() ? TMPModes::mpPlaying : TMPModes::mpStopped;
}

int32_t TMediaPlayer::Position() const { return output_->IsOpen() ? output_->Position() : 0; }

int32_t TMediaPlayer::Length() const { return output_->IsOpen() ? output_->Length() : 0; }

}  // namespace morvel::audio
