// The status item as a tray icon whose context menu renders a Menu model.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/menu.h"

class QMenu;
class QSystemTrayIcon;

namespace kv {

class QtStatusItem : public StatusItem {
 public:
  QtStatusItem();
  ~QtStatusItem() override;
  void set_symbol_image(const std::string& symbol, const std::string& description) override;
  void set_menu(std::shared_ptr<Menu> menu) override;
  std::shared_ptr<Menu> menu() const override { return model_; }
  void pop_up_menu(Point location) override;

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::shared_ptr<Menu> model_;
  QPointer<QMenu> menu_;
};

class QtStatusBar : public StatusBar {
 public:
  std::unique_ptr<StatusItem> status_item() override { return std::make_unique<QtStatusItem>(); }
};

// What a key equivalent looks like beside a menu title, in the order Qt and
// the desktops write the modifiers: "Super+Shift+2", "Ctrl+Shift+2", "F13".
QString key_equivalent_label(const std::string& key, uint64_t modifier_mask);

// A menu rendered from the model; `root` keeps the model alive while an
// action of the menu runs (an action may replace the menu).
QMenu* render_menu(const std::shared_ptr<Menu>& root, const Menu& menu, QWidget* parent);

}  // namespace kv
