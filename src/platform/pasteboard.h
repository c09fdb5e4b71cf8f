// The general clipboard.
#pragma once

#include <string>

namespace kv {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Replaces the clipboard's contents with plain text (UTF-8); an empty
  // text still clears it. True when the clipboard took it.
  virtual bool set_text(const std::string& text) = 0;
  // Replaces the clipboard's contents with a PNG file's bytes, served as
  // they are to every paste. True when the clipboard took them.
  virtual bool set_png(std::string png) = 0;
};

}  // namespace kv
