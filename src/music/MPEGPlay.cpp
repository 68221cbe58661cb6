// The MPEG player over the decoder library's exports.
#include "music/MPEGPlay.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <vector>

#include "mpegdll.h"
#include "platform/sys/DynLib.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Paths.h"
#include "platform/ui/Application.h"

namespace morvel {

// LoadDecoderLibrary fills the pointers from init to lastError by stepping one void* at a time
// through kExports. The two lists must therefore keep the same order and count, with no other
// member between the first pointer and the last. dll stays in front, outside that walk.
struct TMPEGPlayer::Library {
  DynLib dll;
  MpegInitProc init;
  MpegDeinitProc deinit;
  MpegOpenProc open;
  MpegPauseProc pause;
  MpegRestartProc restart;
  MpegStopProc stop;
  MpegSetPriorityProc setPriority;
  MpegSetOutputDeviceProc setOutputDevice;
  MpegPlayProc play;
  MpegCloseProc close;
  MpegGetFrequencyProc getFrequency;
  MpegGetBitrateProc getBitrate;
  MpegGetLayerProc getLayer;
  MpegResetPlayerModeProc resetPlayerMode;
  MpegSeekProc seek;
  MpegGetPlayerModeProc getPlayerMode;
  MpegGetCurrentPosProc getCurrentPos;
  MpegGetLengthProc getLength;
  MpegLastErrorProc lastError;
};

namespace {

constexpr char kLibraryName[] = "mpegdll.dll";
// The longest names the library takes, as the player hands them over.
constexpr size_t kMaxStreamName = 511;
constexpr size_t kMaxOutFilename = 259;

// In the order of the entry points in TMPEGPlayer::Library.
constexpr const char* kExports[] = {"init",          "deinit",         "Open",     "Pause",
                                    "Restart",       "Stop",           "SetPriority", "SetOutputDevice",
                                    "Play",          "Close",          "GetFrequency", "GetBitrate",
                                    "GetLayer",      "ResetPlayerMode", "Seek",    "GetPlayerMode",
                                    "GetCurrentPos", "GetLength",      "LastError"};

// Thread priority values handed to "SetPriority", in TPlayPriority order.
constexpr int32_t kPriorityValues[] = {-15, -2, -1, 0, 1, 2, 15};

// Libraries that players have loaded stay loaded until the process ends: a
// player never unloads its library, and one library serves every player.
void KeepLoaded(DynLib&& dll) {
  // Allocated once and never deleted, so no destructor runs on the kept handles at process exit.
  static auto* kept = new std::vector<DynLib>();
  for (const DynLib& k : *kept) {
    if (k.Path() == dll.Path()) {
      dll.Unload();  // the same library stays loaded through the kept handle
      return;
    }
  }
  kept->push_back(std::move(dll));
}

}  // namespace

std::string MPEGErrorText(int32_t code) {
  switch (code) {
    case kMPEGNotLoaded: return "MPEG library not loaded";
    case 1: return "Internal decoder error";
    case kMPEGIncorrectMode: return "Incorrect mode";
    case 3: return "Input stream error";
    case 4: return "Input stream is non-seekable";
    case 5: return "Output device failure";
    case kMPEGNoStream: return "Can't play non-specified stream";
    // Codes without a fixed text show their number: 7 gives "MPEG library error 7".
    default: return "MPEG library error " + std::to_string(code);
  }
}

TMPEGPlayer::TMPEGPlayer() = default;

TMPEGPlayer::~TMPEGPlayer() {
  positionTimer_.reset();
  // Calls the library's stop directly instead of Stop(), which raises on failure and must not do
  // so in a destructor. A set end byte means the play is already over.
  if (lib_ && playing_ && !EndedSet()) {
    lib_->stop();
  }
  ReleaseLibrary();
}

void TMPEGPlayer::ReleaseLibrary() {
  if (!lib_) return;
  // The handle must leave lib_ before the reset destroys it. Afterwards lib_ is null, so
  // RequireLibrary raises until another load succeeds.
  KeepLoaded(std::move(lib_->dll));
  lib_.reset();
}

// --- properties ---

TPlayPriority TMPEGPlayer::PlayerPriority() const {
  // Reverse lookup of the stored library value: -1 is found at index 2, which is BelowNormal.
  for (size_t i = 0; i < std::size(kPriorityValues); ++i)
    if (kPriorityValues[i] == priority_) return static_cast<TPlayPriority>(i);
  return TPlayPriority::Normal;
}

void TMPEGPlayer::SetPlayerPriority(TPlayPriority v) {
  priority_ = kPriorityValues[static_cast<size_t>(v)];
  // Without a library the value just waits in priority_; Play hands it over before each first
  // play.
  if (lib_) {
    lib_->setPriority(priority_);
    Check();
  }
}

void TMPEGPlayer::SetTimerFreq(int32_t v) {
  timerFreq_ = v;
  // A later non-zero value does not turn the timer back on; SetUseTimer has to do that.
  if (v == 0) useTimer_ = false;
}

void TMPEGPlayer::SetStreamName(const std::string& v) {
  // If Close raises, the old name stays in place.
  if (opened_) Close();
  streamName_ = v;
}

TOutputDevice TMPEGPlayer::OutputDevice() const {
  return deviceCode_ != 0 ? TOutputDevice::pcmfile : TOutputDevice::wavemapper;
}

void TMPEGPlayer::SetOutputDevice(TOutputDevice v) {
  deviceCode_ = v == TOutputDevice::pcmfile && !outFilename_.empty() ? MPEGDLL_DEVICE_PCMFILE : MPEGDLL_DEVICE_SOUND;
}

// --- helpers ---

void TMPEGPlayer::Raise(int32_t code) { throw TMPEGError(MPEGErrorText(code), code); }

void TMPEGPlayer::RequireLibrary() const {
  // Throws by itself because Raise is not const.
  if (!lib_) throw TMPEGError(MPEGErrorText(kMPEGNotLoaded), kMPEGNotLoaded);
}

void TMPEGPlayer::Check() {
  // Needs lib_ to be set. The code is stored even when it reports no error, so a successful call
  // overwrites an earlier failure; zero and negative codes pass.
  lastError_ = lib_->lastError();
  if (lastError_ > 0) Raise(lastError_);
}

bool TMPEGPlayer::EndedSet() const {
  // The library's thread stores the byte with release semantics.
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(ended_)).load(std::memory_order_acquire) != 0;
}

