// The application icons of the window label, by window owner: each owner
// (process id and owner name, also an empty name) is looked up once through
// the installed ApplicationIcons; an owner without an icon is remembered
// too. Entries live as long as the process.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/slot.h"

namespace kv {

using WindowIconCache = std::map<std::pair<int32_t, std::string>, std::optional<QImage>>;

// The main-thread slot of the cache.
Slot<WindowIconCache>& window_icon_cache();

// The owner's icon (a null QImage when it has none), from the cache or
// looked up and stored. With no ApplicationIcons installed there is none,
// and nothing is stored.
QImage window_icon(int32_t pid, const std::string& owner_name);

}  // namespace kv
