// For tests only: the settings slot is process-wide, so tests put it back
// to "not loaded" (the next use reads the file again) or fill it directly.
#pragma once

#include "settings/settings.h"

namespace kv {

void reset_settings_for_testing();
// Puts `settings` into the slot as if it had been loaded; writes nothing.
void set_settings_for_testing(const Settings& settings);

}  // namespace kv
