// The clipboard through Qt. The application owns the X selection while it
// runs, so what it copies stays available as long as Kestrovin does.
#pragma once

#include "platform/pasteboard.h"

namespace kv {

class QtPasteboard : public Pasteboard {
 public:
  bool set_text(const std::string& text) override;
  bool set_png(std::string png) override;
};

}  // namespace kv
