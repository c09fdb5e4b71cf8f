/*
 * Remembers icon lookups by process id and owner name in a main-thread slot. A miss asks the
 * ApplicationIcons service, converts what it finds and stores the result, an empty one too, so
 * later calls skip the service.
 */
#include "overlay/draw/window_icon_cache.h"

#include "base/service.h"
#include "image/qimage_bridge.h"
#include "platform/application_icons.h"

namespace kv {

Slot<WindowIconCache>& window_icon_cache() {
  static Slot<WindowIconCache> slot;
  return slot;
}

QImage window_icon(int32_t pid, const std::string& owner_name) {
  auto cache = window_icon_cache().borrow_mut("window icon cache");
  if (!cache.value()) cache.value().emplace();
  const auto key = std::make_pair(pid, owner_name);
  // An owner remembered as having no icon gives a null image.
  if (auto it = cache->find(key); it != cache->end()) return it->second.value_or(QImage());
  ApplicationIcons* icons = Service<ApplicationIcons>::get_if();
  // Nothing is stored here, so a later call made after a service is installed still looks the
  // owner up.
  if (!icons) return {};
  std::optional<QImage> icon;
  if (ImageRef found = icons->icon_for(pid, owner_name)) {
    QImage q = qimage_of(found);
    if (!q.isNull()) icon = std::move(q);
  }
  cache->emplace(key, icon);
  return icon.value_or(QImage());
}

}  // namespace kv
