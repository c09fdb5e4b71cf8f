/*
 * Reads back encoder output with libpng and libjpeg and puts pixels into comparable form.
 * decode_png first walks the chunk layout with zlib's crc32, and only then lets libpng's
 * simplified API convert the pixels to B,G,R,A. decode_jpeg turns libjpeg's fatal errors into a
 * longjmp and refuses output that came with warnings. image_bgra and premultiplied_bgra give
 * source and decoded pixels the same unpadded premultiplied form, so tests compare them byte for
 * byte.
 */
#include "output/image_codec.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace kv::testing {

// Copies width times 4 bytes of each row and skips the rest of the stride: width 5 with 3 bytes of
// padding has a 23-byte stride, of which 20 are kept.
std::vector<uint8_t> image_bgra(const ImageRef& image) {
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < image->height(); ++y) {
    const uint8_t* row = image->bytes() + y * image->bytes_per_row();
    out.insert(out.end(), row, row + size_t{image->width()} * 4);
  }
  return out;
}

// Alpha stays as it is and each colour is scaled by it: colour 200 at alpha 128 gives (25600 +
// 127) / 255 = 100.
std::vector<uint8_t> premultiplied_bgra(const Decoded& d) {
  std::vector<uint8_t> out(d.bgra);
  for (size_t i = 0; i < out.size(); i += 4)
    for (int c = 0; c < 3; ++c) out[i + c] = premultiply(out[i + c], out[i + 3]);
  return out;
}

bool png_chunks_intact(const std::string& bytes) {
  if (!is_png(bytes)) return false;
  auto u32 = [&](size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  };
  // After the 8-byte signature, each chunk is a 4-byte big-endian length, a 4-byte type, the data
  // and a 4-byte CRC over type and data, hence 12 bytes beyond the length.
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const size_t length = u32(at);
    // The loop guard keeps at + 12 within the size, so this subtraction cannot wrap.
    if (length > bytes.size() - at - 12) return false;
    const auto* type_and_data = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
    if (crc32(0, type_and_data, static_cast<uInt>(4 + length)) != u32(at + 8 + length)) return false;
    const bool end = bytes.compare(at + 4, 4, "IEND") == 0;
    at += 12 + length;
    // IEND must end exactly at the last byte; running out of bytes without meeting it is refused
    // below.
    if (end) return at == bytes.size();
  }
  return false;
}

std::optional<Decoded> decode_png(const std::string& bytes) {
  // Readers that check every chunk refuse a file with a broken one.
  if (!png_chunks_intact(bytes)) return std::nullopt;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return std::nullopt;
  Decoded d;
  d.width = img.width;
  d.height = img.height;
  // The alpha flag is read before format is overwritten, since libpng converts to whatever format
  // is set when reading finishes.
  d.color_type = (img.format & PNG_FORMAT_FLAG_ALPHA) ? 6 : 2;
  img.format = PNG_FORMAT_BGRA;
  d.bgra.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, d.bgra.data(), 0, nullptr)) {
    png_image_free(&img);
    return std::nullopt;
  }
  return d;
}

namespace {
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
}  // namespace

std::optional<Decoded> decode_jpeg(const std::string& bytes) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  // A fatal libjpeg error jumps back to the setjmp below instead of returning, and messages are
  // silenced while warnings are still counted.
  err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  err.mgr.output_message = [](j_common_ptr) {};
  Decoded* result = new Decoded;  // no destructors across longjmp
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete result;
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  result->width = cinfo.output_width;
  result->height = cinfo.output_height;
  result->bgra.resize(size_t{result->width} * result->height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = result->bgra.data() + size_t{cinfo.output_scanline} * result->width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  // A decoder that meets corrupt data (a bad restart marker, data cut
  // short) warns and goes on with made-up pixels: that file is broken.
  const bool clean = err.mgr.num_warnings == 0;
  jpeg_destroy_decompress(&cinfo);
  std::optional<Decoded> out;
  // The pixels are moved out before the heap object is deleted, and only when no warning was
  // raised.
  if (clean) out = std::move(*result);
  delete result;
  return out;
}

std::string encode_png_with_libpng_defaults(const uint8_t* rgb, uint32_t width, uint32_t height, size_t stride) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are taken stride bytes apart, so the source may carry padding after each row's width
  // times 3 bytes.
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Both compare the format's fixed leading bytes; strings shorter than those never match.
bool is_png(const std::string& b) { return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0; }
bool is_jpeg(const std::string& b) { return b.size() >= 3 && b.compare(0, 3, "\xff\xd8\xff", 3) == 0; }

}  // namespace kv::testing
