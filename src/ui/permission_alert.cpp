/*
 * Shows the modal screen-access alert. When its first button is chosen, it asks ScreenAccess for
 * access again and opens the settings page that service names.
 */
#include "ui/permission_alert.h"

#include "base/service.h"
#include "platform/alert.h"
#include "platform/application.h"
#include "platform/screen_access.h"
#include "ui/texts.h"

namespace kv {

void show_permission_alert() {
  Service<Application>::get().activate();
  const int answer = Service<Alerts>::get().run_modal(
      kScreenAccessAlertMessage, kScreenAccessAlertInformative, {kScreenAccessAskButton, kScreenAccessLaterButton});
  if (answer == kAlertFirstButton) open_screen_recording_settings();
}

void open_screen_recording_settings() {
  ScreenAccess& access = Service<ScreenAccess>::get();
  access.request();
  const std::string url = access.settings_url();
  // An empty URL means the platform names no page, so nothing is opened.
  if (!url.empty()) Service<Application>::get().open_url(url, nullptr);
}

}  // namespace kv
