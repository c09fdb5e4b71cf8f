// The tray icon: a viewfinder (four corner brackets around a dot).
#pragma once

#include <QIcon>

namespace kv {

QIcon viewfinder_icon();

}  // namespace kv
