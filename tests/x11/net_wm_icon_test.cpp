/*
 * Checks pick_net_wm_icon, which walks an icon list of repeated entries (a width word, a height
 * word, then width times height ARGB words), chooses one entry against a wanted size and returns
 * it as premultiplied BGRA bytes. add_icon builds such lists. The tests cover which size is
 * chosen, how the bytes are converted, and how truncated or malformed entries are handled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/net_wm_icon.h"

namespace kv {
namespace {

// An icon list entry of w x h pixels, all of one ARGB value.
void add_icon(std::vector<uint32_t>& list, uint32_t w, uint32_t h, uint32_t argb) {
  // Width and height come before the pixel words, which is the order the picker reads them in;
  // size_t{w} makes the w * h count be computed in size_t rather than in 32 bits.
  list.push_back(w);
  list.push_back(h);
  list.insert(list.end(), size_t{w} * h, argb);
}

TEST(NetWmIcon, PicksTheSmallestLargeEnoughElseTheLargest) {
  std::vector<uint32_t> list;
  add_icon(list, 16, 16, 0xff000001);
  add_icon(list, 64, 64, 0xff000002);
  add_icon(list, 48, 48, 0xff000003);
  add_icon(list, 32, 32, 0xff000004);
  struct Case {
    uint32_t wanted, width;
  } cases[] = {{36, 48}, {16, 16}, {17, 32}, {48, 48}, {100, 64}};
  // The entries are deliberately out of size order, so the choice must come from comparing sizes:
  // 36 gets 48, the smallest of 16, 32, 48 and 64 that is at least 36; 17 gets 32; 16 and 48 match
  // exactly; and 100, larger than all, gets the largest, 64.
  for (const Case& k : cases) {
    auto icon = pick_net_wm_icon(list.data(), list.size(), k.wanted);
    ASSERT_TRUE(icon) << k.wanted;
    EXPECT_EQ(icon->width, k.width) << k.wanted;
    // Four bytes per pixel of a square entry, so a 48-wide pick holds 48 * 48 * 4 = 9216 bytes.
    EXPECT_EQ(icon->bgra.size(), size_t{k.width} * k.width * 4);
  }
}

TEST(NetWmIcon, PixelsBecomePremultipliedBgra) {
  std::vector<uint32_t> list;
  add_icon(list, 1, 1, 0x80ff4020);  // alpha 128, red 255, green 64, blue 32
  auto icon = pick_net_wm_icon(list.data(), list.size(), 36);
  ASSERT_TRUE(icon);
  // Each colour is scaled by alpha 128 / 255: red 255 gives 128, green 64 gives 32.1 and so 32,
  // blue 32 gives 16.06 and so 16. They appear in blue, green, red order, followed by alpha
  // itself.
  EXPECT_EQ(icon->bgra, (std::vector<uint8_t>{16, 32, 128, 128}));
}

TEST(NetWmIcon, BrokenListsKeepWhatCameBeforeTheBreak) {
  std::vector<uint32_t> good;
  add_icon(good, 2, 2, 0xffffffff);
  struct Case {
    const char* what;
    std::vector<uint32_t> tail;
  } cases[] = {
      {"claims more pixels than remain", {64, 64, 1, 2, 3}},
      {"zero size", {0, 0}},
      {"a huge size", {100000, 100000}},
      {"a lone width", {8}},
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> list = good;
    // Each bad tail follows one valid 2x2 entry, which must still be picked. The same tail on its
    // own gives no icon. The 100000 x 100000 case claims 10^10 pixels, far more than the list
    // holds.
    list.insert(list.end(), k.tail.begin(), k.tail.end());
    auto icon = pick_net_wm_icon(list.data(), list.size(), 36);
    ASSERT_TRUE(icon) << k.what;
    EXPECT_EQ(icon->width, 2u) << k.what;
    EXPECT_FALSE(pick_net_wm_icon(k.tail.data(), k.tail.size(), 36)) << k.what;
  }
  // An empty list given as a null pointer with length zero gives no icon.
  EXPECT_FALSE(pick_net_wm_icon(nullptr, 0, 36));
}

}  // namespace
}  // namespace kv
