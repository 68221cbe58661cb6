// The nineteen exported functions. Each clears the error code and hands over to
// the engine; "LastError" reads the code the last of them left.
#include "Engine.h"
#include "mpegdll.h"

// Forms the C boundary of the library: the exports have unmangled names and default visibility, so
// a caller can look them up at run time. Arguments pass through almost unchanged; 32-bit flags
// become bool and the stream callbacks are bundled into one struct.
#define MPEGDLL_EXPORT extern "C" __attribute__((visibility("default")))

using mpegdll::TheEngine;

namespace {

// Clearing comes before the engine's method runs, so a code found afterwards belongs to that call.
// The code is a plain field without a lock.
mpegdll::Engine& Call() {
  mpegdll::Engine& e = TheEngine();
  e.ClearError();
  return e;
}

}  // namespace

MPEGDLL_EXPORT int32_t init(void) { return Call().Init(); }

MPEGDLL_EXPORT void deinit(void) { Call().Deinit(); }

MPEGDLL_EXPORT int32_t Open(const char* name, int32_t fromStream, MpegOpenStreamCallback open,
                            MpegCloseStreamCallback close, MpegRestartStreamCallback restart,
                            MpegReadStreamCallback read, MpegSeekStreamCallback seek, MpegGetStreamSizeCallback size,
                            void* context) {
  mpegdll::StreamSource source;
  source.open = open;
  source.close = close;
  source.restart = restart;
  source.read = read;
  source.seek = seek;
  source.size = size;
  source.context = context;
  return Call().Open(name, fromStream != 0, source);
}

// Any nonzero value resumes, so 2 acts like 1.
MPEGDLL_EXPORT int32_t Pause(int32_t resume) { return Call().Pause(resume != 0); }

MPEGDLL_EXPORT int32_t Restart(void) { return Call().Restart(); }

MPEGDLL_EXPORT int32_t Stop(void) { return Call().Stop(); }

MPEGDLL_EXPORT int32_t SetPriority(int32_t priority) { return Call().SetPriority(priority); }

MPEGDLL_EXPORT int32_t SetOutputDevice(int32_t device, const char* fileName) {
  return Call().SetOutputDevice(device, fileName);
}

// The play thread writes through ended after this call has returned, and "Restart" uses the
// pointer again, so the byte must outlive both.
MPEGDLL_EXPORT int32_t Play(int32_t startPos, int32_t endPos, uint8_t* ended) {
  return Call().Play(startPos, endPos, ended);
}

MPEGDLL_EXPORT int32_t Close(void) { return Call().Close(); }

MPEGDLL_EXPORT int32_t GetFrequency(void) { return Call().Frequency(); }

MPEGDLL_EXPORT int32_t GetBitrate(void) { return Call().Bitrate(); }

MPEGDLL_EXPORT int32_t GetLayer(void) { return Call().Layer(); }

MPEGDLL_EXPORT int32_t ResetPlayerMode(void) { return Call().ResetPlayerMode(); }

MPEGDLL_EXPORT int32_t Seek(int32_t position) { return Call().Seek(position); }

MPEGDLL_EXPORT int32_t GetPlayerMode(void) { return Call().Mode(); }

MPEGDLL_EXPORT int32_t GetCurrentPos(void) { return Call().CurrentPos(); }

MPEGDLL_EXPORT int32_t GetLength(void) { return Call().Length(); }

// Bypasses Call(), which would wipe the code being asked for; reading it twice gives the same
// answer.
MPEGDLL_EXPORT int32_t LastError(void) { return TheEngine().Error(); }
