/*
 * Drives one portal call that answers through a Request: start() makes a token, listens for
 * Response on the predicted handle, arms a timeout with post_at, then sends the call. Whichever
 * comes first of the Response, a call error or the timeout goes through finish(), which runs the
 * handler once and drops the timer and both slots. close() tears down the same way without calling
 * the handler. The callbacks hold a weak pointer, so dropping the request turns them into no-ops.
 */
#include "platform/portal/portal_request.h"

#include <systemd/sd-bus.h>

#include "platform/portal/portal_names.h"

namespace kv {

std::shared_ptr<PortalRequest> PortalRequest::start(
    PortalBus& owner, sd_bus* bus, const std::function<sd_bus_message*(sd_bus*, const std::string&)>& make_call,
    std::chrono::milliseconds wait, std::function<void(const PortalResponse&)> answered) {
  std::shared_ptr<PortalRequest> self(new PortalRequest(owner, bus));
  self->answered_ = std::move(answered);
  const char* unique = nullptr;
  sd_bus_message* call = nullptr;
  const std::string token = portal_token();
  // When the unique name or the message cannot be had, answered runs before start returns.
  if (sd_bus_get_unique_name(bus, &unique) < 0 || !(call = make_call(bus, token))) {
    self->finish({std::nullopt, nullptr, "org.freedesktop.DBus.Error.Disconnected"});
    return self;
  }
  // Listening first means that a Response sent before the call's reply is not missed.
  self->listen(portal_request_path(unique, token));
  std::weak_ptr<PortalRequest> weak = self;
  self->timer_ = owner.post_at(PortalBus::Clock::now() + wait, [weak] {
    auto s = weak.lock();
    if (!s || s->answered()) return;
    // Zeroed first so that finish does not cancel the timer that is running now.
    s->timer_ = 0;
    s->send_close();
    s->finish({std::nullopt, nullptr, "timeout"});
  });
  self->call_ = PortalBus::call(bus, call, [weak](sd_bus_message* reply) {
    auto s = weak.lock();
    if (!s || s->answered()) return;
    // An error reply, or no reply at all, ends the request with the error's name.
    if (auto error = bus_error_name(reply)) {
      s->finish({std::nullopt, nullptr, *error});
      return;
    }
    const char* handle = nullptr;
    // A different handle from the portal replaces the match; the same handle keeps it.
    if (sd_bus_message_read(reply, "o", &handle) > 0 && handle && s->handle_ != handle) s->listen(handle);
  });
  return self;
}

PortalRequest::~PortalRequest() {
  if (timer_) owner_.cancel(timer_);
}

void PortalRequest::listen(const std::string& handle) {
  handle_ = handle;
  const std::string rule = "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
                           handle + "'";
  PortalRequest* self = this;
  response_ = PortalBus::match(bus_, rule, [self](sd_bus_message* m) {
    uint32_t code = 0;
    // A Response without its code counts as a malformed one.
    if (sd_bus_message_read(m, "u", &code) <= 0) {
      self->finish({std::nullopt, nullptr, "org.freedesktop.DBus.Error.InvalidArgs"});
      return;
    }
    self->finish({code, m, {}});
  });
}

void PortalRequest::finish(const PortalResponse& response) {
  if (!answered_) return;
  // Emptying answered_ first makes answered() true, so a later Response, reply or timer finds
  // nothing to do.
  std::function<void(const PortalResponse&)> answered = std::move(answered_);
  answered_ = nullptr;
  if (timer_) owner_.cancel(timer_);
  timer_ = 0;
  // sd-bus keeps the slot whose handler runs now until it returns.
  call_.reset();
  response_.reset();
  // Last: the holder may let go of this request here.
  answered(response);
}

void PortalRequest::close() {
  // Does nothing once answered; send_close sends nothing while no handle is known.
  if (!answered_) return;
  answered_ = nullptr;
  send_close();
  if (timer_) owner_.cancel(timer_);
  timer_ = 0;
  call_.reset();
  response_.reset();
}

void PortalRequest::send_close() {
  sd_bus_message* m = nullptr;
  if (handle_.empty() ||
      sd_bus_message_new_method_call(bus_, &m, kPortalService, handle_.c_str(), "org.freedesktop.portal.Request",
                                     "Close") < 0)
    return;
  PortalBus::send(bus_, m);
}

}  // namespace kv
