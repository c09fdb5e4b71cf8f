// The login item as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/kestrovin.desktop (~/.config/autostart by
// default), which desktop sessions start at login.
#pragma once

#include <optional>
#include <string>

#include "platform/login_item.h"

namespace kv {

class AutostartLoginItem : public LoginItemService {
 public:
  // `executable` is the program the entry starts (the application gives
  // the program as the user started it); by default the running executable
  // (/proc/self/exe).
  explicit AutostartLoginItem(std::optional<std::string> executable = std::nullopt);

  // 1 when the entry exists and is not hidden, else 0.
  int status() const override;
  // Writes the entry (replacing one that is there); false with the
  // system's error text on failure.
  bool register_item(std::string* error) override;
  // Removes the entry; one that is not there counts as removed.
  bool unregister_item(std::string* error) override;

  // The entry's path in the current configuration folder.
  static std::string entry_path();

 private:
  std::optional<std::string> executable_;
};

// The desktop entry that starts `executable`.
std::string autostart_entry_text(const std::string& executable);

// `argument` as one argument of an Exec value, quoted and escaped so that
// no character of it can split it or be expanded.
std::string quote_exec_argument(const std::string& argument);

// Whether desktop entry text says Hidden=true in its [Desktop Entry] group.
bool desktop_entry_hidden(const std::string& text);

}  // namespace kv
