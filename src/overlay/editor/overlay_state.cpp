/*
 * Palette lookup, the lazy per-display pixel decode and the process-wide overlay slot.
 */
#include "overlay/editor/overlay_state.h"

#include "base/fatal.h"

namespace kv {

const PaletteColor& palette_color(uint64_t index) {
  if (index > 7) fatal("palette index above 7");
  return kPalette[index];
}

const std::optional<PixelBuffer>& cached_pixel_buffer(const DisplayCapture& display) {
  // Stores even a failed decode, so each display decodes at most once.
  if (!display.pixels) display.pixels.emplace(pixel_buffer_from_image(display.image));
  return *display.pixels;
}

Slot<OverlayState>& overlay_slot() {
  static Slot<OverlayState> slot;
  return slot;
}

}  // namespace kv
