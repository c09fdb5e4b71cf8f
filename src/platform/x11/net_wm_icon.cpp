/*
 * Walks the _NET_WM_ICON value list image by image, keeping the image that best fits `wanted`. It
 * then copies that image out as B,G,R,A bytes with each colour premultiplied by alpha.
 */
#include "platform/x11/net_wm_icon.h"

namespace kv {

std::optional<IconPixels> pick_net_wm_icon(const uint32_t* values, size_t count, uint32_t wanted) {
  // Largest accepted edge: anything bigger is not an icon.
  constexpr uint32_t kMaxEdge = 4096;
  size_t best = 0;
  uint32_t best_w = 0, best_h = 0;
  bool found = false;
  auto better = [&](uint32_t w, uint32_t h) {
    if (!found) return true;
    const bool big = w >= wanted && h >= wanted;
    const bool best_big = best_w >= wanted && best_h >= wanted;
    // An image covering `wanted` in both edges always beats one that does not. Among covering
    // images the smaller area wins, among the others the larger.
    if (big != best_big) return big;
    return big ? uint64_t{w} * h < uint64_t{best_w} * best_h : uint64_t{w} * h > uint64_t{best_w} * best_h;
  };
  size_t i = 0;
  while (count - i >= 2) {
    const uint32_t w = values[i], h = values[i + 1];
    if (w == 0 || h == 0 || w > kMaxEdge || h > kMaxEdge) break;
    const size_t n = size_t{w} * h;
    // Comparing with what remains, not i + 2 + n, keeps the sum from overflowing, and i never
    // passes count.
    if (n > count - i - 2) break;
    if (better(w, h)) {
      best = i;
      best_w = w;
      best_h = h;
      found = true;
    }
    i += 2 + n;
  }
  if (!found) return std::nullopt;
  IconPixels icon;
  icon.width = best_w;
  icon.height = best_h;
  icon.bgra.resize(size_t{best_w} * best_h * 4);
  const uint32_t* px = values + best + 2;
  for (size_t k = 0; k < size_t{best_w} * best_h; ++k) {
    const uint32_t v = px[k];
    const uint32_t a = v >> 24;
    // Rounded premultiply: colour 200 with alpha 128 gives (25600 + 127) / 255 = 100.
    auto pre = [a](uint32_t c) { return static_cast<uint8_t>((c * a + 127) / 255); };
    icon.bgra[k * 4 + 0] = pre(v & 0xff);
    icon.bgra[k * 4 + 1] = pre((v >> 8) & 0xff);
    icon.bgra[k * 4 + 2] = pre((v >> 16) & 0xff);
    icon.bgra[k * 4 + 3] = static_cast<uint8_t>(a);
  }
  return icon;
}

}  // namespace kv
