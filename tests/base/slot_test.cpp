/*
 * Tests the borrow rules of Slot: an exclusive borrow shuts out every other, shared borrows can be
 * held together but block an exclusive one, and a nested borrow_mut ends the process.
 */
#include <gtest/gtest.h>

#include "base/slot.h"

namespace kv {
namespace {

TEST(Slot, BorrowRules) {
  Slot<int> slot;
  {
    auto m = slot.try_borrow_mut();
    ASSERT_TRUE(m);
    m->value() = 5;
    EXPECT_FALSE(slot.try_borrow_mut());
    EXPECT_FALSE(slot.try_borrow());
  }
  // The exclusive borrow ended with the block above, so two shared borrows can now be held at
  // once.
  auto r1 = slot.try_borrow();
  auto r2 = slot.try_borrow();
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ(**r1, 5);
  EXPECT_FALSE(slot.try_borrow_mut());
  r1->release();
  r2->release();
  EXPECT_TRUE(slot.try_borrow_mut());
}

TEST(SlotDeathTest, NestedExclusiveBorrowIsFatal) {
  Slot<int> slot;
  EXPECT_DEATH(
      {
        auto a = slot.borrow_mut("test");
        auto b = slot.borrow_mut("test");
      },
      "re-entrant use of the test slot");
}

}  // namespace
}  // namespace kv
