// JPEG decoding through libjpeg-turbo. Errors of the library come back through
// longjmp into the decoding function, which turns them into ImageError after
// the library's state and the file are released.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gfx/Resample.h"
#include "platform/image/Decode.h"
#include "platform/image/FileCheck.h"

namespace morvel {
namespace {

// A progressive file may declare thousands of tiny scans, each of which costs a
// pass over the whole coefficient buffer; real files have about ten.
constexpr int kMaxScans = 200;

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged = false;
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Warnings are corrupt data the library would paper over with grey blocks; a
// truncated file is among them. Extraneous bytes between markers are common in
// files from cameras and harmless.
void OnMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0 || err->pub.msg_code == JWRN_EXTRANEOUS_DATA) return;
  (*cinfo->err->format_message)(cinfo, err->message);
  err->damaged = true;
  longjmp(err->jump, 1);
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
      auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
      std::snprintf(err->message, sizeof err->message, "too many scans");
      longjmp(err->jump, 1);
    }
  }
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Adobe files store CMYK inverted; others store it plainly.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x) {
    int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[3 * x] = static_cast<uint8_t>((y * k + 127) / 255);
    bgr[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
    bgr[3 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// The decoder's whole state lives on the heap, outside the frame that calls
// setjmp, so nothing the longjmp returns to can hold a stale register copy.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress{};
  JpegResult result;
  std::unique_ptr<uint8_t[]> cmykRow;
  // With options.resample: the rows on their way into the asked size.
  std::unique_ptr<RowResampler> resampler;
  std::unique_ptr<uint8_t[]> row;
  bool tooLarge = false;
  bool created = false;
};

// Returns false when the library reported an error (message in s.err).
bool RunDecoder(DecodeState& s, FILE* file, const JpegOptions& options) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  cinfo.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = OnError;
  s.err.pub.emit_message = OnMessage;
  s.err.message[0] = '\0';
  s.progress.progress_monitor = OnProgress;
  if (setjmp(s.err.jump)) return false;

  jpeg_create_decompress(&cinfo);
  s.created = true;
  cinfo.progress = &s.progress;
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);

  const Size full{static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height)};
  s.result.fullSize = full;
  if (static_cast<int64_t>(cinfo.image_width) * cinfo.image_height > options.maxPixels) {
    s.tooLarge = true;
    return false;
  }

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;

  Size need{};
  if (options.minimumSize) {
    need = options.minimumSize(full);
    for (unsigned num = 1; num <= 8; ++num) {
      cinfo.scale_num = num;
      cinfo.scale_denom = 8;
      jpeg_calc_output_dimensions(&cinfo);
      if (static_cast<int32_t>(cinfo.output_width) >= need.width &&
          static_cast<int32_t>(cinfo.output_height) >= need.height)
        break;
    }
    // A reduced picture is resampled again, which smooths away the difference
    // between plain and smooth chroma upsampling; the plain one is much cheaper.
    if (cinfo.scale_num < 8) cinfo.do_fancy_upsampling = FALSE;
  }

  jpeg_start_decompress(&cinfo);
  const Size decoded{static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height)};
  const bool resample = options.resample && need.width > 0 && need.height > 0 && need != decoded;
  if (resample) {
    // Only the resample's pending rows are held, never the decoded picture.
    s.resampler = std::make_unique<RowResampler>(decoded, need);
    s.row.reset(new uint8_t[static_cast<size_t>(decoded.width) * 3]);
  } else {
    s.result.pixels = Bitmap(decoded.width, decoded.height);
  }
  if (cmyk) s.cmykRow.reset(new uint8_t[static_cast<size_t>(cinfo.output_width) * 4]);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = resample ? s.row.get() : s.result.pixels.ScanLine(static_cast<int32_t>(cinfo.output_scanline));
    JSAMPROW rows[1] = {cmyk ? s.cmykRow.get() : row};
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (cmyk) CmykRowToBgr(s.cmykRow.get(), row, cinfo.output_width, cinfo.saw_Adobe_marker);
    if (resample) s.resampler->Push(row);
  }
  if (resample) s.result.pixels = s.resampler->Take();
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

JpegResult DecodeJpeg(const std::string& path, const JpegOptions& options) {
  std::unique_ptr<FILE, FileCloser> file(OpenPictureFile(path));
  auto state = std::make_unique<DecodeState>();
  const bool ok = RunDecoder(*state, file.get(), options);
  if (state->created) jpeg_destroy_decompress(&state->cinfo);
  if (state->tooLarge)
    throw ImageError("JPEG too large: " + std::to_string(state->result.fullSize.width) + " x " +
                     std::to_string(state->result.fullSize.height) + " pixels (" + path + ")");
  if (!ok)
    throw ImageError(std::string(state->err.damaged ? "damaged JPEG data: " : "cannot decode JPEG: ") +
                     state->err.message + " (" + path + ")");
  return std::move(state->result);
}

}  // namespace morvel
