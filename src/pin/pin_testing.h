// For tests: closes every pin and numbers the next one 1 again.
#pragma once

namespace kv {

void reset_pins_for_testing();

}  // namespace kv
