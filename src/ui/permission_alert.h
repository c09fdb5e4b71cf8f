// Asking for the permission to see the screen.
#pragma once

namespace kv {

// Explains the missing permission and offers to open the system settings;
// modal.
void show_permission_alert();
// Asks for access and opens the system's settings page for it.
void open_screen_recording_settings();

}  // namespace kv
