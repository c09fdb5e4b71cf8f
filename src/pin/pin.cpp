#include "pin/pin.h"

namespace kv {

// Pin windows are not built yet: the image is dropped.
void create_pin(ImageRef, Rect, double) {}

}  // namespace kv
