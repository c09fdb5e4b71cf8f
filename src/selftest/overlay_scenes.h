// The overlay render test: the capture overlay drawn for a fixed list of
// scenes over one screenshot, each frame written as "overlay_{name}.png".
// No window is made: each frame is drawn straight into a bitmap by the
// overlay's own frame renderer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "capture/capture_types.h"
#include "overlay/editor/overlay_state.h"
#include "platform/image.h"

namespace kv {

struct OverlayScene {
  std::string name;
  OverlayState state;
};

// The screenshot as the image of one display at scale 2: frame and capture
// rectangle (0, 0, W / 2, H / 2) for an image of W x H pixels.
DisplayInfo test_display(const ImageRef& screenshot);

// A state over the one test display with the test window ("Safari" for a
// screenshot from a file, "Preview" for the test page), the given
// selection, tool and mouse, red at width 3, the magnifier on, animating
// set (so that the highlight arms no timer) and nothing else.
OverlayState make_test_overlay_state(const DisplayInfo& display, const ImageRef& screenshot, bool from_file,
                                     std::optional<Rect> selection, Tool tool, double mouse_x, double mouse_y);

// The scenes, in order: "annotate", "window" and "ruler" over a screenshot
// from a file; "selected", "pre_select", "ruler" and "hover_action" over
// the test page.
std::vector<OverlayScene> overlay_scenes(const ImageRef& screenshot, bool from_file);

// Draws every scene into a bitmap of the screenshot's size and writes it
// as "overlay_{name}.png" in `folder` (the current folder when empty; the
// folder is not made). Stops at the first failure with its text ("ctx",
// "img", or the write's error); files written before it stay. None on
// success. Needs a QGuiApplication and an installed Clock.
std::optional<std::string> render_overlay_scenes(const std::string& folder, ImageRef screenshot, bool from_file);

// The overlay render-test option: the scenes over the test page, or over
// the image file `image_path` when given ("couldn't load {}" as
// load_image_file says, and 1, when it does not load); an error text of the scenes goes to standard error
// with 1. 0 on success.
int run_overlay_scenes(const std::string& folder, const std::optional<std::string>& image_path);

}  // namespace kv
