// Test helper: another X client that holds a key combination, as a
// desktop's own shortcut would.
//   hold_key_grab MODIFIERS KEYSYM     e.g.  hold_key_grab super+shift 2
// MODIFIERS is "none" or a "+"-joined list of shift, control, alt (Mod1),
// super (Mod4). Grabs the combination on the root window under every
// Num Lock / Caps Lock state, prints "held" and keeps it until stdin closes
// or the process is killed. Exit status 1 when a grab is refused.
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_key_grab MODIFIERS KEYSYM\n");
    return 2;
  }
  uint16_t mods = 0;
  std::stringstream list(argv[1]);
  for (std::string m; std::getline(list, m, '+');) {
    if (m == "shift") mods |= XCB_MOD_MASK_SHIFT;
    else if (m == "control") mods |= XCB_MOD_MASK_CONTROL;
    else if (m == "alt") mods |= XCB_MOD_MASK_1;
    else if (m == "super") mods |= XCB_MOD_MASK_4;
    else if (m != "none") return 2;
  }
  const KeySym sym = XStringToKeysym(argv[2]);
  if (sym == NoSymbol) return 2;

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, static_cast<xcb_keysym_t>(sym));
  if (!codes || codes[0] == XCB_NO_SYMBOL) return 2;
  bool refused = false;
  for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
    for (int lock : {0, XCB_MOD_MASK_LOCK + 0, XCB_MOD_MASK_2 + 0, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}) {
      auto cookie = xcb_grab_key_checked(c, 0, root, static_cast<uint16_t>(mods | lock), *code,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
        refused = true;
        std::free(e);
      }
    }
  }
  std::free(codes);
  if (refused) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  char buf[64];
  while (read(0, buf, sizeof buf) > 0) {
  }
  xcb_disconnect(c);
  return 0;
}
