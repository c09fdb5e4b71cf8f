// The Qt/X11 implementations of every platform interface, installed for
// the life of the application.
#pragma once

#include "base/service.h"
#include "overlay/windows/overlay_view.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_modal_windows.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_screen_map.h"
#include "platform/qt/qt_screens.h"
#include "platform/qt/qt_status_item.h"
#include "platform/x11/qt_x11_key_grab.h"
#include "platform/x11/x11_screenshot_service.h"
#include "platform/x11/x11_window_list.h"
#include "platform/xdg/autostart_login_item.h"

namespace kv {

struct PlatformServices {
  PlatformServices();
  ~PlatformServices();

  QtDispatch dispatch;
  SteadyClock clock;
  QtTimers timers;
  QtScreens screens;
  QtPanelFactory panels;
  QtStatusBar status_bar;
  QtApplication application;
  QtAlerts alerts;
  X11ScreenAccess screen_access;
  LiveOverlayViews overlay_views;
  QtFolderChooser folder_chooser;
  QtModalWindows modal_windows;
  AutostartLoginItem login_item;
  QtX11KeyGrab key_grab;
  QtScreenMap screen_map;
  X11ScreenshotService screenshots{screen_map.provider()};
  X11WindowList window_list{screen_map.provider()};
};

}  // namespace kv
