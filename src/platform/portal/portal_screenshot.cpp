/*
 * Asks the Screenshot portal for a non-interactive picture through a PortalRequest, and turns its
 * Response into a URI or a reason handed to done.
 */
#include "platform/portal/portal_screenshot.h"

#include <systemd/sd-bus.h>

#include "platform/portal/portal_names.h"

namespace kv {

std::shared_ptr<PortalRequest> request_portal_screenshot(
    PortalBus& owner, sd_bus* bus, std::chrono::milliseconds wait,
    std::function<void(std::optional<std::string> uri, const std::string& why)> done) {
  auto make_call = [](sd_bus* b, const std::string& token) -> sd_bus_message* {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(b, &m, kPortalService, kPortalPath, "org.freedesktop.portal.Screenshot",
                                       "Screenshot") < 0)
      return nullptr;
    // A string argument, left empty, goes first, then the options carrying the request's token.
    if (sd_bus_message_append(m, "s", "") < 0 ||
        append_portal_options(m, {PortalOption::of("handle_token", token), PortalOption::of("interactive", false)}) <
            0) {
      sd_bus_message_unref(m);
      return nullptr;
    }
    return m;
  };
  return PortalRequest::start(owner, bus, make_call, wait, [done = std::move(done)](const PortalResponse& r) {
    if (!r.code) return done(std::nullopt, r.failure);
    // A code of 1 is cancelled; 2 or any other code is refused.
    if (*r.code != 0) return done(std::nullopt, *r.code == 1 ? "cancelled" : "refused");
    std::optional<std::string> uri;
    // Only the uri key is read; a uri that is neither a string nor an object path leaves uri
    // empty, which is reported as no file named.
    read_portal_results(r.results, [&](const std::string& key, sd_bus_message* m) {
      if (key != "uri") return false;
      uri = read_variant_text(m);
      return uri.has_value();
    });
    if (!uri) return done(std::nullopt, "no file named");
    done(uri, {});
  });
}

}  // namespace kv
