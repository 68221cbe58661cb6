/* The decoder library's plain C interface: nineteen functions, looked up by name
 * at run time by the program's MPEG player. The library plays one MPEG audio
 * stream (layer I, II or III) at a time, on a thread of its own, to the sound
 * device or into a file, and tells the end of the stream through a byte that the
 * caller owns.
 *
 * Units. Positions, lengths and the play range are in milliseconds from the start
 * of the stream. Booleans are 32-bit integers, 0 for false.
 *
 * Errors. Every function first clears the error code; "LastError" returns the
 * code the most recent other call left:
 *   0 none
 *   1 internal decoder error     (the decoder could not be created or failed)
 *   2 incorrect mode             (the call does not fit the player's mode)
 *   3 input stream error         (the stream cannot be opened or read, or holds
 *                                 no MPEG audio)
 *   4 input stream is non-seekable
 *   5 output device failure      (no sound device, or the output file cannot
 *                                 be written)
 *   6 not initialised            ("init" has not been called)
 *
 * Player modes ("GetPlayerMode"):
 *   0 no stream open
 *   1 stopped (a stream is open and does not play)
 *   2 paused
 *   3 playing
 *   4 played to its end (stopped at the end; "ResetPlayerMode" makes it 1)
 *
 * Output devices ("SetOutputDevice"):
 *   0 the sound device (SDL's audio output; the stream's own rate and channels,
 *     signed 16-bit samples, converted by SDL where the device needs it)
 *   2 a PCM file: a RIFF WAVE file whose header states the format, which is
 *     always PCM, signed 16-bit little-endian samples, interleaved, at the
 *     stream's own sampling rate and channel count. The file is written as fast
 *     as the decoder goes, not at the pace of the music.
 *
 * Threads. The functions are meant to be called from one thread. The library
 * decodes on a thread of its own, started by "Play" or "Restart" and joined by
 * "Stop", "Close", "Open", "ResetPlayerMode" and "deinit". It writes the caller's
 * end byte from that thread with a release store, so a reader that loads the
 * byte with acquire semantics sees everything the play did before it.
 * Stream-source callbacks are called on the play thread while it decodes and on
 * the calling thread inside "Open", "Restart", "Seek" and "Close".
 */
#ifndef MORVEL_MPEGDLL_H
#define MORVEL_MPEGDLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  MPEGDLL_OK = 0,
  MPEGDLL_ERR_DECODER = 1,
  MPEGDLL_ERR_MODE = 2,
  MPEGDLL_ERR_INPUT = 3,
  MPEGDLL_ERR_NOT_SEEKABLE = 4,
  MPEGDLL_ERR_OUTPUT = 5,
  MPEGDLL_ERR_NOT_INITIALISED = 6
};

enum {
  MPEGDLL_MODE_CLOSED = 0,
  MPEGDLL_MODE_STOPPED = 1,
  MPEGDLL_MODE_PAUSED = 2,
  MPEGDLL_MODE_PLAYING = 3,
  MPEGDLL_MODE_ENDED = 4
};

enum { MPEGDLL_DEVICE_SOUND = 0, MPEGDLL_DEVICE_PCMFILE = 2 };

/* Stream-source callbacks. Each gets the context given to "Open" first; `stream`
 * is what the open callback put into *stream. Results are written through the
 * last pointers; the library sets them to the failure answer before each call.
 *   open:    *nonseekable := 1 when the stream cannot seek; *stream := anything
 *   close:   the stream is no longer needed
 *   restart: *res := 1 when the stream starts again from its first byte
 *   read:    fills buffer with up to toRead bytes, *read := the count; *res := 1
 *            on success (a count of 0 with success is the end of the stream)
 *   seek:    moves by numbytes from moveMethod (0 start, 1 current, 2 end);
 *            *res := the new position, or -1 on failure
 *   size:    *res := the stream's length in bytes, or -1 when unknown */
