#include "platform/x11/key_codes.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>

#include "platform/events.h"

namespace kv {
namespace {

struct KeyRow {
  uint32_t keysym;
  uint16_t code;
};

// Codes by the position of each key on a US keyboard.
constexpr std::array<KeyRow, 39> kKeys{{
    {XK_a, 0},  {XK_s, 1},  {XK_d, 2},  {XK_f, 3},  {XK_h, 4},  {XK_g, 5},  {XK_z, 6},  {XK_x, 7},
    {XK_c, 8},  {XK_v, 9},  {XK_b, 11}, {XK_q, 12}, {XK_w, 13}, {XK_e, 14}, {XK_r, 15}, {XK_y, 16},
    {XK_t, 17}, {XK_1, 18}, {XK_2, 19}, {XK_3, 20}, {XK_4, 21}, {XK_6, 22}, {XK_5, 23}, {XK_9, 25},
    {XK_7, 26}, {XK_8, 28}, {XK_0, 29}, {XK_o, 31}, {XK_u, 32}, {XK_i, 34}, {XK_p, 35}, {XK_l, 37},
    {XK_j, 38}, {XK_k, 40}, {XK_n, 45}, {XK_m, 46},
    // F13 sits where PC keyboards have Print Screen; many keymaps put
    // XF86Tools at F13's keycode.
    {XK_F13, kKeyF13}, {XK_Print, kKeyF13}, {XF86XK_Tools, kKeyF13},
}};

}  // namespace

uint16_t key_code_for_keysym(uint32_t keysym) {
  if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
  for (const KeyRow& row : kKeys)
    if (row.keysym == keysym) return row.code;
  return kKeyOther;
}

uint16_t key_code_for_keysyms(std::span<const uint32_t> keysyms) {
  for (uint32_t sym : keysyms)
    if (const uint16_t code = key_code_for_keysym(sym); code != kKeyOther) return code;
  return kKeyOther;
}

std::vector<uint32_t> keysyms_for_key_code(uint16_t key_code) {
  std::vector<uint32_t> out;
  for (const KeyRow& row : kKeys)
    if (row.code == key_code) out.push_back(row.keysym);
  return out;
}

}  // namespace kv
