// The implementations a Wayland session puts in place of X11's, installed
// over PlatformServices' for the life of the application (the Qt ones,
// dialogs, menus and the tray among them, stay: Qt runs on its Wayland
// platform).
#pragma once

#include <cstdlib>
#include <memory>

#include "base/service.h"
#include "platform/application_icons.h"
#include "platform/area_changes.h"
#include "platform/qt/app_id_icons.h"
#include "platform/portal/portal_bus.h"
#include "platform/portal/portal_global_shortcuts.h"
#include "platform/wayland/hyprland_window_list.h"
#include "platform/wayland/portal_screenshot_service.h"
#include "platform/wayland/wayland_context_menus.h"
#include "platform/wayland/wayland_core_pasteboard.h"
#include "platform/wayland/sway_window_list.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_panels.h"
#include "platform/wayland/wayland_pasteboard.h"
#include "platform/wayland/wayland_save_panel.h"
#include "platform/wayland/wayland_screens.h"
#include "platform/wayland/wayland_screenshot_service.h"
#include "platform/wayland/wayland_seat.h"
#include "platform/wayland/wayland_session_services.h"
#include "platform/window_list.h"

namespace kv {

struct WaylandPlatformServices {
  // None when the compositor cannot be reached.
  static std::unique_ptr<WaylandPlatformServices> connect() {
    std::unique_ptr<WaylandDisplay> display = WaylandDisplay::connect();
    if (!display) return nullptr;
    return std::make_unique<WaylandPlatformServices>(std::move(display));
  }
  explicit WaylandPlatformServices(std::unique_ptr<WaylandDisplay> d) : display(std::move(d)) {
    seat.on_pointer_seen([this](Point p) { screens.pointer_seen_at(p); });
  }

  std::unique_ptr<WaylandDisplay> display;
  // The desktop's portals, for what the compositor's own protocols do not
  // offer; none without a session bus.
  std::unique_ptr<PortalBus> portal_bus = PortalBus::open();
  WaylandScreens screens{*display};
  Service<Screens>::Scoped screens_installed{&screens};
  WaylandSeat seat{*display};
  WaylandPanelFactory panels{*display, seat};
  Service<PanelFactory>::Scoped panels_installed{&panels};
  // Context menus (a pin's) as layer surfaces of ours where there is a
  // layer shell; elsewhere Qt's.
  std::unique_ptr<WaylandContextMenus> context_menus =
      display->globals().layer_shell() ? std::make_unique<WaylandContextMenus>(*display, seat) : nullptr;
  Service<ContextMenus>::Scoped context_menus_installed{context_menus ? context_menus.get()
                                                                      : Service<ContextMenus>::get_if()};
  // Qt's save dialog, with the keyboard while it is up.
  WaylandSavePanel save_panel{Service<SavePanel>::get(), seat};
  Service<SavePanel>::Scoped save_panel_installed{&save_panel};
  WaylandApplication application{seat};
  Service<Application>::Scoped application_installed{&application};
  WaylandStatusBar status_bar;
  Service<StatusBar>::Scoped status_bar_installed{&status_bar};
  // Without the data-control protocol, the core clipboard of whichever
  // window has the keyboard; without that either, Qt's.
  std::unique_ptr<WaylandPasteboard> pasteboard = WaylandPasteboard::make(*display);
  std::unique_ptr<WaylandCorePasteboard> core_pasteboard =
      pasteboard ? nullptr : WaylandCorePasteboard::make(*display, seat, Service<Pasteboard>::get_if());
  Service<Pasteboard>::Scoped pasteboard_installed{pasteboard        ? static_cast<Pasteboard*>(pasteboard.get())
                                                   : core_pasteboard ? core_pasteboard.get()
                                                                     : Service<Pasteboard>::get_if()};
  // The desktop's global shortcuts where its portal has them (asked without
  // waiting); elsewhere, and until it has answered, no key is ours (the
  // desktop's keyboard settings run `kestrovin --capture`).
  std::unique_ptr<PortalGlobalShortcuts> portal_shortcuts =
      portal_bus ? PortalGlobalShortcuts::make(*portal_bus, std::chrono::seconds(5)) : nullptr;
  WaylandKeyGrab key_grab;
  Service<KeyGrab>::Scoped key_grab_installed{portal_shortcuts ? static_cast<KeyGrab*>(portal_shortcuts.get())
                                                               : &key_grab};
  WaylandScreenSettle screen_settle{*display};
  Service<ScreenSettle>::Scoped screen_settle_installed{&screen_settle};
  // Windows to pick where the compositor tells them (sway, Hyprland).
  std::unique_ptr<WindowList> window_list = make_window_list();
  Service<WindowList>::Scoped window_list_installed{window_list.get()};
  // Icons by the windows' app ids (no window tells its own here).
  AppIdIcons application_icons;
  Service<ApplicationIcons>::Scoped application_icons_installed{&application_icons};
  // Last: its worker posts to the main queue until it is joined. Where the
  // compositor lets no client copy the screen (GNOME), the portal's
  // screenshots.
  std::unique_ptr<ScreenshotService> screenshots = make_screenshots();
  Service<ScreenshotService>::Scoped screenshots_installed{screenshots.get()};
  // A scrolling capture's frames follow the compositor's damage where it
  // copies screens itself; elsewhere (the portal) the frame timer alone.
  Service<AreaChanges>::Scoped area_changes_installed{dynamic_cast<AreaChanges*>(screenshots.get())};

 private:
  static std::unique_ptr<WindowList> make_window_list() {
    if (const char* sway = std::getenv("SWAYSOCK"); sway && *sway) return std::make_unique<SwayWindowList>(sway);
    if (std::string hyprland = HyprlandWindowList::find_socket(); !hyprland.empty())
      return std::make_unique<HyprlandWindowList>(std::move(hyprland));
    return nullptr;
  }
  std::unique_ptr<ScreenshotService> make_screenshots() {
    auto outputs = [d = display.get()] { return d->outputs(); };
    if (display->globals().screencopy()) return std::make_unique<WaylandScreenshotService>(outputs);
    return std::make_unique<PortalScreenshotService>(portal_bus.get(), outputs);
  }
};

}  // namespace kv
