/*
 * Turns an X keycode into the program's key code by asking the server for that one key's keysyms
 * and passing them to key_code_for_keysyms.
 */
#include "platform/x11/x11_key_codes.h"

#include <cstdlib>
#include <span>

#include "platform/events.h"
#include "platform/x11/key_codes.h"

namespace kv {

uint16_t key_code_of_x_key(xcb_connection_t* connection, xcb_keycode_t keycode) {
  if (!connection || xcb_connection_has_error(connection)) return kKeyOther;
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr);
  // xcb allocates the reply; the span points into it, so the reply is freed only after
  // key_code_for_keysyms has read it.
  if (!reply) return kKeyOther;
  const std::span<const uint32_t> keysyms(xcb_get_keyboard_mapping_keysyms(reply),
                                          static_cast<size_t>(xcb_get_keyboard_mapping_keysyms_length(reply)));
  const uint16_t code = key_code_for_keysyms(keysyms);
  std::free(reply);
  return code;
}

}  // namespace kv
