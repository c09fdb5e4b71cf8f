#include "platform/qt/qt_status_item.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/qt/qt_screens.h"
#include "platform/qt/viewfinder_icon.h"

namespace kv {

QString key_equivalent_label(const std::string& key, uint64_t mask) {
  if (key.empty()) return {};
  QString k = QString::fromStdString(key);
  if (k == QString(QChar(0xF710))) {
    k = QStringLiteral("F13");
  } else {
    k = k.toUpper();
  }
  QString out;
  if (mask & 0x40000) out += QStringLiteral("Ctrl+");
  if (mask & 0x80000) out += QStringLiteral("Alt+");
  if (mask & 0x20000) out += QStringLiteral("Shift+");
  if (mask & 0x100000) out += QStringLiteral("Super+");
  return out + k;
}

QMenu* render_menu(const std::shared_ptr<Menu>& root, const Menu& menu, QWidget* parent) {
  auto* qmenu = new QMenu(parent);
  for (const MenuItem& item : menu.items) {
    if (item.separator) {
      qmenu->addSeparator();
      continue;
    }
    QString text = QString::fromStdString(item.title);
    // A menu title's '&' is a letter, not a mnemonic marker.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (item.submenu) {
      QMenu* sub = render_menu(root, *item.submenu, qmenu);
      sub->setTitle(text);
      qmenu->addMenu(sub);
      continue;
    }
    const QString key = key_equivalent_label(item.key_equivalent, item.key_equivalent_modifier_mask);
    if (!key.isEmpty()) text += QLatin1Char('\t') + key;
    QAction* action = qmenu->addAction(text);
    if (item.state == 1) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // A menu that enables its items by itself enables only items with an
    // action.
    action->setEnabled(!menu.autoenables_items || !item.action.empty());
    if (!item.action.empty() && item.target) {
      const MenuItem* sender = &item;
      QObject::connect(action, &QAction::triggered, action, [root, sender] {
        // `root` keeps the model (and so `sender`) alive while the action runs.
        sender->target->perform_action(sender->action, sender);
      });
    }
  }
  return qmenu;
}

QtStatusItem::QtStatusItem() : tray_(std::make_unique<QSystemTrayIcon>()) {
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(), [this](QSystemTrayIcon::ActivationReason r) {
    // A click on the icon opens the menu, as a right click does.
    if (r == QSystemTrayIcon::Trigger && menu_) menu_->popup(QCursor::pos());
  });
}

QtStatusItem::~QtStatusItem() {
  if (menu_) delete menu_.data();
}

void QtStatusItem::set_symbol_image(const std::string& symbol, const std::string& description) {
  if (symbol == "viewfinder") tray_->setIcon(viewfinder_icon());
  tray_->setToolTip(QString::fromStdString(description));
  // Shown even without a tray host: the icon docks as soon as one appears.
  tray_->show();
}

void QtStatusItem::set_menu(std::shared_ptr<Menu> menu) {
  QPointer<QMenu> old = menu_;
  model_ = std::move(menu);
  menu_ = model_ ? render_menu(model_, *model_, nullptr) : nullptr;
  tray_->setContextMenu(menu_.data());
  // The old menu may be the one whose action is running now.
  if (old) old->deleteLater();
}

void QtStatusItem::pop_up_menu(Point location) {
  if (menu_) menu_->popup(qt_point_from_screen(location).toPoint());
}

}  // namespace kv
