/*
 * Turns one key press into an OverlayAction by testing cases in a fixed order. The global shortcut
 * is ignored, and an open text entry takes every key without Command. A Command key first commits
 * that entry, and then Escape, Command letters, Return, arrows and plain letters are tried in
 * turn. A key counts as a letter only when its modifier-free characters, lower-cased, are exactly
 * one byte long. overlay_key_down passes every key through, while overlay_perform_key_equivalent
 * passes only Command keys, so a plain key is handled once, through key down.
 */
#include "overlay/editor/keyboard.h"

#include <string>

#include "base/text.h"
#include "hotkey/hotkey_choice.h"
#include "overlay/editor/annotations.h"
#include "overlay/editor/overlay_geometry.h"
#include "overlay/editor/stroke_width.h"
#include "overlay/editor/text_entry.h"
#include "settings/settings.h"

namespace kv {

namespace {

bool is_return(uint16_t code) { return code == kKeyReturn || code == kKeyKeypadEnter; }
// Every code from kKeyLeft through kKeyUp counts as an arrow. nudge_selection moves only for Left,
// Right, Down and Up; any other code in that range gets a zero step but still gives Redraw.
bool is_arrow(uint16_t code) { return code >= kKeyLeft && code <= kKeyUp; }

// The key's own character, lower-cased where it is ASCII; only one-byte keys
// count as letters, so the ASCII mapping is all the tables need.
std::string lower_key(const std::string& key) { return ascii_lowercase(key); }

// Must be called only with a text entry open, since the optional is dereferenced at once. Every
// key gives Redraw, whether it changed the text or not. Shift+Return adds a line break, while
// plain Return ends the entry.
OverlayAction edit_text_entry(OverlayState& state, const KeyEvent& key, bool shift) {
  std::string& text = *state.text_entry;
  if (is_return(key.key_code)) {
    if (shift) {
      text.push_back('\n');
    } else {
      commit_text_entry(state);
    }
  } else if (key.key_code == kKeyEscape) {
    commit_text_entry(state);  // keeps what was typed, as Return does
  } else if (key.key_code == kKeyBackspace) {
    remove_last_scalar(text);
  } else if (!is_arrow(key.key_code)) {
    // Arrows type nothing; other keys without text (Home, F-keys, ...) are
    // filtered by their characters.
    append_typed_text(text, key.characters);
  }
  return OverlayAction::Redraw;
}

// Escape backs out one level at a time. An open colour popup closes first. The ruler, or a tool
// with no marks, drops back to no tool. No tool at all, or a drawing tool with marks, closes the
// overlay. For example, Pen with two marks gives Close, while Ruler with marks gives Redraw and
// Tool::None.
OverlayAction escape(OverlayState& state) {
  if (state.color_popup_open) {
    state.color_popup_open = false;
    return OverlayAction::Redraw;
  }
  if (state.tool == Tool::None) return OverlayAction::Close;
  if (state.tool == Tool::Ruler || state.annotations.empty()) {
    state.tool = Tool::None;
    return OverlayAction::Redraw;
  }
  return OverlayAction::Close;  // a drawing tool with marks made
}

// Command-A selects the whole display under the pointer, but only while there are no marks; with
// marks it gives Redraw and changes nothing. On a 1440×900 display it sets the selection to {0, 0,
// 1440, 900} on mouse_display. Copy and both saves need a selection, and Shift picks redo or the
// save to the folder.
OverlayAction command_key(OverlayState& state, char letter, bool shift) {
  switch (letter) {
    case 'c':
      return state.selection ? OverlayAction::Copy : OverlayAction::NotHandled;
    case 'a':
      if (state.annotations.empty()) {
        const Size size = display_size(state, state.mouse_display);
        state.selection_display = state.mouse_display;
        state.selection = Rect{0, 0, size.width, size.height};
      }
      return OverlayAction::Redraw;
    case 'z':
      if (shift) {
        redo_annotation(state);
      } else {
        undo_annotation(state);
      }
      return OverlayAction::Redraw;
    case 's':
      if (!state.selection) return OverlayAction::NotHandled;
      return shift ? OverlayAction::SaveToFolder : OverlayAction::SaveWithPanel;
    default:
      return OverlayAction::NotHandled;
  }
}

// Moves by 1 point, or 10 with Shift, and keep_inside pushes the result back onto the selection's
// display. For example, x = 5 with Shift+Left gives -5, which is clamped to 0. The caller
// guarantees a selection.
OverlayAction nudge_selection(OverlayState& state, uint16_t code, bool shift) {
  const double step = shift ? 10 : 1;
  double dx = 0, dy = 0;
  switch (code) {
    case kKeyLeft: dx = -step; break;
    case kKeyRight: dx = step; break;
    case kKeyDown: dy = step; break;
    case kKeyUp: dy = -step; break;
    default: break;
  }
  Rect moved = *state.selection;
  moved.x += dx;
  moved.y += dy;
  state.selection = keep_inside(moved, display_size(state, state.selection_display));
  return OverlayAction::Redraw;
}


// The digits 1 to 8 pick colour indices 0 to 7. 'a' here chooses Arrow, because Command-A has
// already returned before this point. Both 'm' and 'h' choose Marker. 'x', 'f' and 's' act only
// with a selection.
OverlayAction plain_letter(OverlayState& state, char letter) {
  if (letter >= '1' && letter <= '8') {
    state.color_index = static_cast<uint64_t>(letter - '1');
    return OverlayAction::Redraw;
  }
  switch (letter) {
    case '[': return step_stroke_width(state, -1);
    case ']': return step_stroke_width(state, +1);
    case 'p': return choose_tool(state, Tool::Pen);
    case 'l': return choose_tool(state, Tool::Line);
    case 'a': return choose_tool(state, Tool::Arrow);
    case 'r': return choose_tool(state, Tool::Rectangle);
    case 'o': return choose_tool(state, Tool::Ellipse);
    case 'm':
    case 'h': return choose_tool(state, Tool::Marker);
    case 't': return choose_tool(state, Tool::Text);
    case 'b': return choose_tool(state, Tool::Pixelate);
    case 'n': return choose_tool(state, Tool::NumberedStep);
    case 'u': return choose_tool(state, Tool::Ruler);
    case 'x': return state.selection ? OverlayAction::RecognizeText : OverlayAction::NotHandled;
    case 'f': return state.selection ? OverlayAction::Pin : OverlayAction::NotHandled;
    case 's': return state.selection ? OverlayAction::ScrollingCapture : OverlayAction::NotHandled;
    default: return OverlayAction::NotHandled;
  }
}

}  // namespace

OverlayAction handle_overlay_key(OverlayState& state, const KeyEvent& key) {
  // The overlay holds the keyboard, so the global shortcut arrives here as
  // an ordinary key (held, as its repeats too); here it does nothing.
  if (is_hotkey_press(hotkey_choice_for_id(settings_snapshot().hotkey), key)) return OverlayAction::NotHandled;

  const bool command = command_held(key.modifier_flags);
  const bool shift = shift_held(key.modifier_flags);

  // While typing, letters, digits and Escape go to the entry, so they never switch tools or close
  // the overlay.
  if (state.text_entry && !command) return edit_text_entry(state, key, shift);
  // Ends the entry before any Command combination acts, so copy, undo or save never run with an
  // entry still open.
  if (command) commit_text_entry(state);

  if (key.key_code == kKeyEscape) return escape(state);

  // Lower-casing lets 'P' and 'p' reach the same case in the letter tables.
  const std::string k = lower_key(key.characters_ignoring_modifiers);
  const bool letter = k.size() == 1;
  if (command) return letter ? command_key(state, k[0], shift) : OverlayAction::NotHandled;

  // Plain Return copies the selection. Shift+Return goes on to the letter and arrow tests.
  if (is_return(key.key_code) && !shift && state.selection) return OverlayAction::Copy;

  // Arrows move the selection only when no tool is chosen.
  if (is_arrow(key.key_code) && state.selection && state.tool == Tool::None)
    return nudge_selection(state, key.key_code, shift);

  return letter ? plain_letter(state, k[0]) : OverlayAction::NotHandled;
}

OverlayAction overlay_key_down(OverlayState& state, uint64_t display, const KeyEvent& key) {
  return handle_overlay_key(state, key);
}

OverlayAction overlay_perform_key_equivalent(OverlayState& state, uint64_t display, const KeyEvent& key) {
  if (!command_held(key.modifier_flags)) return OverlayAction::NotHandled;
  return handle_overlay_key(state, key);
}

}  // namespace kv
