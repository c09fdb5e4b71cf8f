#include "platform/qt/qt_status_item.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/qt/qt_screens.h"
#include "platform/qt/viewfinder_icon.h"
#include "platform/x11/qt_x11_screen_settle.h"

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
  if (mask & kModifierCommand) out += QStringLiteral("Super+");
  if (mask & kModifierControl) out += QStringLiteral("Ctrl+");
  if (mask & kModifierOption) out += QStringLiteral("Alt+");
  if (mask & kModifierShift) out += QStringLiteral("Shift+");
  return out + k;
}

namespace {

constexpr const char* kMenuKeyProperty = "kv_menu_key";

// Triggers the item whose key is pressed while its menu is open, as the
// menu's own letters do: the menu closes first.
class MenuKeys : public QObject {
 public:
  explicit MenuKeys(QMenu* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* action : menu_->actions()) {
      const QVariant key = action->property(kMenuKeyProperty);
      if (!key.isValid() || !action->isEnabled() || key.value<QKeySequence>() != pressed) continue;
      menu_->close();
      action->trigger();
      return true;
    }
    return false;
  }

 private:
  QMenu* menu_;
};

// Where the menus of one status menu lay when they were last hidden, since
// it last opened.
using HiddenAreas = std::shared_ptr<std::vector<RootArea>>;

QMenu* render_menu_tree(const std::shared_ptr<Menu>& root, const Menu& menu, QWidget* parent,
                        const HiddenAreas& hidden) {
  auto* qmenu = new QMenu(parent);
  new MenuKeys(qmenu);
  if (!qobject_cast<QMenu*>(parent))
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [hidden] { hidden->clear(); });
  QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [qmenu, hidden] {
    if (auto area = x11_window_area(qmenu->internalWinId())) hidden->push_back(*area);
  });
  for (const MenuItem& item : menu.items) {
    if (item.separator) {
      qmenu->addSeparator();
      continue;
    }
    QString text = QString::fromStdString(item.title);
    // A menu title's '&' is a letter, not a mnemonic marker.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (item.submenu) {
      QMenu* sub = render_menu_tree(root, *item.submenu, qmenu, hidden);
      sub->setTitle(text);
      qmenu->addMenu(sub);
      continue;
    }
    const QString key = key_equivalent_label(item.key_equivalent, item.key_equivalent_modifier_mask);
    if (!key.isEmpty()) text += QLatin1Char('\t') + key;
    QAction* action = qmenu->addAction(text);
    // A key with Ctrl works while the menu is open (the others are the
    // global shortcut's, shown for reference).
    if (item.key_equivalent_modifier_mask == kModifierControl && !key.isEmpty())
      action->setProperty(kMenuKeyProperty, QKeySequence(key));
    if (item.state == 1) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // A menu that enables its items by itself enables only items with an
    // action.
    action->setEnabled(!menu.autoenables_items || !item.action.empty());
    if (!item.action.empty() && item.target) {
      const MenuItem* sender = &item;
      QObject::connect(action, &QAction::triggered, action, [root, sender, hidden] {
        // The menus have just been hidden. An action may take screenshots:
        // it runs once what they covered (the tray icon among others) has
        // been drawn again. `root` keeps the model (and so `sender`) alive
        // until then.
        std::vector<RootArea> areas = std::move(*hidden);
        hidden->clear();
        after_areas_redrawn(std::move(areas), [root, sender] { sender->target->perform_action(sender->action, sender); });
      });
    }
  }
  return qmenu;
}

}  // namespace

QMenu* render_menu(const std::shared_ptr<Menu>& root, const Menu& menu, QWidget* parent) {
  return render_menu_tree(root, menu, parent, std::make_shared<std::vector<RootArea>>());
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
