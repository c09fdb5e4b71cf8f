/*
 * Composes the test page's annotations onto a fixed selection at scale 2, times only that step
 * with the installed Clock, and writes the result with write_image_file.
 */
#include "selftest/render_test.h"

#include <algorithm>
#include <cstdio>

#include "base/service.h"
#include "image/image_file.h"
#include "overlay/draw/annotation_renderer.h"
#include "platform/timers.h"
#include "selftest/drawing_app.h"
#include "selftest/test_page.h"

namespace kv {

int run_render_test(const std::string& path) {
  DrawingApplication drawing;
  const ImageRef page = make_test_page();
  const std::vector<Annotation> annotations = render_test_annotations();
  const Clock& clock = Service<Clock>::get();
  const double t0 = clock.now();
  const ImageRef composed = compose_selection_image(page, {20, 20, 760, 440}, annotations, 2.0);
  if (!composed) {
    std::fprintf(stderr, "render failed\n");
    return 1;
  }
  // Clamped at zero so a clock reading that steps back never prints a negative time; seconds
  // become milliseconds.
  const double elapsed_ms = std::max(0.0, (clock.now() - t0) * 1000);
  std::printf("rendered %ux%u in %.1f ms\n", composed->width(), composed->height(), elapsed_ms);
  // Flushed so the timing line comes out before any write error.
  std::fflush(stdout);
  const WriteResult written = write_image_file(composed, path);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace kv
