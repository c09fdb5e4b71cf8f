#include "platform/qt/qt_context_menus.h"

#include <QMenu>

#include "platform/qt/qt_screens.h"
#include "platform/qt/qt_status_item.h"

namespace kv {

void QtContextMenus::pop_up_context_menu(std::shared_ptr<Menu> menu, Point location) {
  if (!menu) return;
  QMenu* shown = render_menu(menu, *menu, nullptr);
  // Freed once hidden; a chosen item's action keeps the model alive itself.
  QObject::connect(shown, &QMenu::aboutToHide, shown, [shown] { shown->deleteLater(); });
  shown->popup(qt_point_from_screen(location).toPoint());
}

}  // namespace kv
