#include "image/png_encoder.h"

#include <libdeflate.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "image/png_rows.h"

namespace kv {
namespace {

constexpr uint32_t kMaxSide = 0x7fffffffu;  // PNG's limit on width and height
constexpr size_t kMaxChunkData = size_t{1} << 30;  // below PNG's 2^31 limit
// Below this many pixel bytes one thread does it all; above the second
// limit the filtered image is too large to hold whole, and one thread
// compresses band after band too.
constexpr uint64_t kParallelFrom = uint64_t{1} << 20;
constexpr uint64_t kWholeUpTo = uint64_t{256} << 20;
// Rows are filtered into a small buffer and handed to the compressor a few
// at a time, so that a band's filtered rows never exist as a whole.
constexpr size_t kBatchBytes = 64 * 1024;
// zlib's fastest level for the bands; libdeflate's for one thread, where it
// is both faster than zlib and closer to the default level's size.
constexpr int kZlibLevel = 1;
constexpr int kLibdeflateLevel = 1;

// A byte buffer whose new memory is left uninitialised (touching fresh
// memory is slow) and grows when needed.
struct Bytes {
  std::unique_ptr<char[]> data;
  size_t size = 0, capacity = 0;
  void reserve(size_t n) {
    if (n <= capacity) return;
    auto grown = std::make_unique_for_overwrite<char[]>(n);
    if (size) std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
    capacity = n;
  }
  void append(const void* p, size_t n) {
    reserve(size + n);
    std::memcpy(data.get() + size, p, n);
    size += n;
  }
  std::string_view view() const { return {data.get(), size}; }
};

void put_u32(std::string& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

// Appends a chunk: data length, type, data, CRC of type and data.
void put_chunk(std::string& out, const char (&type)[5], std::string_view data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  out.append(type, 4);
  out.append(data);
  // libdeflate answers 0 for a null buffer instead of going on from the CRC
  // it was given, and an empty chunk's data may be null.
  uint32_t crc = libdeflate_crc32(0, type, 4);
  if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
  put_u32(out, crc);
}

// The PNG file around a zlib stream given in pieces.
std::string assemble(const BgraPixels& px, bool opaque, const std::vector<std::string_view>& stream) {
  size_t total = 8 + 25 + 12;
  for (std::string_view s : stream) total += s.size() + 12 * (1 + s.size() / kMaxChunkData);
  std::string out;
  out.reserve(total);
  out.append("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_u32(ihdr, px.width);
  put_u32(ihdr, px.height);
  ihdr.append(opaque ? "\x08\x02\x00\x00\x00" : "\x08\x06\x00\x00\x00", 5);  // 8 bits, RGB or RGBA
  put_chunk(out, "IHDR", ihdr);
  for (std::string_view s : stream) {
    do {
      put_chunk(out, "IDAT", s.substr(0, kMaxChunkData));
      s.remove_prefix(std::min(s.size(), kMaxChunkData));
    } while (!s.empty());
  }
  put_chunk(out, "IEND", {});
  return out;
}

// Converts and filters rows; remembers the row above for the filters.
class RowFilter {
 public:
  RowFilter(const BgraPixels& px, bool opaque)
      : px_(px), opaque_(opaque), channels_(opaque ? 3 : 4), row_bytes_(size_t{px.width} * channels_) {
    rows_[0].resize(row_bytes_);
    rows_[1].resize(row_bytes_);
    scratch_.resize(row_bytes_ * 3);
  }
  size_t filtered_row_bytes() const { return row_bytes_ + 1; }

  // Starts at row y: the row above (if any) is converted for the filters.
  void start(uint32_t y) {
    prev_ = nullptr;
    if (y > 0) {
      convert(y - 1, rows_[1].data());
      prev_ = rows_[1].data();
    }
  }
  // Filters row y (the one after the last) into out; false when an opaque
  // conversion met a pixel that is not opaque.
  bool filter(uint32_t y, uint8_t* out) {
    uint8_t* cur = prev_ == rows_[0].data() ? rows_[1].data() : rows_[0].data();
    if (!convert(y, cur)) return false;
    filter_png_row(cur, prev_, row_bytes_, channels_, out, scratch_.data());
    prev_ = cur;
    return true;
  }

 private:
  bool convert(uint32_t y, uint8_t* out) {
    const uint8_t* in = px_.data + static_cast<size_t>(y) * px_.bytes_per_row;
    if (opaque_) return bgra_to_rgb_row(in, out, px_.width);
    bgra_to_rgba_row(in, out, px_.width);
    return true;
  }

  const BgraPixels& px_;
  bool opaque_;
  unsigned channels_;
  size_t row_bytes_;
  std::array<std::vector<uint8_t>, 2> rows_;
  uint8_t* prev_ = nullptr;
  std::vector<uint8_t> scratch_;
};

enum class Result { ok, saw_alpha, failed };

// --- One thread: libdeflate over the whole filtered image. ---

Result encode_whole(const BgraPixels& px, bool opaque, std::string* png) {
  RowFilter rows(px, opaque);
  const size_t stride = rows.filtered_row_bytes();
  const size_t raw = stride * px.height;
  auto filtered = std::make_unique_for_overwrite<uint8_t[]>(raw);
  rows.start(0);
  for (uint32_t y = 0; y < px.height; ++y)
    if (!rows.filter(y, filtered.get() + y * stride)) return Result::saw_alpha;

  libdeflate_compressor* c = libdeflate_alloc_compressor(kLibdeflateLevel);
  if (!c) return Result::failed;
  Bytes z;
  z.reserve(libdeflate_zlib_compress_bound(c, raw));
  z.size = libdeflate_zlib_compress(c, filtered.get(), raw, z.data.get(), z.capacity);
  libdeflate_free_compressor(c);
  if (z.size == 0) return Result::failed;
  filtered.reset();
  *png = assemble(px, opaque, {z.view()});
  return Result::ok;
}

// --- Several threads: zlib over horizontal bands. ---

// A band of rows compressed on its own as raw deflate, ended with a full
// flush (the last band: with the end of the stream), so that the bands
// joined make one deflate stream; its Adler-32 joins the others' with
// adler32_combine.
struct Band {
  uint32_t first_row = 0, end_row = 0;
  Bytes z;
  uint32_t adler = 1;
  uint64_t raw_bytes = 0;
  Result result = Result::failed;
};

bool deflate_into(z_stream& s, Bytes& out, const uint8_t* data, size_t size, int flush) {
  s.next_in = const_cast<Bytef*>(data);
  s.avail_in = static_cast<uInt>(size);
  for (;;) {
    if (out.capacity - out.size < 64) out.reserve(out.capacity + out.capacity / 2 + 4096);
    s.next_out = reinterpret_cast<Bytef*>(out.data.get() + out.size);
    s.avail_out = static_cast<uInt>(std::min<size_t>(out.capacity - out.size, kMaxChunkData));
    const uInt room = s.avail_out;
    const int r = deflate(&s, flush);
    out.size += room - s.avail_out;
    if (r == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH ? r == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) return true;
  }
}

void encode_band(RowFilter& rows, std::vector<uint8_t>& batch, Band& band, bool last,
                 const std::atomic<bool>& stop) {
  z_stream s{};
  if (deflateInit2(&s, kZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t stride = rows.filtered_row_bytes();
  // Room for a third of the filtered bytes to start with; screenshots
  // shrink far more.
  band.z.reserve(stride * (band.end_row - band.first_row) / 3 + 4096);
  if (band.first_row == 0) band.z.append("\x78\x01", 2);  // zlib header: deflate, 32 KiB window
  rows.start(band.first_row);
  Result result = Result::ok;
  for (uint32_t y = band.first_row; y < band.end_row && result == Result::ok;) {
    size_t filled = 0;
    for (; y < band.end_row && filled + stride <= batch.size(); ++y, filled += stride) {
      if (!rows.filter(y, batch.data() + filled)) {
        result = Result::saw_alpha;
        break;
      }
    }
    if (result != Result::ok) break;
    if (stop.load(std::memory_order_relaxed)) {
      result = Result::failed;  // another band failed
      break;
    }
    band.adler = libdeflate_adler32(band.adler, batch.data(), filled);
    band.raw_bytes += filled;
    const int flush = y < band.end_row ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
    if (!deflate_into(s, band.z, batch.data(), filled, flush)) result = Result::failed;
  }
  deflateEnd(&s);
  band.result = result;
}

Result encode_bands(const BgraPixels& px, bool opaque, unsigned threads, std::string* png) {
  const size_t stride = size_t{px.width} * (opaque ? 3 : 4) + 1;
  // A few bands per thread, so that a band of slow (photographic) rows
  // does not hold up the rest.
  const uint32_t count = std::min<uint64_t>(uint64_t{threads} * 3, std::max<uint32_t>(1, px.height / 8));
  std::vector<Band> bands(count);
  for (uint32_t i = 0; i < count; ++i) {
    bands[i].first_row = static_cast<uint32_t>(uint64_t{px.height} * i / count);
    bands[i].end_row = static_cast<uint32_t>(uint64_t{px.height} * (i + 1) / count);
  }

  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  auto work = [&] {
    RowFilter rows(px, opaque);
    std::vector<uint8_t> batch(std::max<size_t>(1, kBatchBytes / stride) * stride);
    for (size_t i; (i = next.fetch_add(1)) < bands.size() && !stop.load();) {
      encode_band(rows, batch, bands[i], i + 1 == bands.size(), stop);
      if (bands[i].result != Result::ok) stop = true;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < std::min<size_t>(threads, bands.size()); ++i) helpers.emplace_back(work);
  work();
  for (auto& t : helpers) t.join();

  uint32_t adler = 1;
  std::vector<std::string_view> stream;
  for (const Band& b : bands) {
    if (b.result != Result::ok) {
      const bool alpha = std::any_of(bands.begin(), bands.end(), [](const Band& o) { return o.result == Result::saw_alpha; });
      return alpha ? Result::saw_alpha : Result::failed;
    }
    adler = static_cast<uint32_t>(adler32_combine(adler, b.adler, static_cast<z_off_t>(b.raw_bytes)));
    stream.push_back(b.z.view());
  }
  const char tail[4] = {static_cast<char>(adler >> 24), static_cast<char>(adler >> 16), static_cast<char>(adler >> 8),
                        static_cast<char>(adler)};
  stream.emplace_back(tail, 4);  // the end of the zlib stream
  *png = assemble(px, opaque, stream);
  return Result::ok;
}

}  // namespace

unsigned usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<std::string> encode_png(const BgraPixels& px, const PngOptions& options) {
  if (!px.data || px.width == 0 || px.height == 0 || px.width > kMaxSide || px.height > kMaxSide)
    return std::nullopt;
  if (px.bytes_per_row < size_t{px.width} * 4) return std::nullopt;
  // A row is filtered and checksummed in one piece.
  if (uint64_t{px.width} * 4 + 1 > kMaxChunkData) return std::nullopt;
  const unsigned threads = options.threads ? options.threads : usable_cores();
  const uint64_t bytes = uint64_t{px.width} * 3 * px.height;
  const bool bands = (threads > 1 && bytes >= kParallelFrom) || bytes > kWholeUpTo;
  // R,G,B first (smaller and faster); the first pixel that is not opaque
  // sends the whole image to R,G,B,A.
  for (bool opaque : {true, false}) {
    std::string png;
    const Result r = bands ? encode_bands(px, opaque, threads, &png) : encode_whole(px, opaque, &png);
    if (r == Result::ok) return png;
    if (r == Result::failed) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kv
