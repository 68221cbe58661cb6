// The player of the decoder library: modes, the play thread and its outputs.
#include "Engine.h"

#include <SDL.h>
#include <mpg123.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>

namespace mpegdll {
namespace {

using std::chrono::milliseconds;

// Decoded bytes per step of the play thread: a few MPEG frames.
constexpr size_t kChunkBytes = 16384;
// How long a stop waits for the thread to close its output before it leaves
// the thread to finish on its own.
constexpr milliseconds kCloseWait{1000};
// How long "deinit" waits for such threads altogether.
constexpr milliseconds kDeinitWait{2000};

// A thread priority value as the system's thread priorities count (-15 idle,
// -2 lowest, -1 below normal, 0 normal, 1 above normal, 2 highest, 15 time
// critical), as a nice value.
int NiceFor(int32_t priority) {
  if (priority <= -15) return 19;
  if (priority >= 15) return -15;
  return std::clamp(-5 * priority, -15, 15);
}

void ApplyPriority(pid_t tid, int32_t priority) {
  // A raise beyond what the user may grant fails; the thread then keeps its
  // priority, which is no reason to fail the play.
  if (tid != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceFor(priority));
}

}  // namespace

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

Engine::~Engine() { Deinit(); }

bool Engine::Ready() {
  if (!initialised_) {
    Fail(MPEGDLL_ERR_NOT_INITIALISED);
    return false;
  }
  ReapRetired();
  return true;
}

bool Engine::Playing() const { return mode_ == MPEGDLL_MODE_PLAYING || mode_ == MPEGDLL_MODE_PAUSED; }

int32_t Engine::ToMs(int64_t frames) const {
  if (!decoder_ || decoder_->Rate() <= 0 || frames <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(frames * 1000 / decoder_->Rate(), INT32_MAX));
}

int64_t Engine::ToFrames(int32_t ms) const {
  if (!decoder_ || ms <= 0) return 0;
  return static_cast<int64_t>(ms) * decoder_->Rate() / 1000;
}

int32_t Engine::Init() {
  if (initialised_) return 1;
  if (mpg123_init() != MPG123_OK) {
    Fail(MPEGDLL_ERR_DECODER);
    return 0;
  }
  initialised_ = true;
  return 1;
}

void Engine::Deinit() {
  if (!initialised_) return;
  Close();
  const auto deadline = std::chrono::steady_clock::now() + kDeinitWait;
  bool stuck = false;
  for (std::shared_ptr<Session>& s : retired_) {
    std::unique_lock lock(mutex_);
    if (cv_.wait_until(lock, deadline, [&] { return s->done; })) {
      lock.unlock();
      s->thread.join();
    } else {
      // A device that never lets go: its thread is left to finish by itself.
      lock.unlock();
      s->thread.detach();
      stuck = true;
    }
  }
  retired_.clear();
  // The audio subsystem is counted by SDL: this gives back only the library's
  // own reference, never the host program's. A thread still closing a device
  // keeps it.
  if (audioInitialised_ && !stuck) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = false;
  device_ = MPEGDLL_DEVICE_SOUND;
  outFile_.clear();
  outFile_.shrink_to_fit();
  priority_ = 0;
  hasRange_ = false;
  ended_ = nullptr;
  initialised_ = false;
}

int32_t Engine::Open(const char* name, bool fromStream, const StreamSource& source) {
  if (!Ready()) return error_;
  Close();
  int32_t code = MPEGDLL_OK;
  std::unique_ptr<Decoder> decoder =
      fromStream ? Decoder::OpenStream(source, code) : Decoder::OpenFile(name, code);
  std::lock_guard lock(mutex_);
  if (!decoder) return Fail(code);
  decoder_ = std::move(decoder);
  mode_ = MPEGDLL_MODE_STOPPED;
  restFrame_ = 0;
  return MPEGDLL_OK;
}

int32_t Engine::Play(int32_t startMs, int32_t endMs, uint8_t* ended) {
  if (!Ready()) return error_;
  if (!decoder_ || Playing()) return Fail(MPEGDLL_ERR_MODE);
  EndSession();
  hasRange_ = true;
  startMs_ = startMs;
  endMs_ = endMs;
  ended_ = ended;
  return StartSession();
}

int32_t Engine::Restart() {
  if (!Ready()) return error_;
  if (!decoder_ || !hasRange_) return Fail(MPEGDLL_ERR_MODE);
  if (Playing()) {
    StopSession();
  } else {
    EndSession();
  }
  return StartSession();
}

int32_t Engine::StartSession() {
  const int64_t startFrame = ToFrames(startMs_);
  if (decoder_->TellFrame() != startFrame) {
    if (decoder_->Seekable()) {
      if (!decoder_->SeekFrame(startFrame)) return Fail(MPEGDLL_ERR_INPUT);
    } else if (startFrame == 0) {
      const int32_t code = decoder_->Rewind();
      if (code != MPEGDLL_OK) return Fail(code);
    } else {
      return Fail(MPEGDLL_ERR_NOT_SEEKABLE);
    }
  }

  std::unique_ptr<Output> output;
  if (device_ == MPEGDLL_DEVICE_PCMFILE) {
    output = OpenWaveFile(outFile_, decoder_->Rate(), decoder_->Channels());
  } else {
    // The library's own reference to SDL's audio; taken again when the host
    // program has shut SDL down meanwhile.
    if (!audioInitialised_ || SDL_WasInit(SDL_INIT_AUDIO) == 0) audioInitialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audioInitialised_) output = OpenSoundOutput(decoder_->Rate(), decoder_->Channels());
  }
  if (!output) return Fail(MPEGDLL_ERR_OUTPUT);

