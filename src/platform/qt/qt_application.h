// The application object, alerts and screen access on Qt and X11.
#pragma once

#include "platform/alert.h"
#include "platform/application.h"
#include "platform/screen_access.h"

namespace kv {

class QtApplication : public Application {
 public:
  void activate() override;
  void terminate() override;
  void order_front_about_panel() override;
  // Runs xdg-open, which reports how it went by its exit status.
  void open_url(const std::string& url, std::function<void(const std::string& reason)> on_failure) override;
  void set_cursor(CursorKind cursor) override;
};

class QtAlerts : public Alerts {
 public:
  int run_modal(const std::string& message, const std::string& informative,
                const std::vector<std::string>& buttons) override;
};

// An X11 session lets every client read the screen: access is granted.
class X11ScreenAccess : public ScreenAccess {
 public:
  bool preflight() const override { return true; }
  void request() override {}
  std::string settings_url() const override { return {}; }
};

}  // namespace kv
