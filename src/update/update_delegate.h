// KestrovinUpdateDelegate: the program's answers to the updater's
// questions about showing an update.
#pragma once

#include "update/updater_plugin.h"

namespace kv {

// The answers, as the table handed to the updater plugin.
const KvUpdaterUserDriverDelegate& kestrovin_update_delegate();

}  // namespace kv
