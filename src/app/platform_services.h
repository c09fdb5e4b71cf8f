// The Qt/X11 implementations of every platform interface, installed for
// the life of the application.
#pragma once

#include "app/started_program.h"
#include "base/service.h"
#include "platform/alert.h"
#include "overlay/windows/overlay_view.h"
#include "platform/qt/qt_active_window.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_context_menus.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_folder_chooser.h"
#include "platform/qt/qt_modal_windows.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_pasteboard.h"
#include "platform/qt/qt_save_panel.h"
#include "platform/qt/qt_screen_map.h"
#include "platform/qt/qt_screens.h"
#include "platform/qt/qt_status_item.h"
#include "platform/qt/app_id_icons.h"
#include "platform/x11/qt_x11_key_grab.h"
#include "platform/x11/x11_application_icons.h"
#include "platform/x11/qt_x11_area_changes.h"
#include "platform/x11/qt_x11_screen_settle.h"
#include "platform/x11/x11_screenshot_service.h"
#include "platform/x11/x11_window_list.h"
#include "platform/xdg/autostart_login_item.h"

namespace kv {

// Each implementation is installed by the member right after it and
// uninstalled when that member goes, so everything stays reachable while the
// members declared after it are torn down (the capture workers post to the
// main queue until they are joined).
struct PlatformServices {
  QtDispatch dispatch;
  Service<Dispatch>::Scoped dispatch_installed{&dispatch};
  SteadyClock clock;
  Service<Clock>::Scoped clock_installed{&clock};
  QtTimers timers;
  Service<Timers>::Scoped timers_installed{&timers};
  QtScreens screens;
  Service<Screens>::Scoped screens_installed{&screens};
  QtPanelFactory panels;
  Service<PanelFactory>::Scoped panels_installed{&panels};
  QtStatusBar status_bar;
  Service<StatusBar>::Scoped status_bar_installed{&status_bar};
  QtContextMenus context_menus;
  Service<ContextMenus>::Scoped context_menus_installed{&context_menus};
  QtApplication application;
  Service<Application>::Scoped application_installed{&application};
  QtAlerts alerts;
  Service<Alerts>::Scoped alerts_installed{&alerts};
  QtPasteboard pasteboard;
  Service<Pasteboard>::Scoped pasteboard_installed{&pasteboard};
  X11ScreenAccess screen_access;
  Service<ScreenAccess>::Scoped screen_access_installed{&screen_access};
  LiveOverlayViews overlay_views;
  Service<OverlayViewFactory>::Scoped overlay_views_installed{&overlay_views};
  Service<OverlayTextMetrics>::Scoped overlay_text_metrics_installed{&overlay_views};
  QtFolderChooser folder_chooser;
  Service<FolderChooser>::Scoped folder_chooser_installed{&folder_chooser};
  QtSavePanel save_panel;
  Service<SavePanel>::Scoped save_panel_installed{&save_panel};
  QtActiveWindow active_window;
  Service<ActiveWindow>::Scoped active_window_installed{&active_window};
  QtModalWindows modal_windows;
  Service<ModalWindows>::Scoped modal_windows_installed{&modal_windows};
  // The entry starts the program as the user started it: the installed
  // launcher, not the whole program behind it.
  AutostartLoginItem login_item{started_program_path()};
  Service<LoginItemService>::Scoped login_item_installed{&login_item};
  QtX11KeyGrab key_grab;
  Service<KeyGrab>::Scoped key_grab_installed{&key_grab};
  QtScreenMap screen_map;
  X11ScreenshotService screenshots{screen_map.provider()};
  Service<ScreenshotService>::Scoped screenshots_installed{&screenshots};
  X11WindowList window_list{screen_map.provider()};
  Service<WindowList>::Scoped window_list_installed{&window_list};
  // The window label's icons: 18 points at up to scale 2.
  X11ApplicationIcons application_icons{[](const std::string& name) { return icon_for_app_id(name, 36); }};
  Service<ApplicationIcons>::Scoped application_icons_installed{&application_icons};
  QtX11ScreenSettle screen_settle{screen_map.provider()};
  Service<ScreenSettle>::Scoped screen_settle_installed{&screen_settle};
  QtX11AreaChanges area_changes{screen_map.provider()};
  Service<AreaChanges>::Scoped area_changes_installed{&area_changes};
};

}  // namespace kv
