#include "app/app_delegate.h"

#include <utility>

#include "app/status_menu.h"
#include "base/service.h"
#include "capture/capture_request.h"
#include "capture/start_capture.h"
#include "platform/application.h"
#include "platform/screen_access.h"
#include "platform/screens.h"
#include "platform/screenshot.h"
#include "settings/settings.h"
#include "ui/permission_alert.h"

namespace kv {

KestrovinAppDelegate::KestrovinAppDelegate() = default;
KestrovinAppDelegate::~KestrovinAppDelegate() = default;

void build_status_menu(KestrovinAppDelegate& delegate) {
  std::shared_ptr<Menu> menu = make_status_menu(&delegate);
  auto item = delegate.status_item_slot().borrow("status item");
  if (item.value() && *item) (*item)->set_menu(std::move(menu));
}

void KestrovinAppDelegate::applicationDidFinishLaunching() {
  std::shared_ptr<StatusItem> item = Service<StatusBar>::get().status_item();
  if (item) item->set_symbol_image("viewfinder", "Kestrovin");
  {
    auto slot = status_item_.borrow_mut("status item");
    slot.value() = std::move(item);
  }
  build_status_menu(*this);
  if (!Service<ScreenAccess>::get().preflight()) {
    show_permission_alert();
    return;
  }
  // Warm the screenshot service up; the image is released unseen.
  Service<ScreenshotService>::get().captureImageInRect({0, 0, 1, 1}, make_one_shot_completion([](ImageRef) {}));
}

bool KestrovinAppDelegate::applicationShouldHandleReopen() {
  std::shared_ptr<StatusItem> item;
  {
    auto slot = status_item_.borrow("status item");
    if (slot.value()) item = *slot.value();
  }
  if (!item || !item->menu()) return false;
  Service<Application>::get().activate();
  item->pop_up_menu(Service<Screens>::get().mouse_location());
  return false;
}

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

// The setting actions, the login item and the updater arrive with the
// shortcut registration; until then these items do nothing.
void KestrovinAppDelegate::setHotkey(const MenuItem*) {}
void KestrovinAppDelegate::chooseFolder(const MenuItem*) {}
void KestrovinAppDelegate::setFolder(const MenuItem*) {}
void KestrovinAppDelegate::setFormat(const MenuItem*) {}
void KestrovinAppDelegate::toggleMagnifier(const MenuItem*) {}
void KestrovinAppDelegate::toggleLogin(const MenuItem*) {}
void KestrovinAppDelegate::checkForUpdates(const MenuItem*) {}

void KestrovinAppDelegate::openPermissions(const MenuItem*) { open_screen_recording_settings(); }

void KestrovinAppDelegate::revealFolder(const MenuItem*) {
  // A folder that does not exist gives no message.
  Service<Application>::get().open_url(settings_snapshot().save_dir);
}

void KestrovinAppDelegate::about(const MenuItem*) {
  Application& app = Service<Application>::get();
  app.activate();
  app.order_front_about_panel();
}

void KestrovinAppDelegate::quit(const MenuItem*) { Service<Application>::get().terminate(); }

}  // namespace kv
