// One open MPEG audio stream, decoded by libmpg123 into signed 16-bit samples at
// the stream's own rate and channel count. The stream is a file or the caller's
// stream-source callbacks. Positions are counted in sample frames (one sample per
// channel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mpegdll.h"

struct mpg123_handle_struct;

namespace mpegdll {

struct StreamSource {
  MpegOpenStreamCallback open = nullptr;
  MpegCloseStreamCallback close = nullptr;
  MpegRestartStreamCallback restart = nullptr;
  MpegReadStreamCallback read = nullptr;
  MpegSeekStreamCallback seek = nullptr;
  MpegGetStreamSizeCallback size = nullptr;
  void* context = nullptr;
  void* stream = nullptr;  // what the open callback handed back
  bool nonseekable = false;
};

class Decoder {
 public:
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Opens a file or a stream source. On failure returns nullptr and sets error
  // to one of the library's codes.
  static std::unique_ptr<Decoder> OpenFile(const char* path, int32_t& error);
  static std::unique_ptr<Decoder> OpenStream(const StreamSource& source, int32_t& error);

  long Rate() const { return rate_; }
  int Channels() const { return channels_; }
  size_t FrameBytes() const { return static_cast<size_t>(channels_) * 2; }
  bool Seekable() const { return seekable_; }
  // Sample frames of the whole stream, or -1 when unknown.
  int64_t LengthFrames() const;
  // The frame the next Read starts at.
  int64_t TellFrame() const;
  bool SeekFrame(int64_t frame);
  // Back to the first frame: a seek, or for a stream that cannot seek, the
  // restart callback and a new start of the decoder. Returns a library code.
  int32_t Rewind();

  enum class ReadResult { Data, End, Failed };
  // Decodes into buffer (whole sample frames); `bytes` is what was written.
  ReadResult Read(uint8_t* buffer, size_t size, size_t& bytes);

  int Layer() const;
  int Bitrate() const;

 private:
  Decoder() = default;
  int32_t Start();  // reads the first frame's format and fixes the output format

  mpg123_handle_struct* handle_ = nullptr;
  std::unique_ptr<StreamSource> source_;  // stream-source mode only
  long rate_ = 0;
  int channels_ = 0;
  bool seekable_ = true;
};

}  // namespace mpegdll
