/*
 * Handles the tray application's launch and its status menu's actions. At launch it stores the
 * status item in a borrowed slot, loads the updater, builds the menu, registers the stored
 * shortcut, and then checks screen access before it warms up the screenshot service.
 * perform_action turns an action name into a member call. The capture actions start a capture with
 * one intent each. The setting actions change settings through update_settings and then rebuild
 * the menu, so its check marks show the new state. The status item slot is the shared state that
 * build_status_menu and the reopen handler read.
 */
#include "app/app_delegate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/capture_coordinator.h"
#include "app/status_menu.h"
#include "base/service.h"
#include "base/text.h"
#include "capture/capture_request.h"
#include "hotkey/hotkey.h"
#include "hotkey/hotkey_choice.h"
#include "platform/application.h"
#include "platform/folder_chooser.h"
#include "platform/login_item.h"
#include "platform/screen_access.h"
#include "platform/screens.h"
#include "platform/screenshot.h"
#include "settings/settings.h"
#include "ui/permission_alert.h"
#include "ui/toast.h"
#include "update/updater_slot.h"

namespace kv {

KestrovinAppDelegate::KestrovinAppDelegate() = default;
KestrovinAppDelegate::~KestrovinAppDelegate() = default;

// Builds a new menu and gives it to the status item only when the slot is present and holds an
// item; otherwise the new menu is dropped.
void build_status_menu(KestrovinAppDelegate& delegate) {
  std::shared_ptr<Menu> menu = make_status_menu(&delegate);
  auto item = delegate.status_item_slot().borrow("status item");
  if (item.value() && *item) (*item)->set_menu(std::move(menu));
}

void KestrovinAppDelegate::applicationDidFinishLaunching() {
  std::shared_ptr<StatusItem> item = Service<StatusBar>::get().status_item();
  if (item) item->set_symbol_image("viewfinder", "Kestrovin");
  {
    // The inner scope ends this mutable borrow before build_status_menu borrows the same slot
    // below, and the slot must be filled before the menu is built.
    auto slot = status_item_.borrow_mut("status item");
    slot.value() = std::move(item);
  }
  load_updater();
  build_status_menu(*this);
  // A stored shortcut that another program holds stays stored, for the next
  // launch; the menu shows that none is active.
  if (!register_hotkey()) build_status_menu(*this);
  // Without screen access the alert is shown and the warm-up is skipped; the menu and shortcut are
  // already in place.
  if (!Service<ScreenAccess>::get().preflight()) {
    show_permission_alert();
    return;
  }
  // Warm the screenshot service up; the image is released unseen.
  ScreenshotService& screenshots = Service<ScreenshotService>::get();
  // A 1 x 1 capture at the origin, with a completion that drops the image.
  if (screenshots.warms_up()) screenshots.captureImageInRect({0, 0, 1, 1}, make_one_shot_completion([](ImageRef) {}));
}

// Returns false in every case; with no item or no menu it does nothing else, otherwise it brings
// the application forward and pops the menu up at the pointer.
bool KestrovinAppDelegate::applicationShouldHandleReopen() {
  std::shared_ptr<StatusItem> item;
  {
    // Copies the shared pointer out, so the borrow ends before the calls below.
    auto slot = status_item_.borrow("status item");
    if (slot.value()) item = *slot.value();
  }
  if (!item || !item->menu()) return false;
  Service<Application>::get().activate();
  item->pop_up_menu(Service<Screens>::get().mouse_location());
  return false;
}

// Looks up the name by exact match in a linear search of the table, with the trailing colon
// included. For example, "capture:" calls capture(sender). A name that is not in the table does
// nothing.
void KestrovinAppDelegate::perform_action(std::string_view action, const MenuItem* sender) {
  using Method = void (KestrovinAppDelegate::*)(const MenuItem*);
  static const std::pair<std::string_view, Method> table[] = {
      {"capture:", &KestrovinAppDelegate::capture},
      {"captureText:", &KestrovinAppDelegate::captureText},
      {"capturePin:", &KestrovinAppDelegate::capturePin},
      {"captureScroll:", &KestrovinAppDelegate::captureScroll},
      {"setHotkey:", &KestrovinAppDelegate::setHotkey},
      {"chooseFolder:", &KestrovinAppDelegate::chooseFolder},
      {"setFolder:", &KestrovinAppDelegate::setFolder},
      {"revealFolder:", &KestrovinAppDelegate::revealFolder},
      {"setFormat:", &KestrovinAppDelegate::setFormat},
      {"toggleMagnifier:", &KestrovinAppDelegate::toggleMagnifier},
      {"toggleLogin:", &KestrovinAppDelegate::toggleLogin},
      {"openPermissions:", &KestrovinAppDelegate::openPermissions},
      {"about:", &KestrovinAppDelegate::about},
      {"checkForUpdates:", &KestrovinAppDelegate::checkForUpdates},
      {"quit:", &KestrovinAppDelegate::quit},
  };
  for (const auto& [name, method] : table)
    if (name == action) return (this->*method)(sender);
}

void KestrovinAppDelegate::capture(const MenuItem*) { start_capture(CaptureIntent::Area); }
void KestrovinAppDelegate::captureText(const MenuItem*) { start_capture(CaptureIntent::Text); }
void KestrovinAppDelegate::capturePin(const MenuItem*) { start_capture(CaptureIntent::Pin); }
void KestrovinAppDelegate::captureScroll(const MenuItem*) { start_capture(CaptureIntent::Scroll); }

// The setting actions write the file also when the chosen item already
// had the check mark, and rebuild the menu after the change.

void KestrovinAppDelegate::setHotkey(const MenuItem* sender) {
  // A call without a sender item changes nothing and leaves the menu as it is.
  if (!sender) return;
  // A negative tag, taken as unsigned, is above the table too.
  const uint64_t row = static_cast<uint64_t>(sender->tag);
  // For example, a tag of -1 becomes 2^64 - 1 and is rejected here.
  if (row >= hotkey_choice_count()) return;
  const HotkeyChoice& choice = hotkey_choice_at(row);
  // Stored only once it works: a combination another program holds leaves
  // the shortcut in place registered, stored and checked.
  if (register_hotkey(choice)) {
    // The id is copied into a string before the settings lambda captures it.
    const std::string id(choice.id);
    update_settings([&id](Settings& s) { s.hotkey = id; });
  }
  build_status_menu(*this);
}

void KestrovinAppDelegate::chooseFolder(const MenuItem*) {
  Service<Application>::get().activate();
  // No hold on the settings while the chooser waits for the user.
  const std::string start = settings_snapshot().save_dir;
  const std::optional<std::string> chosen = Service<FolderChooser>::get().choose_folder(start);
  // A cancelled chooser leaves the settings and the menu unchanged.
  if (!chosen) return;
  update_settings([&chosen](Settings& s) { s.save_dir = *chosen; });
  build_status_menu(*this);
}

void KestrovinAppDelegate::setFolder(const MenuItem* sender) {
  // A tag of 1 picks Pictures; any other tag, or no sender, picks Desktop.
  const char* name = sender && sender->tag == 1 ? "Pictures" : "Desktop";
  const std::string folder = standard_save_folder(name);
  update_settings([&folder](Settings& s) { s.save_dir = folder; });
  build_status_menu(*this);
}

void KestrovinAppDelegate::setFormat(const MenuItem* sender) {
  // A tag of 1 picks jpg; any other tag, or no sender, picks png.
  const char* format = sender && sender->tag == 1 ? "jpg" : "png";
  update_settings([format](Settings& s) { s.format = format; });
  build_status_menu(*this);
}

void KestrovinAppDelegate::toggleMagnifier(const MenuItem*) {
  update_settings([](Settings& s) { s.magnifier = !s.magnifier; });
  build_status_menu(*this);
}

void KestrovinAppDelegate::toggleLogin(const MenuItem*) {
  LoginItemService& login = Service<LoginItemService>::get();
  std::string error;
  // A status of 1 counts as registered and leads to an unregister; any other status leads to a
  // register. The error text is filled in by the call that fails.
  const bool ok = login.status() == 1 ? login.unregister_item(&error) : login.register_item(&error);
  if (!ok) show_toast("Couldn't change login item: " + (error.empty() ? std::string("Unknown error") : error));
  // The check mark shows the status the system reports now.
  build_status_menu(*this);
}

void KestrovinAppDelegate::checkForUpdates(const MenuItem*) { check_for_updates(); }

void KestrovinAppDelegate::openPermissions(const MenuItem*) { open_screen_recording_settings(); }

std::string open_folder_failure_message(const std::string& reason) {
  return "Couldn't open the save folder: " + reason;
}

void KestrovinAppDelegate::revealFolder(const MenuItem*) {
  // Opens the saved folder path from a settings snapshot; the callback runs with a reason when the
  // open fails, and shows that reason in a toast.
  Service<Application>::get().open_url(settings_snapshot().save_dir, [](const std::string& reason) {
    show_toast(open_folder_failure_message(reason));
  });
}

void KestrovinAppDelegate::about(const MenuItem*) {
  Application& app = Service<Application>::get();
  app.activate();
  app.order_front_about_panel();
}

// Asks the application to terminate; no settings are written here.
void KestrovinAppDelegate::quit(const MenuItem*) { Service<Application>::get().terminate(); }

}  // namespace kv
