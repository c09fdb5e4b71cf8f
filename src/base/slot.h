// A main-thread slot: one value, borrowed shared for reading or exclusively
// for a change, and released at once. The borrow counter guards against
// re-entry (a handler that runs while another one holds the slot), not
// against other threads.
//
//   Slot<Settings> slot;
//   if (auto s = slot.try_borrow_mut()) { s->... }      // skip when busy
//   auto s = slot.borrow_mut("settings");                // busy is fatal
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal.h"

namespace kv {

template <typename T>
class Slot {
 public:
  class Mut {
   public:
    explicit Mut(Slot* s) : slot_(s) {}
    Mut(Mut&& o) noexcept : slot_(std::exchange(o.slot_, nullptr)) {}
    Mut(const Mut&) = delete;
    Mut& operator=(const Mut&) = delete;
    ~Mut() { release(); }
    void release() {
      if (slot_) slot_->borrow_ = 0;
      slot_ = nullptr;
    }
    std::optional<T>& value() { return slot_->value_; }
    T* operator->() { return &*slot_->value_; }
    T& operator*() { return *slot_->value_; }
    explicit operator bool() const { return slot_ != nullptr; }

   private:
    Slot* slot_;
  };

  class Ref {
   public:
    explicit Ref(Slot* s) : slot_(s) {}
    Ref(Ref&& o) noexcept : slot_(std::exchange(o.slot_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { release(); }
    void release() {
      if (slot_) --slot_->borrow_;
      slot_ = nullptr;
    }
    const std::optional<T>& value() const { return slot_->value_; }
    const T* operator->() const { return &*slot_->value_; }
    const T& operator*() const { return *slot_->value_; }
    explicit operator bool() const { return slot_ != nullptr; }

   private:
    Slot* slot_;
  };

  // Exclusive borrow, or nothing while the slot is borrowed in any way.
  std::optional<Mut> try_borrow_mut() {
    if (borrow_ != 0) return std::nullopt;
    borrow_ = -1;
    return Mut(this);
  }
  // Shared borrow, or nothing while the slot is borrowed exclusively.
  std::optional<Ref> try_borrow() {
    if (borrow_ < 0) return std::nullopt;
    ++borrow_;
    return Ref(this);
  }
  // Exclusive borrow; any other borrow in progress is a fatal error.
  Mut borrow_mut(std::string_view what) {
    if (borrow_ != 0) fatal(std::string("re-entrant use of the ").append(what).append(" slot"));
    borrow_ = -1;
    return Mut(this);
  }
  Ref borrow(std::string_view what) {
    if (borrow_ < 0) fatal(std::string("re-entrant use of the ").append(what).append(" slot"));
    ++borrow_;
    return Ref(this);
  }

  bool is_borrowed() const { return borrow_ != 0; }
  // Whether it holds a value; reading this takes no borrow.
  bool has_value() const { return value_.has_value(); }

 private:
  std::optional<T> value_;
  int borrow_ = 0;  // -1 exclusive, n > 0 shared
};

}  // namespace kv
