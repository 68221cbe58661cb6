/* A stand-in decoder library for the tests of the MPEG player and the playlist.
 * It exports the nineteen functions of the real one (built once more without
 * "ResetPlayerMode", for the player's refusal of an incomplete library), makes
 * no sound, and plays on a clock the test hands in, so that a stream ends at a
 * time the test decides. Further exports let the test steer and watch it:
 *   ScriptReset()            forgets the calls, the failures and the clock
 *   ScriptFail(name, code)   the export `name` fails with `code` from now on
 *                            ("init" then returns 0, "Play" returns 1)
 *   ScriptSetClock(now)      the clock; without one no play ever ends
 *   ScriptLog()              the calls so far, one a line
 * A stream lasts the milliseconds its file starts with ("ms=2500"), else 3000.
 * In stream-source mode "Open" calls the open, read, seek, size and restart
 * callbacks once each and logs their answers; "Close" calls the close callback. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mpegdll.h"

#define EXPORT __attribute__((visibility("default")))

static char g_log[1 << 16];
static struct {
  char name[32];
  int32_t code;
} g_fail[8];
static int g_failCount;
static uint32_t (*g_now)(void);

static int32_t g_error;
static int32_t g_mode;        /* as the real library's modes */
static int32_t g_length;      /* ms */
static int32_t g_position;    /* ms, while not playing */
static uint32_t g_startTick;  /* clock tick at which g_position was last taken */
static uint8_t* g_ended;
static MpegCloseStreamCallback g_close;
static void* g_context;
static void* g_stream;

static void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void Log(const char* fmt, ...) {
  size_t used = strlen(g_log);
  va_list args;
  va_start(args, fmt);
  vsnprintf(g_log + used, sizeof g_log - used, fmt, args);
  va_end(args);
  used = strlen(g_log);
  if (used + 1 < sizeof g_log) {
    g_log[used] = '\n';
    g_log[used + 1] = '\0';
  }
}

/* Clears the error, then sets the scripted failure of this export if any. */
static int Fails(const char* name) {
  g_error = 0;
  for (int i = 0; i < g_failCount; ++i) {
    if (strcmp(g_fail[i].name, name) == 0) {
      g_error = g_fail[i].code;
      return 1;
    }
  }
  return 0;
}

/* Moves a play on by the clock; a play that has reached its length ends, and
 * the end byte is set as the real library's thread sets it. */
static void Advance(void) {
  if (g_mode != MPEGDLL_MODE_PLAYING || g_now == NULL) return;
  const uint32_t now = g_now();
  g_position += (int32_t)(now - g_startTick);
  g_startTick = now;
  if (g_position >= g_length) {
    g_position = g_length;
    g_mode = MPEGDLL_MODE_ENDED;
    if (g_ended != NULL) __atomic_store_n(g_ended, (uint8_t)1, __ATOMIC_RELEASE);
  }
}

static uint32_t Now(void) { return g_now != NULL ? g_now() : 0; }

EXPORT void ScriptReset(void) {
  g_log[0] = '\0';
  g_failCount = 0;
  g_now = NULL;
  g_mode = MPEGDLL_MODE_CLOSED;
  g_ended = NULL;
  g_error = 0;
}

EXPORT void ScriptFail(const char* name, int32_t code) {
  if (g_failCount < 8) {
    snprintf(g_fail[g_failCount].name, sizeof g_fail[0].name, "%s", name);
    g_fail[g_failCount].code = code;
    ++g_failCount;
  }
}

EXPORT void ScriptSetClock(uint32_t (*now)(void)) { g_now = now; }

EXPORT const char* ScriptLog(void) { return g_log; }

EXPORT int32_t init(void) {
  Log("init");
  return Fails("init") ? 0 : 1;
}

EXPORT void deinit(void) { Log("deinit"); }

