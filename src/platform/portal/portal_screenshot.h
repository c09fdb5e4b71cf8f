// The desktop portal's Screenshot: one picture of every output, saved by the
// portal (or the desktop behind it) to a file whose URI it answers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/portal/portal_request.h"

namespace kv {

// Asks for a screenshot without the portal's own dialog (not interactive;
// the desktop may still ask once whether Kestrovin may take screenshots,
// and that is the permission prompt). Bus thread: `done` runs there, once,
// with the file's URI, or none with the reason (no portal, refused,
// cancelled, nothing within `wait`). Hold the request until it answers.
std::shared_ptr<PortalRequest> request_portal_screenshot(
    PortalBus& owner, sd_bus* bus, std::chrono::milliseconds wait,
    std::function<void(std::optional<std::string> uri, const std::string& why)> done);

}  // namespace kv
