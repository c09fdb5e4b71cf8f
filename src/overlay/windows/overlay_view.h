// The live overlay views: each turns its window's events into input for
// the overlay handlers and hands their result to the dispatcher.
#pragma once

#include <memory>

#include "overlay/editor/open_overlay.h"

namespace kv {

class LiveOverlayViews : public OverlayViewFactory {
 public:
  // Loads the drawing fonts, so that the first overlay draws at once.
  LiveOverlayViews();
  std::shared_ptr<ViewHooks> make_overlay_view(uint64_t display_index) override;
};

}  // namespace kv