EXPORT int32_t Open(const char* name, int32_t fromStream, MpegOpenStreamCallback open, MpegCloseStreamCallback close,
                    MpegRestartStreamCallback restart, MpegReadStreamCallback read, MpegSeekStreamCallback seek,
                    MpegGetStreamSizeCallback size, void* context) {
  if (Fails("Open")) {
    Log("Open %s", name != NULL ? name : "(none)");
    return g_error;
  }
  g_mode = MPEGDLL_MODE_CLOSED;
  g_length = 3000;
  g_position = 0;
  if (fromStream) {
    int32_t nonseekable = 7, got = 7, res = 7, seekRes = 7, sizeRes = 7, restartRes = 7;
    void* stream = (void*)1;
    char buffer[4];
    open(context, &nonseekable, &stream);
    read(context, stream, buffer, 4, &got, &res);
    seek(context, stream, 10, 0, &seekRes);
    size(context, stream, &sizeRes);
    restart(context, stream, &restartRes);
    Log("Open stream nonseekable=%d stream=%p read=%d,%d seek=%d size=%d restart=%d", nonseekable, stream, got, res,
        seekRes, sizeRes, restartRes);
    g_close = close;
    g_context = context;
    g_stream = stream;
  } else {
    Log("Open %s", name != NULL ? name : "(none)");
    FILE* f = name != NULL ? fopen(name, "rb") : NULL;
    if (f == NULL) {
      g_error = MPEGDLL_ERR_INPUT;
      return g_error;
    }
    int ms = 0;
    if (fscanf(f, "ms=%d", &ms) == 1 && ms > 0) g_length = ms;
    fclose(f);
    g_close = NULL;
  }
  g_mode = MPEGDLL_MODE_STOPPED;
  return 0;
}

EXPORT int32_t Pause(int32_t resume) {
  Log("Pause %d", resume);
  if (Fails("Pause")) return g_error;
  Advance();
  if (resume && g_mode == MPEGDLL_MODE_PAUSED) {
    g_mode = MPEGDLL_MODE_PLAYING;
    g_startTick = Now();
  } else if (!resume && g_mode == MPEGDLL_MODE_PLAYING) {
    g_mode = MPEGDLL_MODE_PAUSED;
  } else {
    g_error = MPEGDLL_ERR_MODE;
  }
  return g_error;
}

EXPORT int32_t Restart(void) {
  Log("Restart");
  if (Fails("Restart")) return g_error;
  g_position = 0;
  g_startTick = Now();
  g_mode = MPEGDLL_MODE_PLAYING;
  return 0;
}

EXPORT int32_t Stop(void) {
  Log("Stop");
  if (Fails("Stop")) return g_error;
  Advance();
  if (g_mode != MPEGDLL_MODE_PLAYING && g_mode != MPEGDLL_MODE_PAUSED) return g_error = MPEGDLL_ERR_MODE;
  g_mode = MPEGDLL_MODE_STOPPED;
  return 0;
}

EXPORT int32_t SetPriority(int32_t priority) {
  Log("SetPriority %d", priority);
  return Fails("SetPriority") ? g_error : 0;
}

EXPORT int32_t SetOutputDevice(int32_t device, const char* fileName) {
  Log("SetOutputDevice %d %s", device, fileName != NULL ? fileName : "(none)");
  return Fails("SetOutputDevice") ? g_error : 0;
}

EXPORT int32_t Play(int32_t startPos, int32_t endPos, uint8_t* ended) {
  Log("Play %d %d", startPos, endPos);
  if (Fails("Play")) return 1;
  if (g_mode == MPEGDLL_MODE_CLOSED) {
    g_error = MPEGDLL_ERR_MODE;
    return 1;
  }
  g_ended = ended;
  g_position = startPos;
  g_startTick = Now();
  g_mode = MPEGDLL_MODE_PLAYING;
  return 0;
}

EXPORT int32_t Close(void) {
  Log("Close");
  if (Fails("Close")) return g_error;
  if (g_close != NULL) g_close(g_context, g_stream);
  g_close = NULL;
  g_mode = MPEGDLL_MODE_CLOSED;
  g_ended = NULL;
  return 0;
}

EXPORT int32_t GetFrequency(void) {
  Log("GetFrequency");
  return 44100;
}

EXPORT int32_t GetBitrate(void) {
  Log("GetBitrate");
  return 128;
}

EXPORT int32_t GetLayer(void) {
  Log("GetLayer");
  return 3;
}

#ifndef SCRIPTED_LEAVE_OUT_RESET_PLAYER_MODE
EXPORT int32_t ResetPlayerMode(void) {
  Log("ResetPlayerMode");
  return 0;
}
#endif

EXPORT int32_t Seek(int32_t position) {
  Log("Seek %d", position);
  g_position = position;
  return 0;
}

EXPORT int32_t GetPlayerMode(void) {
  if (Fails("GetPlayerMode")) return 0;
  Advance();
  return g_mode;
}

EXPORT int32_t GetCurrentPos(void) {
  if (Fails("GetCurrentPos")) return 0;
  Advance();
  return g_position;
}

EXPORT int32_t GetLength(void) {
  if (Fails("GetLength")) return 0;
  return g_length;
}

EXPORT int32_t LastError(void) { return g_error; }
