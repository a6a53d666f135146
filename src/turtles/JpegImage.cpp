/*
 * Decodes a JPEG held in memory into an RGB32 image through libjpeg and reports failures as
 * EInvalidGraphic. Errors raised by libjpeg reach callbacks that jump back to the setjmp in
 * DecodeInto, which answers false with a text; ReadJpeg releases the decoder and only then throws.
 * Limits on size, area and scans stop costly pictures before or during decoding.
 */
#include "turtles/JpegImage.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <csetjmp>
#include <string>

#include "turtles/Dib.h"

namespace {

constexpr long kMaxJpegWorkMemory = 512L << 20;

// mgr must stay first: info->err points to it, and the callbacks cast that pointer to the whole
// struct.
struct tJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<tJpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings (a corrupt byte the decoder can go past) are not reported, but data that ends
// before the picture does is damaged: libjpeg would fill the rest with grey.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnError(info);
}

struct tProgress {
  jpeg_progress_mgr mgr;
  int maxScans;
  int64_t maxArea;
};

void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  const int maxScans = reinterpret_cast<tProgress*>(info->progress)->maxScans;
  // Each scan costs more work however small the picture is; with maxScans 100, reaching scan 101
  // ends the decoding.
  if (d->input_scan_number > maxScans) {
    auto* e = reinterpret_cast<tJpegError*>(info->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", maxScans);
    std::longjmp(e->jump, 1);
  }
}

// Runs the decoder; everything that must outlive a longjmp lives in the caller's frame and
// holds no destructor of its own.
bool DecodeInto(jpeg_decompress_struct& info, tJpegError& err, tProgress& progress,
                const uint8_t* data, size_t size, QImage& out, std::string& problem) {
  // Set before the first libjpeg call, since creation can already fail; a jump arrives here as a
  // nonzero result.
  if (setjmp(err.jump)) {
    problem = err.message;
    return false;
  }
  jpeg_create_decompress(&info);
  // Creation clears the struct except for err, so these settings must follow it.
  info.mem->max_memory_to_use = kMaxJpegWorkMemory;
  progress.mgr.progress_monitor = &OnProgress;
  info.progress = &progress.mgr;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // An exception leaving this function would skip the release in ReadJpeg, so it becomes a result.
  try {
    CheckPictureSize(info.image_width, info.image_height);
  } catch (const EInvalidGraphic& e) {
    problem = e.what();
    return false;
  }
  if (int64_t(info.image_width) * info.image_height > progress.maxArea) {
    problem = "larger than allowed here";
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // Both choices give 4 bytes a pixel, so rows decode straight into the image and CMYK is
  // converted in place.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  const int w = int(info.output_width), h = int(info.output_height);
  if (w != int(info.image_width) || h != int(info.image_height) || info.output_components != 4) {
    problem = "unexpected output";
    return false;
  }
  out = QImage(w, h, QImage::Format_RGB32);
  if (out.isNull()) {
    problem = "out of memory";
    return false;
  }
  // Adobe writes CMYK inverted.
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
    if (cmyk) {
      uint8_t* p = row;
      for (int x = 0; x < w; ++x, p += 4) {
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        // Here 255 means no ink: c = 55 and k = 127 stored uninverted have become 200 and 128,
        // giving r = 25600 / 255 = 100.
        const uint8_t r = uint8_t(c * k / 255), g = uint8_t(m * k / 255), b = uint8_t(y * k / 255);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0xFF;
      }
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

QImage ReadJpeg(const uint8_t* data, size_t size, int maxScans, int64_t maxArea) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) throw EInvalidGraphic("not a JPEG file");
  jpeg_decompress_struct info;
  tJpegError err;
  tProgress progress{};
  progress.maxScans = maxScans;
  progress.maxArea = maxArea;
  // jpeg_std_error fills in the default handlers, so the replacements come after it; all must be
  // set before creation, whose errors use them.
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = &OnError;
  err.mgr.emit_message = &OnMessage;
  err.message[0] = 0;
  QImage out;
  std::string problem;
  const bool ok = DecodeInto(info, err, progress, data, size, out, problem);
  jpeg_destroy_decompress(&info);
  if (!ok) throw EInvalidGraphic("JPEG: " + problem);
  return out;
}
