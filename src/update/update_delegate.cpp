#include "update/update_delegate.h"

#include "base/service.h"
#include "platform/application.h"

namespace kv {
namespace {

int supports_gentle_scheduled_update_reminders() { return 1; }

int should_handle_showing_scheduled_update(const void*, int) { return 1; }

void will_handle_showing_update(int handle_showing, const void*, const void*) {
  // The updater's window must come to the front of an accessory program.
  if (handle_showing) Service<Application>::get().activate();
}

}  // namespace

const KvUpdaterUserDriverDelegate& kestrovin_update_delegate() {
  static const KvUpdaterUserDriverDelegate delegate{
      supports_gentle_scheduled_update_reminders,
      should_handle_showing_scheduled_update,
      will_handle_showing_update,
  };
  return delegate;
}

}  // namespace kv
