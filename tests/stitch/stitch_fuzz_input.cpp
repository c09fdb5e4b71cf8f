/*
 * Drives a StitchState with frames read from fuzz input and returns the first broken property as a
 * message, or an empty string when all hold. The first bytes fix the frame size, the row limit and
 * a looping page of 96 rows. Up to 64 operations then each feed a window onto that page, a damaged
 * or resized window, or raw bytes, or they finish the capture. After every frame, check compares
 * the state with a Snapshot taken before it. check_run adds a row-by-row check while every frame
 * since the first was a whole window, and check_finish runs at each finish and at the end.
 */
#include "stitch_fuzz_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv::testing {
namespace {

// Reads the input a byte at a time; zeros once it runs out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  bool empty() const { return n_ == 0; }
  uint8_t byte() { return n_ == 0 ? 0 : (--n_, *p_++); }
  // Returns 0 without consuming a byte when n is 0; otherwise the next byte modulo n, so below(6)
  // gives 0 to 5.
  uint32_t below(uint32_t n) { return n == 0 ? 0 : byte() % n; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// Four layouts for pixels_of, picked by below(4); in the shown cases they differ in channel order
// and in the last two numbers.
constexpr Layout kLayouts[] = {{2, 1, 0, 0, 0}, {2, 1, 0, 12, 0x33}, {1, 2, 3, 0, 0}, {3, 2, 1, 4, 0xFF}};

// Copies what check needs from before a frame, since the state's own reference span changes with
// the frame.
struct Snapshot {
  uint64_t captured;
  std::vector<uint64_t> reference;
};

Snapshot snapshot(const StitchState& s) {
  return {s.captured_rows(), {s.reference_hashes().begin(), s.reference_hashes().end()}};
}

// The checks after one frame.
std::string check(const StitchState& s, ScrollFrameOutcome o, const Snapshot& before) {
  using O = ScrollFrameOutcome;
  // This holds for an empty state too, where both sides are 0.
  if (s.row_bytes() != size_t{s.width()} * 4) return "row_bytes is not width * 4";
  if (s.row_bytes() != 0 && s.reference_hashes().size() != s.height()) return "a hash per reference row";
  if (s.row_bytes() != 0 && s.reference_frame().bytes().size() != s.row_bytes() * s.height())
    return "reference of another size";
  if (s.captured_rows() < before.captured) return "captured rows went down";
  if (s.row_bytes() != 0 && s.footer_bytes().size() != s.footer_rows().value_or(0) * s.row_bytes())
    return "footer of the wrong size";
  // Reports whether the frame left the reference hashes exactly as they were before it.
  const bool reference_kept =
      std::equal(before.reference.begin(), before.reference.end(), s.reference_hashes().begin(),
                 s.reference_hashes().end());
  switch (o) {
    case O::FirstFrame:
      if (before.captured != 0 || s.captured_rows() != s.height()) return "first frame stored twice";
      break;
    case O::NothingNew:
    case O::TooFast:
      if (s.captured_rows() != before.captured) return "rows added by a frame that added nothing";
      if ((o == O::TooFast) != s.lost()) return "too fast, but not lost (or lost, but not too fast)";
      break;
    case O::SizeChanged:
      if (!reference_kept || s.captured_rows() != before.captured) return "a refused frame changed the state";
      break;
    case O::Appended:
      if (s.captured_rows() <= before.captured || s.captured_rows() > s.max_rows()) return "append out of bounds";
      if (!s.reference_placed() || s.lost()) return "rows appended by a frame that was not placed";
      if (!continues_reference(s)) return "appended rows are not the placed frame's";
      break;
    case O::HeightLimit:
      // The max allows for a first frame storing more rows than a small limit: with height 40 and
      // max_rows 1, captured is already 40.
      if (s.captured_rows() != std::max(s.max_rows(), before.captured)) return "limit not met exactly";
      if (s.captured_rows() == before.captured && !reference_kept) return "nothing appended, yet the reference moved";
      break;
  }
  return {};
}

std::string check_finish(StitchState& s) {
  const uint64_t stitched = s.stitched_rows(), fr = s.footer_rows().value_or(0);
  const size_t rb = s.row_bytes();
  std::vector<uint8_t> last_row;
  const std::vector<uint8_t> footer(s.footer_bytes().begin(), s.footer_bytes().end());
  // These are copied before take_stitched_image, because it leaves a new state, as the next line
  // requires.
  if (stitched > 0) last_row.assign(s.stitched_row(stitched - 1), s.stitched_row(stitched - 1) + rb);
  auto image = take_stitched_image(s);
  if (s.row_bytes() != 0 || s.captured_rows() != 0) return "finishing left rows behind";
  // No image is acceptable only when no frame was stored, that is when row_bytes was 0.
  if (!image) return rb == 0 ? "" : "no image from a stored frame";
  if (image->height != stitched + fr || image->length != image->height * rb) return "image of the wrong size";
  const uint8_t* end = image->bytes.get() + image->length;
  // The footer fills the image's last bytes and the last stitched row lies directly above it.
  if (!std::equal(footer.begin(), footer.end(), end - footer.size())) return "footer is not the placed frame's";
  if (!std::equal(last_row.begin(), last_row.end(), end - footer.size() - rb)) return "stitched rows lost";
  return {};
}

// While only whole windows onto the page came in, the stitched rows are a
// run of the page from the first window on: a frame was never joined where
// it does not belong.
std::string check_run(const StitchState& s, const std::vector<Row>& page, uint32_t first) {
  for (uint64_t i = 0; i < s.stitched_rows(); ++i) {
    // The page wraps, so the run from first may pass row 95 and go on from row 0.
    const Row& want = page[(first + i) % page.size()];
    if (!std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(s.row_bytes()), s.stitched_row(i)))
      return "a frame was joined where it does not belong (row " + std::to_string(i) + ")";
  }
  return {};
}

}  // namespace

