// The live overlay views: each turns its window's events into input for
// the overlay handlers and hands their result to the dispatcher.
#pragma once

#include <memory>

#include "overlay/editor/frame_areas.h"
#include "overlay/editor/open_overlay.h"

namespace kv {

// The views, and the sizes of their texts (for the areas a redraw repaints).
class LiveOverlayViews : public OverlayViewFactory, public OverlayTextMetrics {
 public:
  // Loads the drawing fonts, so that the first overlay draws at once.
  LiveOverlayViews();
  std::shared_ptr<ViewHooks> make_overlay_view(uint64_t display_index) override;
  Size text_size(std::string_view text, double size) const override;
};

}  // namespace kv
