// Key codes of X keys by their keysyms.
#include <gtest/gtest.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/events.h"
#include "platform/x11/key_codes.h"

namespace kv {
namespace {

// Each case gives key_code_for_keysyms the keysym list of one key and expects one code. The first
// listed symbol that has a code decides, so @, q, s gives q's 12 because @ alone has none. A
// symbol at a later position still counts, as 2 after é shows. A list with no known symbol, or
// none at all, gives kKeyOther.
TEST(KeyCodes, OfAKeysBySymbols) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keysyms;
    uint16_t code;
  } cases[] = {
      {"s", {XK_s, XK_S}, 1},
      {"S alone", {XK_S}, 1},
      {"a is code 0", {XK_a, XK_A}, 0},
      {"2, shifted @", {XK_2, XK_at}, 19},
      {"2 only shifted (AZERTY)", {XK_eacute, XK_2}, 19},
      {"4", {XK_4, XK_dollar}, 21},
      {"F13", {XK_F13}, kKeyF13},
      {"Print", {XK_Print, XK_Sys_Req}, kKeyF13},
      {"XF86Tools at F13's keycode", {XF86XK_Tools}, kKeyF13},
      {"the first symbol with a code decides", {XK_at, XK_q, XK_s}, 12},
      {"@ alone", {XK_at}, kKeyOther},
      {"Tab", {XK_Tab, XK_ISO_Left_Tab}, kKeyOther},
      {"no symbols", {}, kKeyOther},
  };
  for (const Case& c : cases) EXPECT_EQ(key_code_for_keysyms(c.keysyms), c.code) << c.name;
}

TEST(KeyCodes, TheShortcutKeysHaveTheirSymbolsBack) {
  EXPECT_EQ(keysyms_for_key_code(1), std::vector<uint32_t>{XK_s});
  EXPECT_EQ(keysyms_for_key_code(19), std::vector<uint32_t>{XK_2});
  EXPECT_EQ(keysyms_for_key_code(21), std::vector<uint32_t>{XK_4});
  // F13's code maps back to all three symbols that reach it, in this order, while kKeyEscape maps
  // back to none.
  EXPECT_EQ(keysyms_for_key_code(kKeyF13), (std::vector<uint32_t>{XK_F13, XK_Print, XF86XK_Tools}));
  EXPECT_TRUE(keysyms_for_key_code(kKeyEscape).empty());
  // Every letter and digit goes there and back.
  for (uint32_t sym = XK_a; sym <= XK_z; ++sym) {
    const uint16_t code = key_code_for_keysym(sym);
    // ASSERT ends the test rather than checking the round trip of a kKeyOther code. Each letter
    // and digit must come back as just itself, so no two of them share a code.
    ASSERT_NE(code, kKeyOther) << sym;
    EXPECT_EQ(keysyms_for_key_code(code), std::vector<uint32_t>{sym});
  }
  for (uint32_t sym = XK_0; sym <= XK_9; ++sym) {
    const uint16_t code = key_code_for_keysym(sym);
    ASSERT_NE(code, kKeyOther) << sym;
    EXPECT_EQ(keysyms_for_key_code(code), std::vector<uint32_t>{sym});
  }
}

}  // namespace
}  // namespace kv
