#include "image/jpeg_encoder.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace kv {
namespace {

constexpr uint32_t kMaxSide = JPEG_MAX_DIMENSION;

struct ErrorExit {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->jump, 1); }
void no_message(j_common_ptr) {}

}  // namespace

std::optional<std::string> encode_jpeg(const BgraPixels& px, int quality) {
  if (!px.data || px.width == 0 || px.height == 0 || px.width > kMaxSide || px.height > kMaxSide)
    return std::nullopt;
  if (px.bytes_per_row < size_t{px.width} * 4) return std::nullopt;

  jpeg_compress_struct cinfo{};
  ErrorExit err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_error;
  err.mgr.output_message = no_message;
  // Nothing with a destructor lives between here and the last longjmp.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = px.width;
  cinfo.image_height = px.height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;  // premultiplied B,G,R,A: alpha ignored
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(px.data + size_t{cinfo.next_scanline} * px.bytes_per_row);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::optional<std::string> out(std::in_place, reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace kv
