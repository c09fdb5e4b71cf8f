// Whole wheel notches from the wheel's fine steps.
//
// Wheel events measure the turn in eighths of a degree: a classic wheel
// sends 120 (one notch) at a time, high-resolution wheels and touchpads
// send 15 or 60. The steps are summed, and each time the sum reaches a
// whole notch in either direction that notch is handed on. Turning the
// other way drops what was left over from the old direction.
#pragma once

namespace kv {

class WheelNotches {
 public:
  static constexpr int kEighthsPerNotch = 120;

  // Adds one event's turn; gives the whole notches it completes, positive
  // away from the user, negative towards.
  int add(int eighths);

 private:
  int remainder_ = 0;  // less than one notch, with the sign of its direction
};

}  // namespace kv
