/*
 * Reports a fatal error on standard error, then aborts.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace kv {

void fatal(std::string_view message) {
  // Printed by length, since the view need not end in a null character.
  std::fprintf(stderr, "kestrovin: fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kv
