// The registry of open pins: a main-thread slot with one entry per open pin
// in creation order, and the counter that numbers pins.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/slot.h"
#include "platform/panel.h"

namespace kv {

struct PinEntry {
  uint64_t pin_id = 0;
  std::unique_ptr<Panel> window;  // keeps the pin's window
};

// Borrowed only to append or remove an entry, never across a call to a
// window.
using PinList = std::vector<PinEntry>;
Slot<PinList>& pin_list_slot();

// The id for a new pin: 1 for the first of the process, then one more for
// each; an id is never reused.
uint64_t take_next_pin_id();

// Appends a pin's entry.
void add_pin_entry(PinEntry entry);
// Takes out the first entry with `pin_id`; the others keep their order.
// None when no open pin has that id.
std::unique_ptr<Panel> remove_pin_entry(uint64_t pin_id);

}  // namespace kv
