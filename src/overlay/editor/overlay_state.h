// Everything the open overlay knows, and the slot that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/slot.h"
#include "capture/capture_types.h"
#include "image/pixel_buffer.h"
#include "overlay/editor/frame_parts.h"
#include "platform/image.h"

namespace kv {

class Panel;
class View;

enum class Tool : uint8_t {
  None = 0,
  Pen = 1,
  Line = 2,
  Arrow = 3,
  Rectangle = 4,
  Ellipse = 5,
  Marker = 6,
  Text = 7,
  Pixelate = 8,
  NumberedStep = 9,
  Ruler = 10,
};

// Tools 1 to 9 draw marks and act only inside a selection.
inline bool is_drawing_tool(Tool t) { return t >= Tool::Pen && t <= Tool::NumberedStep; }

enum class AnnotationKind : uint8_t {
  Pen = 0,
  Marker = 1,
  Line = 2,
  Arrow = 3,
  Rectangle = 4,
  Ellipse = 5,
  Text = 6,
  Pixelate = 7,
  NumberedStep = 8,
};

struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 1;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PaletteColor {
  const char* name;
  Rgba rgba;
};

inline constexpr PaletteColor kPalette[8] = {
    {"Red", {1.0, 0.231, 0.188, 1.0}},   {"Orange", {1.0, 0.584, 0.0, 1.0}},
    {"Yellow", {1.0, 0.8, 0.0, 1.0}},    {"Green", {0.204, 0.78, 0.349, 1.0}},
    {"Blue", {0.0, 0.478, 1.0, 1.0}},    {"Purple", {0.686, 0.322, 0.871, 1.0}},
    {"Black", {0.0, 0.0, 0.0, 1.0}},     {"White", {1.0, 1.0, 1.0, 1.0}},
};

// The palette row `index`; an index above 7 is a fatal error.
const PaletteColor& palette_color(uint64_t index);

// One mark on the selection. Which payload fields count depends on kind:
// points (pen, marker); start and end (line, arrow, rectangle, ellipse,
// pixelate; an arrow's tip is at end); text and origin (text); center and
// number (numbered step).
struct Annotation {
  AnnotationKind kind = AnnotationKind::Pen;
  std::vector<Point> points;
  Point start, end;
  std::string text;
  Point origin;
  Point center;
  uint32_t number = 0;
  Rgba color;
  double width = 3;
  friend bool operator==(const Annotation&, const Annotation&) = default;
};

enum class HoverMode : uint64_t { FadeIn = 0, Glide = 1, None = 2 };

struct HoverHighlight {
  HoverMode mode = HoverMode::None;
  Rect from_rect;
  double start_time = 0;  // monotonic seconds
  uint64_t display_index = 0;
  uint64_t window_index = 0;
  Rect rect;
  double corner_radius = 0;
};

enum class DragModeKind : uint8_t { None = 0, NewSelection = 1, Move = 2, Resize = 3, Drawing = 4 };

enum class SelectionHandle : uint8_t {
  Top = 0,
  Bottom = 1,
  Right = 2,
  Left = 3,
  TopRight = 4,
  TopLeft = 5,
  BottomRight = 6,
  BottomLeft = 7,
  None = 255,
};

struct DragMode {
  DragModeKind mode = DragModeKind::None;
  Point start;        // new selection, move
  Rect start_rect;    // move, resize
  SelectionHandle handle = SelectionHandle::None;  // resize
};

// One display of the open overlay.
struct DisplayCapture {
  ImageRef image;  // the frozen screenshot
  DisplayInfo info;
  // Decoded on first use: not yet tried (outer empty), unavailable
  // (inner empty), or the pixels. A cache of what `image` holds, so drawing,
  // which only reads the state, may fill it.
  mutable std::optional<std::optional<PixelBuffer>> pixels;
};

// The pixels of a display, decoding them on first use; a failed decode is
// never retried.
const std::optional<PixelBuffer>& cached_pixel_buffer(const DisplayCapture& display);

// What a handler asks the dispatcher to do next.
enum class OverlayAction : uint8_t {
  Copy = 0,
  SaveWithPanel = 1,
  SaveToFolder = 2,
  Pin = 3,
  RecognizeText = 4,
  ScrollingCapture = 5,
  Nothing = 6,
  Redraw = 7,
  Close = 9,
  NotHandled = 255,
};

constexpr uint8_t kNoToolbarButton = 255;

struct OverlayState {
  std::optional<Rect> selection;
  HoverHighlight hover;
  std::vector<DisplayCapture> displays;
  std::vector<std::shared_ptr<Panel>> panels;
  std::vector<std::shared_ptr<View>> views;
  std::vector<WindowInfo> windows;
  bool windows_listed = true;  // false: the window system tells none, none to pick
  std::vector<Annotation> annotations;
  std::vector<Annotation> redo;
  std::optional<std::string> notice;
  Point text_origin;
  std::optional<std::string> text_entry;
  std::optional<Annotation> drawing;
  DragMode drag;
  uint64_t selection_display = 0;
  uint64_t color_index = 0;
  double stroke_width = 3;
  uint64_t mouse_display = 0;
  Point mouse;
  uint64_t notice_generation = 0;
  bool animating = false;
  bool color_popup_open = false;
  bool magnifier = true;
  CaptureIntent intent = CaptureIntent::Area;
  Tool tool = Tool::None;
  uint8_t hovered_button = kNoToolbarButton;
  // What each view shows, or has been asked to show: the parts of its last
  // frame, by display, so that the next redraw repaints only what changed.
  // Empty until the views are shown, or when a redraw could only read the
  // state: the views are then drawn whole.
  mutable std::vector<FrameLayout> shown;
};

// The one overlay of the process.
Slot<OverlayState>& overlay_slot();

}  // namespace kv
