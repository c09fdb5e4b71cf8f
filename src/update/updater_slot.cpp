#include "update/updater_slot.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/files.h"
#include "base/slot.h"
#include "base/text.h"
#include "update/update_delegate.h"
#include "update/updater_plugin.h"

namespace kv {
namespace {

struct Updater {
  void* library = nullptr;  // kept loaded for the life of the process
  KvUpdaterController* controller = nullptr;
  KvUpdaterCheckForUpdatesFn check = nullptr;
  const KvUpdaterUserDriverDelegate* delegate = nullptr;
};

Slot<Updater>& updater_slot() {
  static Slot<Updater> slot;
  return slot;
}

}  // namespace

std::string private_library_folder() {
  const auto exe = running_executable_path();
  if (!exe || exe->empty() || exe->front() != '/') return {};
  // <prefix>/libexec/kestrovin/kestrovin-app gives <prefix>/lib/kestrovin
  // (or the multiarch library folder, as the install has it).
  const std::filesystem::path folder = std::filesystem::path(*exe).parent_path() / KV_APP_TO_PLUGINS;
  std::string normal = folder.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

void load_updater() {
  const std::string folder = private_library_folder();
  if (folder.empty()) return;
  load_updater_from(folder);
}

void load_updater_from(const std::string& folder) {
  // Only a path with a slash: dlopen never searches for it.
  const std::string path = join_path(folder, kUpdaterPluginName);
  if (path.empty() || path.front() != '/') return;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return;
  auto version = reinterpret_cast<KvUpdaterAbiVersionFn>(dlsym(library, KV_UPDATER_ABI_VERSION_SYMBOL));
  auto create = reinterpret_cast<KvUpdaterControllerCreateFn>(dlsym(library, KV_UPDATER_CONTROLLER_CREATE_SYMBOL));
  auto check = reinterpret_cast<KvUpdaterCheckForUpdatesFn>(dlsym(library, KV_UPDATER_CHECK_FOR_UPDATES_SYMBOL));
  if (!version || !create || !check || version() != KV_UPDATER_PLUGIN_ABI) {
    dlclose(library);
    return;
  }
  const KvUpdaterUserDriverDelegate* delegate = &kestrovin_update_delegate();
  KvUpdaterController* controller = create(1, delegate);
  if (!controller) {
    // A plugin that failed may still have started work of its own: it
    // stays loaded, unused.
    return;
  }
  auto slot = updater_slot().borrow_mut("updater");
  slot.value() = Updater{library, controller, check, delegate};
}

bool updater_loaded() {
  auto slot = updater_slot().borrow("updater");
  return slot.value() && slot->controller;
}

void check_for_updates() {
  KvUpdaterController* controller = nullptr;
  KvUpdaterCheckForUpdatesFn check = nullptr;
  {
    auto slot = updater_slot().borrow("updater");
    if (!slot.value() || !slot->controller) return;
    controller = slot->controller;
    check = slot->check;
  }
  // Released first: the plugin's interface may run a loop of its own.
  check(controller);
}

void reset_updater_for_testing() {
  auto slot = updater_slot().borrow_mut("updater");
  slot.value().reset();
}

}  // namespace kv
