/* A stand-in updater plugin. Built in variants: a working one, one made for
 * another interface version, and one whose controller cannot be made.
 * test_updater_plugin_state() lets the test see what the program did. */
#include <stddef.h>

#include "update/updater_plugin.h"

#ifndef TEST_ABI
#define TEST_ABI KV_UPDATER_PLUGIN_ABI
#endif

struct KvUpdaterController {
  int unused;
};

typedef struct TestUpdaterState {
  int created;
  int start_updater;
  int checks;
  /* The program's answers, asked during each check. */
  int gentle_reminders;
  int handle_scheduled;
  const KvUpdaterUserDriverDelegate* delegate;
} TestUpdaterState;

static TestUpdaterState state;
static struct KvUpdaterController controller;

__attribute__((visibility("default"))) TestUpdaterState* test_updater_plugin_state(void) { return &state; }

__attribute__((visibility("default"))) int kv_updater_abi_version(void) { return TEST_ABI; }

__attribute__((visibility("default"))) KvUpdaterController* kv_updater_controller_create(
    int start_updater, const KvUpdaterUserDriverDelegate* delegate) {
  state.created++;
  state.start_updater = start_updater;
  state.delegate = delegate;
#ifdef TEST_FAIL_CREATE
  return NULL;
#else
  return &controller;
#endif
}

__attribute__((visibility("default"))) void kv_updater_check_for_updates(KvUpdaterController* c) {
  if (c != &controller) return;
  state.checks++;
  state.gentle_reminders = state.delegate->supports_gentle_scheduled_update_reminders();
  state.handle_scheduled = state.delegate->should_handle_showing_scheduled_update(NULL, 0);
  state.delegate->will_handle_showing_update(0, NULL, NULL);
  state.delegate->will_handle_showing_update(1, NULL, NULL);
}