void TMPEGPlayer::ClearEnded() { std::atomic_ref<uint8_t>(ended_).store(0, std::memory_order_release); }

void TMPEGPlayer::StartTimer() {
  // The interval is 0 when the library was loaded with UseTimer off or with a frequency of 0 or
  // less.
  if (!useTimer_ || !positionTimer_ || positionTimer_->Interval() == 0) return;
  positionTimer_->SetEnabled(true);
  // Reports the position at once instead of after the first interval. This tick can already run
  // OnPlayEnd, so callers do nothing after StartTimer.
  PositionTimerTick();
}

// --- loading ---

void TMPEGPlayer::LoadDecoderLibrary() {
  // The timer goes first, since its tick calls into the library being released.
  positionTimer_.reset();
  ReleaseLibrary();

  // Built in a local and moved to lib_ only after init succeeds, so a failed load leaves the
  // player without a library.
  auto lib = std::make_unique<Library>();
  bool loaded = false;
  if (pathToDLL_.empty()) {
    // The system's order: the program's own folder, then the system folder,
    // then wherever the dynamic loader looks.
    loaded = lib->dll.LoadByName(kLibraryName, {ExtractFilePath(ProgramFile()), SystemFolder()});
  } else {
    const char last = pathToDLL_.back();
    // A separator is added only where the folder lacks one: "C:\Codecs" becomes
    // "C:\Codecs\mpegdll.dll", while "C:" is followed directly by the name.
    const std::string path =
        ToNativePath(pathToDLL_ + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + kLibraryName);
    loaded = lib->dll.LoadByName(ExtractFileName(path), {ExtractFilePath(path)}, /*defaultSearch=*/false);
  }
  if (!loaded) throw TMPEGError("Can't load MPEG library", kMPEGNotLoaded);

  void** entry = reinterpret_cast<void**>(&lib->init);
  for (const char* name : kExports) {
    *entry = lib->dll.Symbol(name);
    if (*entry == nullptr) {
      lib->dll.Unload();
      Raise(kMPEGNotLoaded);
    }
    ++entry;
  }

  if (lib->init() == 0) {
    // The error has to be read before Unload, after which the entry point is gone.
    lastError_ = lib->lastError();
    lib->dll.Unload();
    Raise(lastError_);
  }
  lib_ = std::move(lib);

  // Without an application there is no timer, so nothing here calls PositionTimerTick and neither
  // OnPosUpdate nor OnPlayEnd fires by itself.
  if (ui::Application* app = ui::Application::Current()) {
    positionTimer_ = app->CreateTimer();
    positionTimer_->SetEnabled(false);
    // The interval is taken over only here, so UseTimer and TimerFreq should be set before
    // loading. A negative frequency counts as 0.
    positionTimer_->SetInterval(useTimer_ ? static_cast<uint32_t>(std::max(timerFreq_, 0)) : 0);
    positionTimer_->OnTimer = [this] {
      // A failure inside a tick has nobody to report to: it is dropped, as
      // every failure is while the saver runs.
      try {
        PositionTimerTick();
      } catch (const std::exception&) {
      }
    };
  }
  streamLength_ = 0;
}

