/*
 * Lists windows over one connection kept between calls and reopened after a failure. The mutex
 * guards only the connection and the read. Converting each window's outer pixel rectangle to
 * points happens after it is released.
 */
#include "platform/x11/x11_window_list.h"

#include "platform/x11/window_reader.h"
#include "platform/x11/x_connection.h"

namespace kv {

X11WindowList::X11WindowList(ScreenMapProvider screen_map, std::string display,
                             std::chrono::milliseconds reply_timeout)
    : screen_map_(std::move(screen_map)), display_(std::move(display)), timeout_(reply_timeout) {}

X11WindowList::~X11WindowList() = default;

std::optional<std::vector<WindowListEntry>> X11WindowList::on_screen_windows() const {
  // Fetched before the lock, so the provider never runs while mu_ is held.
  const ScreenMap map = screen_map_ ? screen_map_() : ScreenMap{};
  std::optional<std::vector<RawWindow>> raw;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A connection that timed out or failed earlier is dropped here and replaced.
    if (conn_ && conn_->broken()) conn_.reset();
    if (!conn_) conn_ = XConnection::open(display_);
    if (!conn_) return std::nullopt;
    // One deadline, counted from now, bounds the whole read rather than each reply.
    raw = read_top_level_windows(*conn_, XConnection::Clock::now() + timeout_);
    if (!raw) {
      conn_.reset();  // a late answer would confuse the next listing
      return std::nullopt;
    }
  }
  std::vector<WindowListEntry> out;
  out.reserve(raw->size());
  for (const RawWindow& w : *raw) {
    WindowListEntry e;
    e.layer = w.layer;
    // A pid the window does not give leaves owner_pid absent.
    if (w.pid) e.owner_pid = static_cast<double>(*w.pid);
    e.alpha = w.alpha;
    const Rect r = window_pixels_to_points(map, w.outer);
    e.bounds = WindowBoundsEntry{r.x, r.y, r.width, r.height};
    e.owner_name = w.owner_name;
    e.title = w.title;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace kv
