#include "ui/permission_alert.h"

#include "base/service.h"
#include "platform/alert.h"
#include "platform/application.h"
#include "platform/screen_access.h"

namespace kv {

void show_permission_alert() {
  Service<Application>::get().activate();
  const int answer = Service<Alerts>::get().run_modal(
      "Kestrovin needs Screen Recording permission",
      "macOS only lets apps see your screen with permission. Turn on Kestrovin in System Settings, Privacy & "
      "Security, Screen & System Audio Recording. Then quit and reopen Kestrovin.",
      {"Open System Settings", "Later"});
  if (answer == kAlertFirstButton) open_screen_recording_settings();
}

void open_screen_recording_settings() {
  ScreenAccess& access = Service<ScreenAccess>::get();
  access.request();
  const std::string url = access.settings_url();
  if (!url.empty()) Service<Application>::get().open_url(url, nullptr);
}

}  // namespace kv
