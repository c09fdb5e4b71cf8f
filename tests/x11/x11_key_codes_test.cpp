// Key codes of the keys of a real X server's keyboard mapping.
#include <gtest/gtest.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

#include "platform/events.h"
#include "platform/x11/x11_key_codes.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

// Each keysym is looked up in the Xvfb keymap, and every keycode carrying it must map to the same
// key code. So s and S share 1, 2 and @ share 19, and Print and XF86Tools both give kKeyF13.
TEST(X11KeyCodes, EveryKeyThatCarriesASymbolHasItsCode) {
  testing::XvfbSession x(testing::XvfbOptions{.width = 320, .height = 240});
  xcb_connection_t* c = x.connection();
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  struct Case {
    const char* name;
    xcb_keysym_t keysym;
    uint16_t code;
  } cases[] = {
      {"s", XK_s, 1},        {"S", XK_S, 1},       {"2", XK_2, 19},
      {"@ is on the 2 key", XK_at, 19},            {"4", XK_4, 21},
      {"Print", XK_Print, kKeyF13},                {"XF86Tools", XF86XK_Tools, kKeyF13},
      {"Tab", XK_Tab, kKeyOther},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, k.keysym);
    // The returned keycode list ends with XCB_NO_SYMBOL and is freed by the caller.
    ASSERT_TRUE(keycodes && *keycodes != XCB_NO_SYMBOL) << "the server's keymap has no such key";
    for (xcb_keycode_t* kc = keycodes; *kc != XCB_NO_SYMBOL; ++kc) EXPECT_EQ(key_code_of_x_key(c, *kc), k.code);
    std::free(keycodes);
  }
  xcb_key_symbols_free(symbols);
  // Without a connection, keycode 38 yields kKeyOther.
  EXPECT_EQ(key_code_of_x_key(nullptr, 38), kKeyOther);
}

}  // namespace
}  // namespace kv