typedef void (*MpegOpenStreamCallback)(void* context, int32_t* nonseekable, void** stream);
typedef void (*MpegCloseStreamCallback)(void* context, void* stream);
typedef void (*MpegRestartStreamCallback)(void* context, void* stream, int32_t* res);
typedef void (*MpegReadStreamCallback)(void* context, void* stream, void* buffer, int32_t toRead,
                                       int32_t* read, int32_t* res);
typedef void (*MpegSeekStreamCallback)(void* context, void* stream, int32_t numbytes, int32_t moveMethod,
                                       int32_t* res);
typedef void (*MpegGetStreamSizeCallback)(void* context, void* stream, int32_t* res);

/* The nineteen exports, as types for the caller that looks them up by name. */
typedef int32_t (*MpegInitProc)(void);                  /* "init": 1 on success */
typedef void (*MpegDeinitProc)(void);                   /* "deinit": stops and frees everything */
typedef int32_t (*MpegOpenProc)(const char* name, int32_t fromStream, MpegOpenStreamCallback open,
                                MpegCloseStreamCallback close, MpegRestartStreamCallback restart,
                                MpegReadStreamCallback read, MpegSeekStreamCallback seek,
                                MpegGetStreamSizeCallback size, void* context); /* "Open" */
typedef int32_t (*MpegPauseProc)(int32_t resume);       /* "Pause": 0 pauses, 1 resumes */
typedef int32_t (*MpegRestartProc)(void);               /* "Restart": plays again from the start */
typedef int32_t (*MpegStopProc)(void);                  /* "Stop" */
typedef int32_t (*MpegSetPriorityProc)(int32_t priority);  /* "SetPriority": -15..15 */
typedef int32_t (*MpegSetOutputDeviceProc)(int32_t device, const char* fileName);
typedef int32_t (*MpegPlayProc)(int32_t startPos, int32_t endPos, uint8_t* ended); /* "Play": 0 on success */
typedef int32_t (*MpegCloseProc)(void);                 /* "Close" */
typedef int32_t (*MpegGetFrequencyProc)(void);          /* "GetFrequency": Hz */
typedef int32_t (*MpegGetBitrateProc)(void);            /* "GetBitrate": kbit/s of the current frame */
typedef int32_t (*MpegGetLayerProc)(void);              /* "GetLayer": 1, 2 or 3 */
typedef int32_t (*MpegResetPlayerModeProc)(void);       /* "ResetPlayerMode" */
typedef int32_t (*MpegSeekProc)(int32_t position);      /* "Seek": ms */
typedef int32_t (*MpegGetPlayerModeProc)(void);         /* "GetPlayerMode" */
typedef int32_t (*MpegGetCurrentPosProc)(void);         /* "GetCurrentPos": ms */
typedef int32_t (*MpegGetLengthProc)(void);             /* "GetLength": ms */
typedef int32_t (*MpegLastErrorProc)(void);             /* "LastError" */

/* Meaning of the arguments and results:
 * "init"            prepares the library; calling it again while prepared does
 *                   nothing. Does not need a sound device.
 * "deinit"          stops the play, closes the stream and the device and frees
 *                   everything the library holds; "init" may follow again.
 * "Open"            closes what is open, then opens the file `name` (fromStream
 *                   0) or the stream of the callbacks (fromStream 1). Returns 0.
 * "Play"            plays from startPos to endPos (0: to the end) and returns at
 *                   once; sets *ended to 1 when the range has played to its end.
 *                   Device and file are chosen by "SetOutputDevice" before.
 * "Restart"         plays the last range of "Play" again from its start.
 * "Stop"            ends the play; the stream stays open (mode 1).
 * "Pause"           pauses a play (mode 2) or resumes it (mode 3).
 * "SetPriority"     a thread priority from -15 (idle) to 15 (time critical),
 *                   applied to the play thread at once and to later plays. A
 *                   priority the system does not grant is left as it is.
 * "Seek"            moves the play position of the open stream.
 * "ResetPlayerMode" ends any play and rewinds the stream to its start (mode 1).
 * Functions that return a value other than a code return 0 on failure (with
 * "LastError" set); the others return their error code as well. */

#ifdef __cplusplus
}
#endif

#endif
