// One call of a portal method that answers through a Request object's
// Response signal, the portal's documented pattern: the Response is
// listened for on the handle the portal will use (made from our name and
// the call's handle_token) before the call goes out, and on the handle the
// portal names instead when it names another. Bus thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/portal/portal_bus.h"

namespace kv {

struct PortalResponse {
  // 0: done; 1: the user cancelled; 2: it ended otherwise. None when no
  // answer came: no portal, an error, a broken connection, or no Response
  // within the wait.
  std::optional<uint32_t> code;
  // The results (an a{sv}) while the handler runs, when there is a code.
  sd_bus_message* results = nullptr;
  // Why there is no code: the D-Bus error's name, or "timeout".
  std::string failure;
};

class PortalRequest {
 public:
  // Makes the call `make_call` builds (given the bus and the handle_token
  // it must put in the call's options) and hands its Response to
  // `answered`, once, on the bus thread. Without an answer within `wait`
  // the interaction is closed (Request.Close) and `answered` learns so.
  // Hold the request until it has answered: dropping it (on the bus
  // thread) forgets the call, and close() ends it.
  static std::shared_ptr<PortalRequest> start(PortalBus& owner, sd_bus* bus,
                                              const std::function<sd_bus_message*(sd_bus*, const std::string&)>& make_call,
                                              std::chrono::milliseconds wait,
                                              std::function<void(const PortalResponse&)> answered);
  ~PortalRequest();
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;

  // Ends the interaction (the portal closes its dialog); `answered` is not
  // called any more.
  void close();
  bool answered() const { return !answered_; }

 private:
  PortalRequest(PortalBus& owner, sd_bus* bus) : owner_(owner), bus_(bus) {}
  void listen(const std::string& handle);
  void finish(const PortalResponse& response);
  void send_close();

  PortalBus& owner_;
  sd_bus* bus_;
  std::string handle_;
  BusSlot response_;
  BusSlot call_;
  uint64_t timer_ = 0;
  std::function<void(const PortalResponse&)> answered_;
};

}  // namespace kv
