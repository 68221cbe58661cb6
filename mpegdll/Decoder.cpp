// The stream and libmpg123: opening, the fixed output format, reading, seeking.
#include "Decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <climits>

namespace mpegdll {
namespace {

// libmpg123's reader over the stream-source callbacks.
ssize_t SourceRead(void* handle, void* buffer, size_t count) {
  auto* s = static_cast<StreamSource*>(handle);
  if (s->read == nullptr) return -1;
  int32_t read = 0;
  int32_t res = 0;
  const auto want = static_cast<int32_t>(count > INT32_MAX ? INT32_MAX : count);
  s->read(s->context, s->stream, buffer, want, &read, &res);
  if (res == 0 || read < 0 || read > want) return -1;
  return read;
}

off_t SourceSeek(void* handle, off_t offset, int whence) {
  auto* s = static_cast<StreamSource*>(handle);
  if (s->nonseekable || s->seek == nullptr || offset < INT32_MIN || offset > INT32_MAX) return -1;
  int32_t res = -1;
  s->seek(s->context, s->stream, static_cast<int32_t>(offset), whence, &res);
  return res < 0 ? -1 : res;
}

}  // namespace

Decoder::~Decoder() {
  if (handle_ != nullptr) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
  if (source_ && source_->close != nullptr) source_->close(source_->context, source_->stream);
}

std::unique_ptr<Decoder> Decoder::OpenFile(const char* path, int32_t& error) {
  std::unique_ptr<Decoder> d(new Decoder);
  int err = MPG123_OK;
  d->handle_ = mpg123_new(nullptr, &err);
  if (d->handle_ == nullptr) {
    error = MPEGDLL_ERR_DECODER;
    return nullptr;
  }
  mpg123_param(d->handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (path == nullptr || mpg123_open(d->handle_, path) != MPG123_OK) {
    error = MPEGDLL_ERR_INPUT;
    return nullptr;
  }
  error = d->Start();
  return error == MPEGDLL_OK ? std::move(d) : nullptr;
}

std::unique_ptr<Decoder> Decoder::OpenStream(const StreamSource& source, int32_t& error) {
  std::unique_ptr<Decoder> d(new Decoder);
  d->source_ = std::make_unique<StreamSource>(source);
  StreamSource& s = *d->source_;
  if (s.open != nullptr) {
    int32_t nonseekable = 0;
    s.stream = nullptr;
    s.open(s.context, &nonseekable, &s.stream);
    s.nonseekable = nonseekable != 0;
  }
  d->seekable_ = !s.nonseekable && s.seek != nullptr;
  int err = MPG123_OK;
  d->handle_ = mpg123_new(nullptr, &err);
  if (d->handle_ == nullptr) {
    error = MPEGDLL_ERR_DECODER;
    return nullptr;
  }
  long flags = MPG123_QUIET;
  if (!d->seekable_) flags |= MPG123_SEEKBUFFER | MPG123_NO_PEEK_END;
  mpg123_param(d->handle_, MPG123_ADD_FLAGS, flags, 0);
  if (mpg123_replace_reader_handle(d->handle_, SourceRead, SourceSeek, nullptr) != MPG123_OK) {
    error = MPEGDLL_ERR_DECODER;
    return nullptr;
  }
  if (s.size != nullptr) {
    int32_t size = -1;
    s.size(s.context, s.stream, &size);
    if (size >= 0) mpg123_set_filesize(d->handle_, size);
  }
  if (mpg123_open_handle(d->handle_, &s) != MPG123_OK) {
    error = MPEGDLL_ERR_INPUT;
    return nullptr;
  }
  error = d->Start();
  return error == MPEGDLL_OK ? std::move(d) : nullptr;
}

int32_t Decoder::Start() {
  // Signed 16-bit output at whatever rate and channel count the stream has.
  mpg123_format_none(handle_);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

  int encoding = 0;
  if (mpg123_getformat(handle_, &rate_, &channels_, &encoding) != MPG123_OK || rate_ <= 0 || channels_ <= 0)
    return MPEGDLL_ERR_INPUT;
  // The first frame fixes the format for the whole stream: a later frame of
  // another rate or channel mode is resampled or mixed by the decoder, so the
  // output never changes its layout half-way.
  mpg123_format_none(handle_);
  mpg123_format(handle_, rate_, channels_ == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (channels_ > 2) channels_ = 2;
  // A length tag in the first frame makes lengths and seeks exact. Without one,
  // scanning every frame header does: it reads the stream once more (about a
  // tenth of the time decoding takes) and comes back to the start.
  long accurate = 0;
  if (mpg123_getstate(handle_, MPG123_ACCURATE, &accurate, nullptr) != MPG123_OK) accurate = 0;
  if (seekable_ && accurate == 0 && mpg123_scan(handle_) != MPG123_OK) seekable_ = false;
  return MPEGDLL_OK;
}

int64_t Decoder::LengthFrames() const {
  const off_t length = mpg123_length(handle_);
  return length < 0 ? -1 : static_cast<int64_t>(length);
}

int64_t Decoder::TellFrame() const {
  const off_t at = mpg123_tell(handle_);
  return at < 0 ? 0 : static_cast<int64_t>(at);
}

bool Decoder::SeekFrame(int64_t frame) {
  if (!seekable_) return false;
  return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

int32_t Decoder::Rewind() {
  if (seekable_) return SeekFrame(0) ? MPEGDLL_OK : MPEGDLL_ERR_INPUT;
  if (!source_) return MPEGDLL_ERR_NOT_SEEKABLE;
  StreamSource& s = *source_;
  int32_t res = 0;
  if (s.restart != nullptr) s.restart(s.context, s.stream, &res);
  if (res == 0) return MPEGDLL_ERR_NOT_SEEKABLE;
  // The stream starts again from its first byte: so does the decoder.
  mpg123_close(handle_);
  if (mpg123_open_handle(handle_, &s) != MPG123_OK) return MPEGDLL_ERR_INPUT;
  return Start();
}

Decoder::ReadResult Decoder::Read(uint8_t* buffer, size_t size, size_t& bytes) {
  bytes = 0;
  const int err = mpg123_read(handle_, buffer, size, &bytes);
  // The format cannot change (see Start), so a new-format notice carries data
  // in the same layout.
  if (err == MPG123_OK || err == MPG123_NEW_FORMAT) return ReadResult::Data;
  if (err == MPG123_DONE) return bytes > 0 ? ReadResult::Data : ReadResult::End;
  return bytes > 0 ? ReadResult::Data : ReadResult::Failed;
}

int Decoder::Layer() const {
  mpg123_frameinfo info{};
  return mpg123_info(handle_, &info) == MPG123_OK ? info.layer : 0;
}

int Decoder::Bitrate() const {
  mpg123_frameinfo info{};
  return mpg123_info(handle_, &info) == MPG123_OK ? info.bitrate : 0;
}

}  // namespace mpegdll
