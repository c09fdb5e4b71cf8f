/*
 * Runs recognition on a background thread and posts the outcome to the main thread, which shows a
 * toast and copies the text.
 */
#include "ocr/text_report.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/service.h"
#include "base/text.h"
#include "image/copy_to_pasteboard.h"
#include "ocr/recognize_text.h"
#include "ocr/text_reader_module.h"
#include "platform/dispatch.h"
#include "ui/toast.h"

namespace kv {

void recognize_text_in_background(ImageRef image, double scale) {
  // mutable so the captured image can be moved into recognize_text or reset.
  Service<Dispatch>::get().post_background([image = std::move(image), scale]() mutable {
    std::string problem;
    if (!text_reader(&problem)) {
      image.reset();
      Service<Dispatch>::get().post_main([problem = std::move(problem)] { show_toast(problem); });
      return;
    }
    std::optional<std::string> result = recognize_text(std::move(image), scale);
    Service<Dispatch>::get().post_main(
        [result = std::move(result)]() mutable { report_recognized_text(std::move(result)); });
  });
}

size_t count_text_lines(std::string_view text) {
  const size_t newlines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  // For example "a\nb" gives 1 + 1 = 2, "a\n" gives 1 + 0 = 1, and an empty text counts as 1.
  return newlines + (text.empty() || text.back() != '\n' ? 1 : 0);
}

void report_recognized_text(std::optional<std::string> result) {
  // Calling it off the main thread stops the program.
  if (!Service<Dispatch>::get().is_main_thread()) fatal("main thread");
  if (!result || is_blank_text(*result)) {
    show_toast("No text found");
    return;
  }
  const size_t n = count_text_lines(*result);
  // A clipboard that did not take the text must not be reported as copied.
  if (!copy_text_to_pasteboard(*result)) return;
  show_toast("Copied " + std::to_string(n) + " line" + (n == 1 ? "" : "s") + " of text");
}

}  // namespace kv