// --- playback ---

void TMPEGPlayer::Open() {
  RequireLibrary();
  if (opened_) Close();
  opened_ = false;
  if (fromStream_) {
    // The 1 selects the callbacks as the source. The last argument comes back as each thunk's
    // context, which is how a static function finds its player.
    lib_->open(nullptr, 1, OpenStreamThunk, CloseStreamThunk, RestartStreamThunk, ReadStreamThunk, SeekStreamThunk,
               GetStreamSizeThunk, this);
    Check();
  } else {
    if (streamName_.empty()) throw TMPEGError(MPEGErrorText(kMPEGNoStream), kMPEGNoStream);
    // A longer name would reach the library cut short, naming another file.
    if (streamName_.size() > kMaxStreamName) Raise(3);
    lib_->open(streamName_.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Check();
  }
  opened_ = true;
  // Counts one ahead of the plays: Open sets 1, the first play makes it 2, and from 2 on Play goes
  // through Restart.
  playedXTimes_ = 1;
  // Kept for the ticks, which compare each position with it without asking the library again.
  streamLength_ = Length();
  if (autoPlay_) Play();
}

void TMPEGPlayer::Play() {
  RequireLibrary();
  // Play on a paused stream only resumes it.
  if (paused_) {
    SetPaused(false);
    return;
  }
  if (playing_) return;
  if (!opened_) Open();
  if (!opened_) return;
  if (playedXTimes_ >= 2) {
    Restart();
    return;
  }
  lib_->setPriority(priority_);
  Check();
  if (outFilename_.size() > kMaxOutFilename) Raise(5);
  lib_->setOutputDevice(deviceCode_, outFilename_.c_str());
  Check();
  // The library gets the address of ended_ and writes the byte there when the play ends, so the
  // player must not move or go away during a play.
  const int32_t r = lib_->play(startPos_, endPos_, &ended_);
  lastError_ = lib_->lastError();
  // A non-zero result without an error code, such as r = 1 with code 0, is raised as
  // kMPEGNotLoaded.
  if (lastError_ > 0 || r != 0) Raise(lastError_ > 0 ? lastError_ : kMPEGNotLoaded);
  playing_ = true;
  ++playedXTimes_;
  StartTimer();
}

void TMPEGPlayer::Restart() {
  RequireLibrary();
  if (!opened_) Raise(kMPEGIncorrectMode);
  // Must come before the restart: a byte left from the last play would make the first tick report
  // an end, and clearing it later could wipe out a new one.
  ClearEnded();
  lib_->restart();
  Check();
  playing_ = true;
  ++playedXTimes_;
  StartTimer();
}

void TMPEGPlayer::SetPaused(bool paused) {
  RequireLibrary();
  // With nothing playing, resuming is a silent no-op while pausing raises.
  if (!playing_ || EndedSet()) {
    paused_ = false;
    if (paused) Raise(kMPEGIncorrectMode);
    return;
  }
  // The library's argument is inverted: 0 pauses and 1 resumes.
  lib_->pause(paused ? 0 : 1);
  Check();
  paused_ = paused;
}

void TMPEGPlayer::Stop() {
  // Tested before the library, so a player that never loaded one reports an incorrect mode here.
  if (!playing_ || EndedSet()) Raise(kMPEGIncorrectMode);
  RequireLibrary();
  lib_->stop();
  Check();
  playing_ = false;
  paused_ = false;
}

void TMPEGPlayer::Close() {
  RequireLibrary();
  // The state is reset before the call, so the player counts as closed even when the library
  // reports a failure.
  opened_ = paused_ = playing_ = false;
  playedXTimes_ = 0;
  lib_->close();
  Check();
}

int32_t TMPEGPlayer::Mode() {
  RequireLibrary();
  // The library's number is returned unchanged; StopMusic compares it with 3.
  const int32_t mode = lib_->getPlayerMode();
  Check();
  return mode;
}

int32_t TMPEGPlayer::Position() {
  RequireLibrary();
  const int32_t position = lib_->getCurrentPos();
  Check();
  return position;
}

int32_t TMPEGPlayer::Length() {
  RequireLibrary();
  const int32_t length = lib_->getLength();
  Check();
  return length;
}

void TMPEGPlayer::PositionTimerTick() {
  // Stop and Close leave the timer running; the next tick switches it off here.
  if (!opened_ || !playing_) {
    if (positionTimer_) positionTimer_->SetEnabled(false);
    return;
  }
  int32_t pos = Position();
  // A position past the end is reported as 0: with a length of 200, 201 becomes 0.
  if (pos > streamLength_) pos = 0;
  if (OnPosUpdate) OnPosUpdate(pos, streamLength_);
  if (EndedSet()) {
    if (positionTimer_) positionTimer_->SetEnabled(false);
    // Cleared before the handler runs, because Play returns at once while playing_ is set.
    playing_ = false;
    if (OnPlayEnd) {
      // Play does not clear the byte itself, so a song started by the handler would otherwise seem
      // to have ended at its first tick.
      ClearEnded();
      // The handler may release this player (deferred by its owner); nothing
      // of the player is touched after it.
      OnPlayEnd(*this);
    }
  }
}

// --- stream-source callbacks: each forwards to its event or gives the default ---

void TMPEGPlayer::OpenStreamThunk(void* context, int32_t* nonseekable, void** stream) {
  auto* p = static_cast<TMPEGPlayer*>(context);
  bool ns = false;
  void* c = nullptr;
  // With no handler the stream counts as seekable and its context is null.
  if (p->OnOpenStream) p->OnOpenStream(ns, c);
  *nonseekable = ns ? 1 : 0;
  *stream = c;
}

void TMPEGPlayer::CloseStreamThunk(void* context, void* stream) {
  auto* p = static_cast<TMPEGPlayer*>(context);
  if (p->OnCloseStream) p->OnCloseStream(stream);
}

void TMPEGPlayer::RestartStreamThunk(void* context, void* stream, int32_t* res) {
  auto* p = static_cast<TMPEGPlayer*>(context);
  bool r = false;
  if (p->OnRestartStream) p->OnRestartStream(stream, r);
  *res = r ? 1 : 0;
}

void TMPEGPlayer::ReadStreamThunk(void* context, void* stream, void* buffer, int32_t toRead, int32_t* read,
                                  int32_t* res) {
  auto* p = static_cast<TMPEGPlayer*>(context);
  int32_t n = 0;
  bool r = false;
  // With no handler the read reports zero bytes and a result of 0.
  if (p->OnReadStream) p->OnReadStream(stream, buffer, toRead, n, r);
  *read = n;
  *res = r ? 1 : 0;
}

void TMPEGPlayer::SeekStreamThunk(void* context, void* stream, int32_t numbytes, int32_t moveMethod, int32_t* res) {
  auto* p = static_cast<TMPEGPlayer*>(context);
  int32_t r = -1;
  // The result stays -1 unless a handler sets it; GetStreamSizeThunk uses the same default.
  if (p->OnSeekStream) p->OnSeekStream(stream, numbytes, moveMethod, r);
  *res = r;
}

void TMPEGPlayer::GetStreamSizeThunk(void* context, void* stream, int32_t* res) {
  auto* p = static_cast<TMPEGPlayer*>(context);
  int32_t r = -1;
  if (p->OnGetStreamSize) p->OnGetStreamSize(stream, r);
  *res = r;
}

}  // namespace morvel
