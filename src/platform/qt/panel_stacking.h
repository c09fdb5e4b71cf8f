// Keeps the program's own windows in the order of their levels (a pin
// below a scrolling capture's panel, the toast above both, an overlay above
// everything), whatever was clicked or raised last. Windows of the status
// level and above are not managed by the window manager (override-
// redirect), so the program raises them itself; pins stay where the window
// manager puts them, and whenever one is raised above a window of a higher
// level, the higher windows are raised again in the order of their levels.
// Restacks of the desktop are watched on a connection of its own, only
// while windows of different levels show.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

class QSocketNotifier;
class QWidget;

namespace kv {

class XConnection;

class PanelStacking {
 public:
  PanelStacking();
  ~PanelStacking();
  PanelStacking(const PanelStacking&) = delete;
  PanelStacking& operator=(const PanelStacking&) = delete;

  // `window` (a top-level widget) shows at `level`; `raisable` when the
  // program may raise it itself (not managed by the window manager).
  void shown(QWidget* window, int level, bool raisable);
  void hidden(QWidget* window);
  // Puts the windows back in the order of their levels, if they are not.
  void restore();

 private:
  struct Entry {
    QPointer<QWidget> window;
    int level = 0;
    bool raisable = false;
  };
  // Watches the desktop's restacks while windows of different levels show.
  void update_watch();
  void take_events();

  std::vector<Entry> shown_;
  std::unique_ptr<XConnection> watch_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool restore_pending_ = false;
};

}  // namespace kv
