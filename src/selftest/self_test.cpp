#include "selftest/self_test.h"

#include <cstdio>

namespace kv {

int run_self_test(const std::vector<std::string>& args) {
  const std::string& option = args.front();
  // No test mode is built yet: every option is unrecognised.
  std::fprintf(stderr, "unknown flag %s\n", option.c_str());
  return 2;
}

}  // namespace kv
