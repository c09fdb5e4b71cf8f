// Where the two toolbar panels and the colour popup go, beside the
// selection. Pure arithmetic on the state, recomputed on every use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// Toolbar button kinds. 1 to 10 are the Tool values.
enum ToolbarKind : uint8_t {
  kButtonColor = 11,
  kButtonUndo = 12,
  kButtonCopyText = 13,
  kButtonPin = 14,
  kButtonScroll = 15,
  kButtonSave = 16,
  kButtonCopy = 17,
  kButtonClose = 18,
  kButtonQuit = 19,
};

struct ToolbarRow {
  const char* symbol;   // symbol name; empty for the colour button
  const char* tooltip;
  uint8_t kind;
};

constexpr int kToolbarButtonCount = 19;
constexpr int kToolColumnButtons = 11;  // the first 11 rows sit in the column

// The buttons in toolbar order: the tool column, then the action row.
extern const std::array<ToolbarRow, kToolbarButtonCount> kToolbarTable;

struct ToolbarButton {
  Rect frame;  // 32 x 32 pt
  uint8_t kind = 0;
  const ToolbarRow* row = nullptr;
};

struct ToolbarLayout {
  std::array<ToolbarButton, kToolbarButtonCount> buttons;
  Rect column;  // the tool column panel
  Rect row;     // the action row panel
};

// None without a selection, while a new selection is dragged, or for a
// selection narrower than 1 pt. Coordinates of the selection display.
std::optional<ToolbarLayout> layout_toolbar(const OverlayState& state);

// Whether a button at `frame` sits in the tool column: its origin lies in
// the column, edges included.
bool in_tool_column(const ToolbarLayout& layout, Rect frame);

// The kind of the first button whose frame holds p (edges included), or
// kNoToolbarButton.
uint8_t toolbar_button_at(const ToolbarLayout& layout, Point p);

struct ColorPopupFrame {
  Rect popup;
  std::array<Rect, 8> cells;  // cell i shows palette colour i
};

// The colour popup beside the tool column, kept inside `box` (the
// display's area). The hit test and the drawing share it.
ColorPopupFrame color_popup_frame(const ToolbarLayout& layout, Rect box);

struct ColorPopupHit {
  enum Kind { Unavailable, Outside, Swatch } kind = Unavailable;
  uint64_t swatch = 0;  // palette index when kind is Swatch
  friend bool operator==(const ColorPopupHit&, const ColorPopupHit&) = default;
};

ColorPopupHit hit_color_popup(const OverlayState& state, Point p);

}  // namespace kv
