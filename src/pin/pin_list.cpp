/*
 * Holds the open pins in a slot that starts empty and is filled on the first add, plus a
 * process-wide counter that numbers them. Each function borrows the slot only for its own short
 * step.
 */
#include "pin/pin_list.h"

#include <algorithm>

#include "pin/pin_testing.h"

namespace kv {
namespace {

uint64_t& next_pin_id() {
  static uint64_t next = 1;
  return next;
}

}  // namespace

Slot<PinList>& pin_list_slot() {
  static Slot<PinList> slot;
  return slot;
}

uint64_t take_next_pin_id() { return next_pin_id()++; }

void add_pin_entry(PinEntry entry) {
  auto list = pin_list_slot().borrow_mut("pin list");
  // The slot begins with no value, so the first add creates the vector.
  if (!list.value()) list.value().emplace();
  list->push_back(std::move(entry));
}

std::unique_ptr<Panel> remove_pin_entry(uint64_t pin_id) {
  auto list = pin_list_slot().borrow_mut("pin list");
  if (!list.value()) return nullptr;
  auto it = std::find_if(list->begin(), list->end(), [&](const PinEntry& e) { return e.pin_id == pin_id; });
  if (it == list->end()) return nullptr;
  // The window is moved out before the entry is erased, so the caller gets ownership.
  std::unique_ptr<Panel> window = std::move(it->window);
  list->erase(it);
  return window;
}

std::vector<uint64_t> open_pin_ids() {
  std::vector<uint64_t> ids;
  auto list = pin_list_slot().borrow("pin list");
  if (list.value())
    for (const PinEntry& e : *list) ids.push_back(e.pin_id);
  return ids;
}

void reset_pins_for_testing() {
  std::vector<PinEntry> gone;
  {
    auto list = pin_list_slot().borrow_mut("pin list");
    if (list.value()) gone.swap(*list);
  }
  // The entries are destroyed only after the borrow has ended, so destroying the windows runs with
  // the slot free.
  gone.clear();
  next_pin_id() = 1;
}

}  // namespace kv
