// The general clipboard.
#pragma once

#include <string>

namespace kv {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Replaces the clipboard's contents with plain text (UTF-8); an empty
  // text still clears it.
  virtual void set_text(const std::string& text) = 0;
};

}  // namespace kv
