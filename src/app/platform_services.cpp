/*
 * Publishes the members of PlatformServices through Service when constructed and removes them when
 * destroyed, so other code reaches them through Service instead of the struct.
 */
#include "app/platform_services.h"

#include "platform/alert.h"

namespace kv {

// Sixteen interfaces are installed here, and the destructor clears each of them with a null
// install.
PlatformServices::PlatformServices() {
  Service<Dispatch>::install(&dispatch);
  Service<Clock>::install(&clock);
  Service<Timers>::install(&timers);
  Service<Screens>::install(&screens);
  Service<PanelFactory>::install(&panels);
  Service<StatusBar>::install(&status_bar);
  Service<Application>::install(&application);
  Service<Alerts>::install(&alerts);
  Service<ScreenAccess>::install(&screen_access);
  Service<OverlayViewFactory>::install(&overlay_views);
  Service<FolderChooser>::install(&folder_chooser);
  Service<ModalWindows>::install(&modal_windows);
  Service<LoginItemService>::install(&login_item);
  Service<KeyGrab>::install(&key_grab);
  Service<ScreenshotService>::install(&screenshots);
  Service<WindowList>::install(&window_list);
}

// This runs in the reverse of the constructor's order, so Dispatch, installed first, is cleared
// last.
PlatformServices::~PlatformServices() {
  Service<WindowList>::install(nullptr);
  Service<ScreenshotService>::install(nullptr);
  Service<KeyGrab>::install(nullptr);
  Service<LoginItemService>::install(nullptr);
  Service<ModalWindows>::install(nullptr);
  Service<FolderChooser>::install(nullptr);
  Service<OverlayViewFactory>::install(nullptr);
  Service<ScreenAccess>::install(nullptr);
  Service<Alerts>::install(nullptr);
  Service<Application>::install(nullptr);
  Service<StatusBar>::install(nullptr);
  Service<PanelFactory>::install(nullptr);
  Service<Screens>::install(nullptr);
  Service<Timers>::install(nullptr);
  Service<Clock>::install(nullptr);
  Service<Dispatch>::install(nullptr);
}

}  // namespace kv