  auto s = std::make_shared<Session>();
  s->output = std::move(output);
  s->ended = ended_;
  s->frameBytes = decoder_->FrameBytes();
  s->startFrame = startFrame;
  s->endFrame = endMs_ > 0 ? ToFrames(endMs_) : -1;
  {
    std::lock_guard lock(mutex_);
    mode_ = MPEGDLL_MODE_PLAYING;
    restFrame_ = startFrame;
  }
  try {
    s->thread = std::thread(&Engine::Run, this, s);
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex_);
    mode_ = MPEGDLL_MODE_STOPPED;
    return Fail(MPEGDLL_ERR_DECODER);
  }
  session_ = std::move(s);
  return MPEGDLL_OK;
}

void Engine::Run(std::shared_ptr<Session> s) {
  const pid_t tid = gettid();
  ApplyPriority(tid, priority_);
  std::vector<uint8_t> buffer(kChunkBytes);
  bool natural = false;  // the range played to its end (or the stream broke off)

  std::unique_lock lock(mutex_);
  s->tid = tid;
  while (!s->stop) {
    if (s->paused) {
      cv_.wait(lock);
      continue;
    }
    // Sound: keep the device queue a little ahead of what is heard.
    if (const uint32_t wait = s->output->WaitBeforeWrite(); wait > 0) {
      cv_.wait_for(lock, milliseconds(std::min<uint32_t>(wait, 50)));
      continue;
    }
    size_t want = buffer.size() - buffer.size() % s->frameBytes;
    if (s->endFrame >= 0) {
      const int64_t left = s->endFrame - (s->startFrame + s->framesOut);
      if (left <= 0) {
        natural = true;
        break;
      }
      want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), left * static_cast<int64_t>(s->frameBytes)));
    }
    size_t got = 0;
    // A stream that cannot be decoded any further ends where it broke off.
    if (decoder_->Read(buffer.data(), want, got) != Decoder::ReadResult::Data) {
      natural = true;
      break;
    }
    got -= got % s->frameBytes;
    const uint64_t seeks = s->seekCount;
    lock.unlock();
    const bool written = s->output->Write(buffer.data(), got);
    lock.lock();
    if (!written) {
      natural = true;  // a full disk or a lost device ends the play like its end
      break;
    }
    // Frames decoded before a seek that came in meanwhile do not count.
    if (s->seekCount == seeks) s->framesOut += static_cast<int64_t>(got / s->frameBytes);
  }

  // Sound: let the queue play out, and what the device holds after it.
  if (natural) {
    while (!s->stop && s->output->Pending() > 0) cv_.wait_for(lock, milliseconds(20));
    cv_.wait_for(lock, milliseconds(s->output->TailMs()), [&] { return s->stop; });
  }
  std::unique_ptr<Output> output = std::move(s->output);
  const bool stopped = s->stop;
  lock.unlock();
  if (stopped) output->Discard();
  output->Finish();
  output.reset();  // closes the device, which may take a while

  lock.lock();
  if (natural && !s->stop) {
    restFrame_ = s->startFrame + s->framesOut;
    mode_ = MPEGDLL_MODE_ENDED;
    // Everything the play did happens before a reader that loads the byte with
    // acquire semantics sees it set.
    if (s->ended != nullptr) std::atomic_ref<uint8_t>(*s->ended).store(1, std::memory_order_release);
  }
  s->done = true;
  cv_.notify_all();
}

