// Reads the top-level windows of an X display, front-most first, in root
// pixels. See x11_window_list.h for what is listed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/x11/screen_map.h"
#include "platform/x11/x_connection.h"

namespace kv {

struct RawWindow {
  uint32_t id = 0;
  PixelRect outer;  // root pixels, frame and border included
  double layer = 0;
  std::optional<uint32_t> pid;
  std::optional<double> alpha;
  std::optional<std::string> owner_name;
  std::string title;
};

// None when the server did not answer in time or the connection failed.
std::optional<std::vector<RawWindow>> read_top_level_windows(XConnection& conn, XConnection::Deadline deadline);

}  // namespace kv