std::string fuzz_stitch(const uint8_t* data, size_t size) {
  using O = ScrollFrameOutcome;
  Input in(data, size);
  const uint32_t width = 1 + in.below(6);
  const uint32_t height = 1 + in.below(40);
  // An odd byte keeps the default limit; otherwise the limit is 1 to height + 80, small enough to
  // be reached often.
  const uint64_t max_rows = in.byte() & 1 ? kMaxStitchRows : 1 + in.below(height + 80);
  // A page from a few distinct rows and blank ones, so that rows repeat.
  const uint32_t kinds = 1 + in.below(24);
  // Of every 8 picks, 0 to 3 become blank rows; the rest come from only kinds distinct rows, so
  // rows repeat.
  const uint32_t blank_share = in.below(4);
  std::vector<Row> page;
  uint64_t prng = 0x9E3779B97F4A7C15ull * (1 + in.byte() + 256u * in.byte());
  for (int n = 0; n < 96; ++n) {
    // This is a 64-bit linear congruential step, and its upper bits pick each row.
    prng = prng * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t pick = static_cast<uint32_t>(prng >> 33);
    page.push_back(pick % 8 < blank_share ? blank_row(width, static_cast<uint8_t>(pick >> 8))
                                          : distinct_row(width, pick % kinds, kOther));
  }
  auto window = [&](uint32_t pos, uint32_t w, uint32_t h) {
    std::vector<Row> rows;
    for (uint32_t i = 0; i < h; ++i) {
      Row r = page[(pos + i) % page.size()];
      // Pads with 0x5C or cuts each page row to w pixels, for windows of another width.
      r.resize(size_t{w} * 4, 0x5C);
      rows.push_back(std::move(r));
    }
    return rows;
  };

  StitchState s(max_rows);
  uint32_t pos = 0;
  // Whether every frame taken in since the start was a whole window onto
  // the page, and where the first one was.
  bool clean = true;
  uint32_t first = 0;
  for (int op = 0; op < 64 && !in.empty(); ++op) {
    const Snapshot before = snapshot(s);
    O o;
    bool whole_window = false;
    uint32_t at = 0;
    switch (in.below(8)) {
      case 0: case 1: case 2: {  // the window a little further down, or anywhere
        const uint8_t move = in.byte();
        // With the high bit set the window jumps to the position in the next byte; otherwise it
        // moves down 0 to 15 rows.
        pos = move & 0x80 ? in.byte() : pos + move % 16;
        o = stitch_pixel_buffer(s, pixels_of(window(pos, width, height), kLayouts[in.below(4)]));
        whole_window = true;
        at = pos;
        break;
      }
      case 3: {  // ... with a few bytes changed
        FrameBytes bytes = frame_bytes(join(window(in.byte(), width, height)));
        // width and height are at least 1, so the modulo never divides by zero.
        for (uint32_t k = in.below(4); k > 0; --k) bytes[in.byte() * 131u % bytes.size()] ^= 1 + in.byte();
        o = stitch_scroll_frame(s, BgraFrame::from_rows(std::move(bytes), width, height));
        break;
      }
      case 4: {  // any size, any length
        const uint32_t w = in.below(8), h = in.below(48);
        const int delta = static_cast<int>(in.below(7)) - 3;
        FrameBytes bytes = frame_bytes(join(window(in.byte(), std::max(w, 1u), h)));
        // The length is w * 4 * h moved by -3 to 3 and clamped at 0, so the frame may be short,
        // long or end in a partial row. Rows are built at least one pixel wide even when w is 0.
        bytes.resize(static_cast<size_t>(std::max<int64_t>(0, int64_t{w} * 4 * h + delta)), 0x77);
        o = stitch_scroll_frame(s, BgraFrame::from_rows(std::move(bytes), w, h));
        break;
      }
      case 5: {  // captured pixels of a neighbouring size
        const uint32_t w = std::max(1u, width + in.below(3) - 1), h = std::max(1u, height + in.below(3) - 1);
        at = in.byte();
        o = stitch_pixel_buffer(s, pixels_of(window(at, w, h), kLayouts[in.below(4)]));
        // A neighbouring size counts as a whole window only when it happens to equal the fixed
        // size.
        whole_window = w == width && h == height;
        break;
      }
      case 6: {  // raw input bytes as pixels
        FrameBytes bytes(size_t{width} * 4 * height);
        for (auto& b : bytes) b = in.byte();
        o = stitch_scroll_frame(s, BgraFrame::from_rows(std::move(bytes), width, height));
        break;
      }
      // Finishing empties the state, and first is set again by the next FirstFrame.
      default: {  // finish and start again
        if (std::string broken = check_finish(s); !broken.empty()) return broken;
        clean = true;
        continue;
      }
    }
    if (std::string broken = check(s, o, before); !broken.empty()) return broken;
    // A first frame starts a new run, and it is clean only if it was a whole window.
    if (o == O::FirstFrame) {
      clean = whole_window;
      first = at;
    } else if (!whole_window && o != O::SizeChanged && (o != O::HeightLimit || s.captured_rows() != before.captured)) {
      clean = false;  // taken in, or rows added
    }
    if (clean) {
      if (std::string broken = check_run(s, page, first); !broken.empty()) return broken;
    }
  }
  // The last capture is always finished and checked, even when the input ran out mid-run.
  return check_finish(s);
}

}  // namespace kv::testing
