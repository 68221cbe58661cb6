// TMPEGPlayer: plays an MPEG audio stream through the decoder library
// "mpegdll.dll", which it loads at run time and reaches through its nineteen
// exports. It passes the priority and the output device to the library, polls
// the play position on a timer of the UI layer, and tells its owner when the
// stream has played to its end. Every failure of the library becomes a
// TMPEGError carrying the library's error code.
//
// Threads. The player lives on the main thread; so does its position timer.
// The library plays on a thread of its own and sets the player's end byte from
// there with a release store; the timer reads it with an acquire load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace morvel {

namespace ui {
class Timer;
}

enum class TPlayPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
enum class TOutputDevice { wavemapper, pcmfile };

// Codes the player raises itself; 1 to 5 (and any code above) come from the library.
constexpr int32_t kMPEGNotLoaded = 0;
constexpr int32_t kMPEGIncorrectMode = 2;
constexpr int32_t kMPEGNoStream = 254;

class TMPEGError : public std::runtime_error {
 public:
  TMPEGError(const std::string& message, int32_t code) : std::runtime_error(message), code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

// The text of an error code: the fixed texts of codes 0 to 5, a generic text
// with the number for any other.
std::string MPEGErrorText(int32_t code);

class TMPEGPlayer {
 public:
  using TPosUpdateEvent = std::function<void(int32_t pos, int32_t len)>;
  using TNotifyEvent = std::function<void(TMPEGPlayer& sender)>;
  // The stream-source events; each answers through its reference parameters.
  using TOpenStreamEvent = std::function<void(bool& nonseekable, void*& context)>;
  using TCloseStreamEvent = std::function<void(void* context)>;
  using TRestartStreamEvent = std::function<void(void* context, bool& res)>;
  using TGetStreamSizeEvent = std::function<void(void* context, int32_t& res)>;
  using TSeekStreamEvent = std::function<void(void* context, int32_t numbytes, int32_t moveMethod, int32_t& res)>;
  using TReadStreamEvent = std::function<void(void* context, void* readBuffer, int32_t numberOfBytesToRead,
                                              int32_t& numberOfBytesRead, bool& res)>;

  TMPEGPlayer();
  // Releases the position timer. Neither "Close" nor "deinit" is called and the
  // library stays loaded for the rest of the process; only a play that is still
  // running is stopped, since the library would otherwise write the end byte
  // of a player that is gone.
  virtual ~TMPEGPlayer();
  TMPEGPlayer(const TMPEGPlayer&) = delete;
  TMPEGPlayer& operator=(const TMPEGPlayer&) = delete;

  // --- properties ---
  bool FromStream() const { return fromStream_; }
  void SetFromStream(bool v) { fromStream_ = v; }
  TPlayPriority PlayerPriority() const;
  // Also hands the priority to a loaded library at once.
  void SetPlayerPriority(TPlayPriority v);
  bool UseTimer() const { return useTimer_; }
  void SetUseTimer(bool v) { useTimer_ = v; }
  int32_t TimerFreq() const { return timerFreq_; }
  // Setting 0 also turns UseTimer off.
  void SetTimerFreq(int32_t v);
  bool AutoPlay() const { return autoPlay_; }
  void SetAutoPlay(bool v) { autoPlay_ = v; }
  const std::string& StreamName() const { return streamName_; }
  // Closes an open stream first.
  void SetStreamName(const std::string& v);
  // pcmfile takes effect only when OutFilename is already set.
  TOutputDevice OutputDevice() const;
  void SetOutputDevice(TOutputDevice v);
  const std::string& OutFilename() const { return outFilename_; }
  void SetOutFilename(const std::string& v) { outFilename_ = v; }
  // The folder of the library; empty: the program's folder, then the system
  // folder, then the system's own search. "\" and "/" both separate folders.
  const std::string& PathToDLL() const { return pathToDLL_; }
  void SetPathToDLL(const std::string& v) { pathToDLL_ = v; }
  int32_t StartPos() const { return startPos_; }
  void SetStartPos(int32_t v) { startPos_ = v; }
  int32_t EndPos() const { return endPos_; }
  void SetEndPos(int32_t v) { endPos_ = v; }
  int32_t PlayedXTimes() const { return playedXTimes_; }
  // The last code read from the library.
  int32_t LastError() const { return lastError_; }

  // --- events ---
  TPosUpdateEvent OnPosUpdate;
  TNotifyEvent OnPlayEnd;
  TOpenStreamEvent OnOpenStream;
  TCloseStreamEvent OnCloseStream;
  TRestartStreamEvent OnRestartStream;
  TGetStreamSizeEvent OnGetStreamSize;
  TSeekStreamEvent OnSeekStream;
  TReadStreamEvent OnReadStream;

  // --- operations; each raises TMPEGError ---
  void LoadDecoderLibrary();
  void Open();
  void Play();
  void SetPaused(bool paused);
  void Stop();
  void Restart();
  void Close();
  int32_t Mode();
  int32_t Position();
  int32_t Length();

  // The position timer's handler: reports the position and, once the library
  // has set the end byte, the end of play. OnPlayEnd is the last thing it does.
  virtual void PositionTimerTick();

 private:
  struct Library;
  void RequireLibrary() const;
  void Check();
  [[noreturn]] void Raise(int32_t code);
  bool EndedSet() const;
  void ClearEnded();
  void StartTimer();
  void ReleaseLibrary();

  static void OpenStreamThunk(void* context, int32_t* nonseekable, void** stream);
  static void CloseStreamThunk(void* context, void* stream);
  static void RestartStreamThunk(void* context, void* stream, int32_t* res);
  static void ReadStreamThunk(void* context, void* stream, void* buffer, int32_t toRead, int32_t* read,
                              int32_t* res);
  static void SeekStreamThunk(void* context, void* stream, int32_t numbytes, int32_t moveMethod, int32_t* res);
  static void GetStreamSizeThunk(void* context, void* stream, int32_t* res);

  bool fromStream_ = false;
  int32_t priority_ = 0;
  bool useTimer_ = false;
  int32_t timerFreq_ = 0;
  bool autoPlay_ = false;
  std::string streamName_;
  int32_t deviceCode_ = 0;
  std::string outFilename_;
  std::string pathToDLL_;
  int32_t startPos_ = 0;
  int32_t endPos_ = 0;
  int32_t playedXTimes_ = 0;

  std::unique_ptr<Library> lib_;  // none until loaded
  bool opened_ = false;
  bool playing_ = false;
  bool paused_ = false;
  uint8_t ended_ = 0;  // written by the library's thread; see EndedSet
  int32_t streamLength_ = 0;
  int32_t lastError_ = 0;
  std::unique_ptr<ui::Timer> positionTimer_;
};

}  // namespace morvel
