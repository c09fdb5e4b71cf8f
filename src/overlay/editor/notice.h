// The overlay's transient notice, and the delayed quit of the toolbar's
// Quit button. Both run through one-shot timers of the main run loop.
#pragma once

#include <cstdint>
#include <string>

#include "overlay/editor/overlay_state.h"

namespace kv {

constexpr double kNoticeLifetime = 1.2;  // seconds after the latest notice
constexpr double kQuitDelay = 0.05;      // seconds

// Shows `text` and schedules its removal 1.2 s later; a newer notice
// replaces it and restarts the time. Called with the state borrowed.
void show_overlay_notice(OverlayState& state, std::string text);

// The notice timer's body: takes the overlay slot itself and clears the
// notice if `generation` is still the latest one, then redraws.
void clear_overlay_notice(uint64_t generation);

// The stroke-width notice: "Size 4", "Size 3.5".
std::string size_notice(double width);

// The shortest decimal text that reads back as `v` ("4", "3.5").
std::string shortest_decimal(double v);

// The Quit timer's body: ends the application (on the main thread only).
void quit_after_delay();

// Schedules quit_after_delay to run once, 0.05 s from now.
void schedule_quit_after_delay();

}  // namespace kv
