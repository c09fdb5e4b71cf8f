// Whether an updater was loaded at launch.
#pragma once

namespace kv {

bool updater_loaded();

}  // namespace kv