void Engine::StopSession() {
  std::shared_ptr<Session> s = std::move(session_);
  if (!s) return;
  {
    std::lock_guard lock(mutex_);
    const int64_t pending = s->output ? static_cast<int64_t>(s->output->Pending() / s->frameBytes) : 0;
    restFrame_ = s->startFrame + std::max<int64_t>(0, s->framesOut - pending);
    s->stop = true;
    if (s->output) s->output->Pause(true);  // silent at once, before the thread has even woken
    cv_.notify_all();
  }
  Retire(std::move(s));
}

void Engine::EndSession() {
  std::shared_ptr<Session> s = std::move(session_);
  if (s) Retire(std::move(s));
}

void Engine::Retire(std::shared_ptr<Session> s) {
  std::unique_lock lock(mutex_);
  const bool done = cv_.wait_for(lock, kCloseWait, [&] { return s->done; });
  lock.unlock();
  if (done) {
    s->thread.join();
  } else {
    retired_.push_back(std::move(s));
  }
}

void Engine::ReapRetired() {
  std::vector<std::shared_ptr<Session>> finished;
  {
    std::lock_guard lock(mutex_);
    auto split = std::partition(retired_.begin(), retired_.end(), [](const auto& s) { return !s->done; });
    finished.assign(std::make_move_iterator(split), std::make_move_iterator(retired_.end()));
    retired_.erase(split, retired_.end());
  }
  for (auto& s : finished) s->thread.join();
}

int32_t Engine::Pause(bool resume) {
  if (!Ready()) return error_;
  std::lock_guard lock(mutex_);
  if (!session_ || mode_ != (resume ? MPEGDLL_MODE_PAUSED : MPEGDLL_MODE_PLAYING)) return Fail(MPEGDLL_ERR_MODE);
  session_->paused = !resume;
  if (session_->output) session_->output->Pause(!resume);
  mode_ = resume ? MPEGDLL_MODE_PLAYING : MPEGDLL_MODE_PAUSED;
  cv_.notify_all();
  return MPEGDLL_OK;
}

int32_t Engine::Stop() {
  if (!Ready()) return error_;
  if (!Playing()) return Fail(MPEGDLL_ERR_MODE);
  StopSession();
  std::lock_guard lock(mutex_);
  mode_ = MPEGDLL_MODE_STOPPED;
  return MPEGDLL_OK;
}

int32_t Engine::Close() {
  if (!initialised_) return Fail(MPEGDLL_ERR_NOT_INITIALISED);
  ReapRetired();
  if (Playing()) {
    StopSession();
  } else {
    EndSession();
  }
  std::unique_ptr<Decoder> closing;
  {
    std::lock_guard lock(mutex_);
    closing = std::move(decoder_);
    mode_ = MPEGDLL_MODE_CLOSED;
    restFrame_ = 0;
  }
  hasRange_ = false;
  return MPEGDLL_OK;
}

