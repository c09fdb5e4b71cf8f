// The application delegate: the launch sequence, the reopen answer and the
// actions of the status menu.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/slot.h"
#include "platform/menu.h"

namespace kv {

class KestrovinAppDelegate : public MenuTarget {
 public:
  KestrovinAppDelegate();
  ~KestrovinAppDelegate() override;

  // Creates the status item, builds its menu and warms the screenshot
  // service up.
  void applicationDidFinishLaunching();
  // Another launch asked for us: pop the status menu up at the pointer.
  // Answers false (no window to open).
  bool applicationShouldHandleReopen();

  void perform_action(std::string_view action, const MenuItem* sender) override;

  // The status item, borrowed for the moment of a use.
  Slot<std::shared_ptr<StatusItem>>& status_item_slot() { return status_item_; }

  void capture(const MenuItem* sender);
  void captureText(const MenuItem* sender);
  void capturePin(const MenuItem* sender);
  void captureScroll(const MenuItem* sender);
  void setHotkey(const MenuItem* sender);
  void chooseFolder(const MenuItem* sender);
  void setFolder(const MenuItem* sender);
  void revealFolder(const MenuItem* sender);
  void setFormat(const MenuItem* sender);
  void toggleMagnifier(const MenuItem* sender);
  void toggleLogin(const MenuItem* sender);
  void openPermissions(const MenuItem* sender);
  void about(const MenuItem* sender);
  void checkForUpdates(const MenuItem* sender);
  void quit(const MenuItem* sender);

 private:
  Slot<std::shared_ptr<StatusItem>> status_item_;
};

// The toast when the save folder cannot be opened in the file browser.
std::string open_folder_failure_message(const std::string& reason);

// Builds the status menu anew from the settings and sets it on the
// delegate's status item.
void build_status_menu(KestrovinAppDelegate& delegate);

}  // namespace kv
