// The updater: an optional plugin from the install's private library
// folder, loaded once at launch.
#pragma once

#include <string>

namespace kv {

// The install's private library folder, found from the running
// executable's folder (<prefix>/libexec/kestrovin) as the install lays them
// out: <prefix>/lib/kestrovin. Empty when the executable cannot be found.
std::string private_library_folder();

// Loads the updater plugin from the private library folder and fills the
// updater slot. Every failure leaves the slot empty, silently.
void load_updater();
// The same from `folder` (the private library folder; tests give their
// own).
void load_updater_from(const std::string& folder);

// Whether an updater was loaded.
bool updater_loaded();
// Asks the updater to check for updates; nothing without one.
void check_for_updates();

// The plugin's file name in the private library folder.
inline constexpr const char* kUpdaterPluginName = "kestrovin-updater.so";

// For tests: forgets the updater (the plugin stays loaded).
void reset_updater_for_testing();

}  // namespace kv
