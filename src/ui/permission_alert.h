// When the platform says the screen cannot be read.
#pragma once

namespace kv {

// Says what keeps the screen from being captured and offers to ask the
// display again; modal.
void show_permission_alert();
// Asks the display for access again, and opens the platform's page for it
// when it names one.
void open_screen_recording_settings();

}  // namespace kv
