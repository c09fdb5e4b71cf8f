// The running application as a whole.
#pragma once

#include <functional>
#include <string>

namespace kv {

enum class CursorKind {
  Arrow,
  Crosshair,
  OpenHand,
  ClosedHand,
  IBeam,
  ResizeUpDown,        // top and bottom edges
  ResizeLeftRight,     // left and right edges
  ResizeDiagonalNWSE,  // top-left and bottom-right corners
  ResizeDiagonalNESW,  // top-right and bottom-left corners
};

class Application {
 public:
  virtual ~Application() = default;
  // Brings the application forward so that its windows can take the keyboard.
  virtual void activate() = 0;
  // Ends the event loop, and every loop of a modal dialog running inside
  // it, whatever windows are open; the process then exits 0.
  virtual void terminate() = 0;
  virtual void order_front_about_panel() = 0;
  // Opens a file, folder or URL with the desktop's default handler. When
  // that cannot be started or reports a failure, `on_failure` (when given)
  // runs later on the main thread with the reason in words.
  virtual void open_url(const std::string& url, std::function<void(const std::string& reason)> on_failure) = 0;
  virtual void set_cursor(CursorKind cursor) = 0;
};

}  // namespace kv
