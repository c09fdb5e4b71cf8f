#include "selftest/self_test.h"

#include <cstdio>
#include <string_view>

#include "selftest/app_icon.h"
#include "selftest/capture_test_run.h"
#include "selftest/ocr_test.h"

namespace kv {

int run_self_test(const std::vector<std::string>& args) {
  const std::string target = args.size() > 1 ? args[1] : std::string();
  const std::string_view option = args.front();
  if (option == "--ocr-test") return run_ocr_test(target);
  if (option == "--make-icon") return run_make_icon(target);
  if (option == "--capture-test") return run_capture_test(target);
  std::fprintf(stderr, "unknown flag %s\n", args.front().c_str());
  return 2;
}

}  // namespace kv
