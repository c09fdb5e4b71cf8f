#include "update/updater_slot.h"

namespace kv {

// No updater is loaded until the updater plugin loader exists.
bool updater_loaded() { return false; }

}  // namespace kv
