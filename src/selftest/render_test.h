// The render test: ten marks composed onto the synthetic test page, timed.
#pragma once

#include <string>

namespace kv {

// Composes the marks onto the page's selection (20, 20, 760, 440) at
// scale 2, prints "rendered {}x{} in {:.1} ms" (only the composition is
// timed) and writes the image to `path` (PNG, or JPEG by the extension);
// 0 once written. "render failed", or the write's error after the line,
// on standard error and 1 on failure.
int run_render_test(const std::string& path);

}  // namespace kv
