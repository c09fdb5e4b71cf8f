/* The C interface between Kestrovin and an updater plugin: a shared
 * library installed beside the program, in its private library folder
 * (<prefix>/lib/kestrovin/kestrovin-updater.so, or the multiarch library
 * folder's kestrovin/). The plugin brings its own
 * update feed, keys, schedule and windows; the program only makes one
 * controller at launch, answers the plugin's questions about how to show
 * an update, and asks for a check when the user does.
 *
 * Every call, both ways, happens on the program's main thread. */
#ifndef KESTROVIN_UPDATER_PLUGIN_H
#define KESTROVIN_UPDATER_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; a plugin built for another one is not
 * used. */
#define KV_UPDATER_PLUGIN_ABI 1

/* The program's answers to the plugin's user-interface questions. The
 * table lives as long as the process. Booleans are 0 or 1. */
typedef struct KvUpdaterUserDriverDelegate {
  /* Whether the program supports gentle reminders of scheduled updates. */
  int (*supports_gentle_scheduled_update_reminders)(void);
  /* Whether the plugin should show a scheduled update itself (now, when
   * `immediate_focus` is 1). */
  int (*should_handle_showing_scheduled_update)(const void* update, int immediate_focus);
  /* The plugin is about to show an update (`handle_showing` 1) or leaves it
   * to the program (0). */
  void (*will_handle_showing_update)(int handle_showing, const void* update, const void* state);
} KvUpdaterUserDriverDelegate;

typedef struct KvUpdaterController KvUpdaterController;

/* Exported by the plugin under these names. */
typedef int (*KvUpdaterAbiVersionFn)(void);
/* Makes the controller; with `start_updater` 1 its updater starts at once.
 * NULL when it cannot be made. */
typedef KvUpdaterController* (*KvUpdaterControllerCreateFn)(int start_updater,
                                                            const KvUpdaterUserDriverDelegate* user_driver_delegate);
/* Starts a check for updates and shows the plugin's own interface. */
typedef void (*KvUpdaterCheckForUpdatesFn)(KvUpdaterController* controller);

#define KV_UPDATER_ABI_VERSION_SYMBOL "kv_updater_abi_version"
#define KV_UPDATER_CONTROLLER_CREATE_SYMBOL "kv_updater_controller_create"
#define KV_UPDATER_CHECK_FOR_UPDATES_SYMBOL "kv_updater_check_for_updates"

#ifdef __cplusplus
}
#endif

#endif
