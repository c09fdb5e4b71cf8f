// The frame stitcher on frames of 2880 x 1800 pixels (a 1440 x 900 point
// area at scale 2), as the scrolling capture feeds it on the main thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/pixel_buffer.h"
#include "stitch/bgra_frame.h"
#include "stitch/row_hash.h"
#include "stitch/stitch_state.h"

#include "scrolling_frames.h"

namespace {

using namespace scrolling_frames;

// A page like a document: mostly rows of varied pixels, a third white
// rows. Pixels are B,G,R and a padding byte of 0, as X11 captures them.
// It repeats every kPeriod rows, so that scrolling can go on until the
// stitcher's row limit.
struct Page {
  std::shared_ptr<uint8_t[]> bytes;
  uint8_t red = 2, green = 1, blue = 0;

  Page() : bytes(new uint8_t[size_t{kPageRows} * kWidth * 4]) {
    std::mt19937_64 rng(1);
    for (uint32_t y = 0; y < kPeriod; ++y) {
      uint8_t* row = bytes.get() + size_t{y} * kWidth * 4;
      const bool white = rng() % 3 == 0;
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint64_t v = white ? 0xFFFFFF : rng();
        row[4 * x] = static_cast<uint8_t>(v), row[4 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[4 * x + 2] = static_cast<uint8_t>(v >> 16), row[4 * x + 3] = 0;
      }
      if (white) row[0] = static_cast<uint8_t>(y);  // white rows differ, yet are textured
    }
    std::memcpy(bytes.get() + size_t{kPeriod} * kWidth * 4, bytes.get(), size_t{kHeight} * kWidth * 4);
  }

  // The capture of the area with page row `top` at its top, its rows
  // marked with their page rows: the page's own bytes, marked where they
  // are (made outside the timing; the stitcher copies what it keeps).
  kv::PixelBuffer at(uint32_t top) const {
    kv::PixelBuffer pb;
    const size_t stride = size_t{kWidth} * 4;
    uint8_t* first = bytes.get() + (top % kPeriod) * stride;
    mark_rows(first, stride, top, kHeight);
    pb.bytes = std::shared_ptr<const uint8_t[]>(bytes, first);
    pb.length = stride * kHeight;
    pb.width = kWidth;
    pb.height = kHeight;
    pb.bytes_per_row = stride;
    pb.red_offset = red, pb.green_offset = green, pb.blue_offset = blue;
    return pb;
  }
};

const Page& page() {
  static const Page p;
  return p;
}

constexpr int64_t kFrameBytes = int64_t{kWidth} * kHeight * 4;

// Conversion to opaque B,G,R,A rows with hashes and texture flags, into
// reused buffers.
void BM_FrameToBgraRows(benchmark::State& state) {
  const kv::PixelBuffer pb = page().at(0);
  kv::BgraFrame frame;
  for (auto _ : state) {
    frame = kv::frame_to_bgra_rows(pb, std::move(frame));
    benchmark::DoNotOptimize(frame.hashes().data());
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_FrameToBgraRows)->Unit(benchmark::kMillisecond);

// The same from R,G,B,X pixels, which are reordered byte by byte.
void BM_FrameToBgraRowsReordered(benchmark::State& state) {
  kv::PixelBuffer pb = page().at(0);
  pb.red_offset = 0, pb.blue_offset = 2;
  kv::BgraFrame frame;
  for (auto _ : state) {
    frame = kv::frame_to_bgra_rows(pb, std::move(frame));
    benchmark::DoNotOptimize(frame.hashes().data());
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_FrameToBgraRowsReordered)->Unit(benchmark::kMillisecond);

// hash_rows alone over a tight frame.
void BM_HashRows(benchmark::State& state) {
  const kv::PixelBuffer pb = page().at(0);
  const std::span<const uint8_t> bytes(pb.bytes.get(), pb.length);
  for (auto _ : state) {
    auto hashes = kv::hash_rows(bytes, size_t{kWidth} * 4);
    benchmark::DoNotOptimize(hashes.data());
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_HashRows)->Unit(benchmark::kMillisecond);

// Scrolls 40 rows per frame through a session, starting a new session
// (outside the timing) when the row limit is reached.
template <class Stitch>
void scroll(benchmark::State& state, Stitch stitch_one) {
  kv::StitchState stitch;
  uint32_t top = 0;
  bool fresh = true;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      stitch = kv::StitchState();
      top = 0;
      stitch_one(stitch, page().at(top));
      fresh = false;
      state.ResumeTiming();
    }
    top += kStep;
    state.PauseTiming();
    const kv::PixelBuffer frame = page().at(top);
    state.ResumeTiming();
    const auto outcome = stitch_one(stitch, frame);
    if (outcome == kv::ScrollFrameOutcome::HeightLimit) fresh = true;
    else if (outcome != kv::ScrollFrameOutcome::Appended) state.SkipWithError("frame not appended");
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// One frame through the per-frame entry while the user scrolls:
// conversion, hashing, header and footer, index, votes, checks, append.
void BM_StitchScrollingFrame(benchmark::State& state) {
  scroll(state, [](kv::StitchState& s, const kv::PixelBuffer& frame) { return kv::stitch_pixel_buffer(s, frame); });
}
BENCHMARK(BM_StitchScrollingFrame)->Unit(benchmark::kMillisecond);

// One frame while the user holds still: identical to the reference.
void BM_StitchStillFrame(benchmark::State& state) {
  kv::StitchState stitch;
  const kv::PixelBuffer still = page().at(0);
  kv::stitch_pixel_buffer(stitch, still);
  for (auto _ : state) {
    if (kv::stitch_pixel_buffer(stitch, still) != kv::ScrollFrameOutcome::NothingNew)
      state.SkipWithError("frame not identical");
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_StitchStillFrame)->Unit(benchmark::kMillisecond);

// The first two frames of a session together: their buffers and the
// image's first rows are new memory.
void BM_StitchSessionStart(benchmark::State& state) {
  const kv::PixelBuffer first = page().at(0), second = page().at(kStep);
  for (auto _ : state) {
    kv::StitchState stitch;
    kv::stitch_pixel_buffer(stitch, first);
    if (kv::stitch_pixel_buffer(stitch, second) != kv::ScrollFrameOutcome::Appended)
      state.SkipWithError("frame not appended");
    state.PauseTiming();
    stitch = kv::StitchState();  // frees outside the timing
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StitchSessionStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
