// The synthetic test page and the ten marks the render self-test composes
// onto it.
#pragma once

#include <vector>

#include "overlay/editor/overlay_state.h"
#include "platform/image.h"

namespace kv {

// A 1600 x 1000 pixel page drawn at scale 2 (800 x 500 points): a light
// background, a dark panel and two lines of invoice text. Failing to make
// it is a broken invariant.
ImageRef make_test_page();

// The render test's ten annotations, in drawing order, in the page's
// points: rectangle, arrow, ellipse, line, pen, marker, pixelate, text and
// two numbered steps.
std::vector<Annotation> render_test_annotations();

}  // namespace kv
