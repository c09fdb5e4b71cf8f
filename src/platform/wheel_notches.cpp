#include "platform/wheel_notches.h"

namespace kv {

int WheelNotches::add(int eighths) {
  if ((eighths > 0 && remainder_ < 0) || (eighths < 0 && remainder_ > 0)) remainder_ = 0;
  // The remainder stays below one notch, so the sum cannot overflow for any
  // turn one event can carry.
  const long long sum = static_cast<long long>(remainder_) + eighths;
  const long long notches = sum / kEighthsPerNotch;  // towards zero: the sign is kept
  remainder_ = static_cast<int>(sum - notches * kEighthsPerNotch);
  return static_cast<int>(notches);
}

}  // namespace kv