int32_t Engine::SetPriority(int32_t priority) {
  if (!Ready()) return error_;
  priority_ = priority;
  std::lock_guard lock(mutex_);
  if (session_ && !session_->done) ApplyPriority(session_->tid, priority);
  return MPEGDLL_OK;
}

int32_t Engine::SetOutputDevice(int32_t device, const char* fileName) {
  if (!Ready()) return error_;
  if (device != MPEGDLL_DEVICE_SOUND && device != MPEGDLL_DEVICE_PCMFILE) return Fail(MPEGDLL_ERR_OUTPUT);
  device_ = device;
  outFile_ = fileName != nullptr ? fileName : "";
  return MPEGDLL_OK;
}

int32_t Engine::Frequency() {
  if (!Ready()) return 0;
  if (!decoder_) return FailValue(MPEGDLL_ERR_MODE);
  return static_cast<int32_t>(decoder_->Rate());
}

int32_t Engine::Bitrate() {
  if (!Ready()) return 0;
  std::lock_guard lock(mutex_);
  if (!decoder_) return FailValue(MPEGDLL_ERR_MODE);
  return decoder_->Bitrate();
}

int32_t Engine::Layer() {
  if (!Ready()) return 0;
  std::lock_guard lock(mutex_);
  if (!decoder_) return FailValue(MPEGDLL_ERR_MODE);
  return decoder_->Layer();
}

int32_t Engine::ResetPlayerMode() {
  if (!Ready()) return error_;
  if (Playing()) {
    StopSession();
  } else {
    EndSession();
  }
  std::lock_guard lock(mutex_);
  restFrame_ = 0;
  if (!decoder_) {
    mode_ = MPEGDLL_MODE_CLOSED;
    return MPEGDLL_OK;
  }
  mode_ = MPEGDLL_MODE_STOPPED;
  if (decoder_->TellFrame() == 0) return MPEGDLL_OK;
  const int32_t code = decoder_->Rewind();
  return code == MPEGDLL_OK ? code : Fail(code);
}

int32_t Engine::Seek(int32_t positionMs) {
  if (!Ready()) return error_;
  std::lock_guard lock(mutex_);
  if (!decoder_) return Fail(MPEGDLL_ERR_MODE);
  if (!decoder_->Seekable()) return Fail(MPEGDLL_ERR_NOT_SEEKABLE);
  int64_t frame = ToFrames(positionMs);
  if (const int64_t length = decoder_->LengthFrames(); length >= 0) frame = std::min(frame, length);
  if (!decoder_->SeekFrame(frame)) return Fail(MPEGDLL_ERR_INPUT);
  if (session_ && Playing()) {
    // What is queued belongs to the old position.
    if (session_->output) session_->output->Discard();
    if (mode_ == MPEGDLL_MODE_PLAYING && session_->output) session_->output->Pause(false);
    session_->startFrame = frame;
    session_->framesOut = 0;
    ++session_->seekCount;
    cv_.notify_all();
  } else if (mode_ == MPEGDLL_MODE_ENDED) {
    mode_ = MPEGDLL_MODE_STOPPED;
  }
  restFrame_ = frame;
  return MPEGDLL_OK;
}

int32_t Engine::Mode() {
  if (!Ready()) return 0;
  std::lock_guard lock(mutex_);
  return mode_;
}

int32_t Engine::CurrentPos() {
  if (!Ready()) return 0;
  std::lock_guard lock(mutex_);
  if (!decoder_) return FailValue(MPEGDLL_ERR_MODE);
  int64_t frame = restFrame_;
  if (session_ && Playing()) {
    const Session& s = *session_;
    const int64_t pending = s.output ? static_cast<int64_t>(s.output->Pending() / s.frameBytes) : 0;
    frame = s.startFrame + std::max<int64_t>(0, s.framesOut - pending);
  }
  return ToMs(frame);
}

int32_t Engine::Length() {
  if (!Ready()) return 0;
  std::lock_guard lock(mutex_);
  if (!decoder_) return FailValue(MPEGDLL_ERR_MODE);
  return ToMs(decoder_->LengthFrames());
}

}  // namespace mpegdll
