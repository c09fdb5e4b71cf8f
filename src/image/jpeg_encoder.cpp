#include "image/jpeg_encoder.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kv {
namespace {

constexpr uint32_t kMaxSide = JPEG_MAX_DIMENSION;
// One MCU of 4:2:0 is 16 x 16 pixels; bands are whole rows of MCUs.
constexpr uint32_t kMcu = 16;
// Below this many pixels one thread does it all.
constexpr uint64_t kParallelFrom = 512 * 512;
// The restart interval is a 16-bit count of MCUs.
constexpr uint64_t kMaxRestartInterval = 65535;

struct ErrorExit {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->jump, 1); }
void no_message(j_common_ptr) {}

// A whole JPEG file of `rows` rows from `first_row` on; restart markers
// every `restart_interval` MCUs (0: none).
std::optional<std::string> compress(const BgraPixels& px, uint32_t first_row, uint32_t rows, int quality,
                                    unsigned restart_interval) {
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
  cinfo.image_height = rows;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;  // premultiplied B,G,R,A: alpha ignored
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.restart_interval = restart_interval;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(px.data + size_t{first_row + cinfo.next_scanline} * px.bytes_per_row);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::optional<std::string> out(std::in_place, reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

uint32_t be16(const std::string& s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 8 | static_cast<uint8_t>(s[at + 1]);
}

// Where a file's headers end (just after its start-of-scan segment), and
// where its start-of-frame segment is; none when it has no such layout.
struct Layout {
  size_t scan_data = 0;
  size_t frame = 0;
};
std::optional<Layout> layout_of(const std::string& jpeg) {
  Layout l;
  size_t at = 2;  // after SOI
  while (at + 4 <= jpeg.size()) {
    if (static_cast<uint8_t>(jpeg[at]) != 0xFF) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
    const size_t end = at + 2 + be16(jpeg, at + 2);
    if (end > jpeg.size()) return std::nullopt;
    if (marker == 0xC0) l.frame = at;
    if (marker == 0xDA) {
      l.scan_data = end;
      return l.frame ? std::optional<Layout>(l) : std::nullopt;
    }
    at = end;
  }
  return std::nullopt;
}

struct Band {
  uint32_t first_row = 0, rows = 0;
  std::optional<std::string> jpeg;
};

// The bands' files joined into one: the first band's headers with the
// whole height, then each band's entropy-coded data, a restart marker
// between two bands, and the end of the image.
std::optional<std::string> join_bands(const std::vector<Band>& bands, uint32_t height) {
  std::string out;
  for (size_t i = 0; i < bands.size(); ++i) {
    const std::string& band = *bands[i].jpeg;
    const std::optional<Layout> l = layout_of(band);
    if (!l || band.size() < l->scan_data + 2) return std::nullopt;
    if (i == 0) {
      out.reserve(band.size() * bands.size());
      out.append(band, 0, l->scan_data);
      // SOF0: marker, length, precision, then the height.
      out[l->frame + 5] = static_cast<char>(height >> 8);
      out[l->frame + 6] = static_cast<char>(height & 0xFF);
    } else {
      out.push_back(static_cast<char>(0xFF));
      out.push_back(static_cast<char>(0xD0 + (i - 1) % 8));
    }
    out.append(band, l->scan_data, band.size() - 2 - l->scan_data);  // without EOI
  }
  out.append("\xFF\xD9", 2);
  return out;
}

}  // namespace

std::optional<std::string> encode_jpeg(const BgraPixels& px, int quality, const JpegOptions& options) {
  if (!px.data || px.width == 0 || px.height == 0 || px.width > kMaxSide || px.height > kMaxSide)
    return std::nullopt;
  if (px.bytes_per_row < size_t{px.width} * 4) return std::nullopt;
  const unsigned threads = options.threads ? options.threads : usable_cores();
  const uint32_t mcu_rows = (px.height + kMcu - 1) / kMcu;
  const uint64_t mcu_columns = (px.width + kMcu - 1) / kMcu;
  if (threads < 2 || uint64_t{px.width} * px.height < kParallelFrom || mcu_rows < 2)
    return compress(px, 0, px.height, quality, 0);

  // Two bands per thread, taken in turn, so that a band of slow
  // (photographic) rows does not hold up the rest; each band one restart
  // interval.
  uint32_t band_mcu_rows = std::max<uint32_t>(1, (mcu_rows + 2 * threads - 1) / (2 * threads));
  band_mcu_rows = static_cast<uint32_t>(std::min<uint64_t>(band_mcu_rows, kMaxRestartInterval / mcu_columns));
  const unsigned restart_interval = static_cast<unsigned>(band_mcu_rows * mcu_columns);
  std::vector<Band> bands;
  for (uint32_t row = 0; row < px.height; row += band_mcu_rows * kMcu)
    bands.push_back({row, std::min(band_mcu_rows * kMcu, px.height - row), std::nullopt});

  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < bands.size();)
      bands[i].jpeg = compress(px, bands[i].first_row, bands[i].rows, quality, restart_interval);
  };
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < std::min<size_t>(threads, bands.size()); ++i) helpers.emplace_back(work);
  work();
  for (auto& t : helpers) t.join();
  if (std::any_of(bands.begin(), bands.end(), [](const Band& b) { return !b.jpeg; })) return std::nullopt;
  return join_bands(bands, px.height);
}

}  // namespace kv
