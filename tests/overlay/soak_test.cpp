// A long random walk of mouse, key and wheel events over the two test
// displays, with the fake clock running so that every timer fires. Each
// returned code goes to the real dispatcher (a closed or finished overlay is
// opened again at once), and the state's invariants are checked after every
// event.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/service.h"
#include "base/text.h"
#include "overlay/editor/annotations.h"
#include "overlay/editor/dispatch.h"
#include "overlay/editor/finish_selection.h"
#include "overlay/editor/keyboard.h"
#include "overlay/editor/mouse.h"
#include "overlay/editor/selection_output.h"
#include "overlay/editor/text_entry.h"
#include "overlay/editor/toolbar_layout.h"
#include "overlay/editor/window_highlight.h"
#include "overlay_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kv {
namespace {

using A = OverlayAction;

// 25000 events for each of four seeds gives 100000 events per run. Fixed seeds replay the same
// walk under the same standard library.
constexpr int kEventsPerSeed = 25000;
const uint64_t kSeeds[] = {1, 7, 42, 2024};

// Counts how often the walk reached each interesting situation; the test sums these over the seeds
// and requires minimums at the end.
struct Coverage {
  int closes = 0, finishes = 0, outcomes = 0, marks = 0, undos = 0, redos = 0, steps = 0, texts = 0, picks = 0,
      resizes = 0, moves = 0, glides = 0, swatches = 0, notices = 0;
};

class Soak {
 public:
  // The first overlay is opened at once, so step() always finds a state in the slot. The
  // destructor empties the slot, so later tests start with no overlay.
  explicit Soak(uint64_t seed) : rng_(seed) { open(); }
  ~Soak() {
    auto m = overlay_slot().borrow_mut("overlay");
    m.value().reset();
  }

  void run(int events) {
    for (int i = 0; i < events; ++i) {
      step();
      // Stops early after a fatal failure or more than 20 failures, since after that each event
      // would add more reports of the same fault.
      if (::testing::Test::HasFatalFailure() || failures_ > 20) return;
    }
  }

  Coverage coverage;

 private:
  // ---- the dispatcher -------------------------------------------------
  void open() {
    auto m = overlay_slot().borrow_mut("overlay");
    const CaptureIntent intents[] = {CaptureIntent::Text, CaptureIntent::Pin, CaptureIntent::Scroll};
    // About 85% of overlays capture an area; the rest get one of the three other intents, chosen
    // evenly.
    OverlayState s = testing::make_test_state(chance(0.85) ? CaptureIntent::Area : intents[pick(3)]);
    s.mouse_display = pick(2);
    // The mouse starts at a random point on a random display. The selection display follows it,
    // and the colour index and stroke width start at random legal values, so the invariants hold
    // from the first event.
    s.mouse = random_point(s, s.mouse_display);
    s.selection_display = s.mouse_display;
    s.color_index = pick(8);
    const double widths[] = {1, 3, 3.5, 20};
    s.stroke_width = widths[pick(4)];
    m.value() = std::move(s);
    // Computes the hover highlight for the starting mouse position, as a freshly opened overlay
    // would show it.
    refresh_window_highlight(*m);
    // A new overlay starts with no button held, whatever the previous walk was doing.
    pressed_ = false;
  }

  // The dispatcher, then a fresh overlay when it closed this one.
  void apply(A code) {
    // A code closes the overlay exactly when it is Close or a finishing code; any other code must
    // be Redraw, Nothing or NotHandled.
    const bool closes = code == A::Close || is_finishing(code);
    if (!closes && code != A::Redraw && code != A::Nothing && code != A::NotHandled)
      fail("unknown code " + std::to_string(int(code)));
    perform_overlay_action(code);
    // The slot's emptiness must match the code. If the code should have closed the overlay but
    // left it open, there is nothing to reopen, so the walk goes on with it.
    if (overlay_slot().has_value() == closes) {
      fail("code " + std::to_string(int(code)) + (closes ? " left the overlay open" : " closed the overlay"));
      if (overlay_slot().has_value()) return;
    }
    if (overlay_slot().has_value()) return;
    // These two counts also drive generation_changed, which is how step() learns that before and
    // after belong to different overlays.
    ++(code == A::Close ? coverage.closes : coverage.finishes);
    open();
  }

  static bool is_finishing(A code) {
    return code == A::Copy || code == A::SaveWithPanel || code == A::SaveToFolder || code == A::Pin ||
           code == A::RecognizeText || code == A::ScrollingCapture;
  }

  // Makes stand-in images for every finished selection and checks what
  // reaches the outcomes: whole device pixels inside the display, and the
  // overlay already closed.
  class Output : public SelectionOutput {
   public:
    explicit Output(Soak& soak) : soak_(soak) {}
    // Scales the snapped selection to device pixels. Each edge must be a whole pixel and lie
    // inside the screenshot. At scale 2 a selection at x 10.5 gives 21 px and passes, while x 10.3
    // would give 20.6 px and fail.
    std::optional<SelectionImages> make_images(const ImageRef& screenshot, const SelectionToFinish& s) override {
      const Rect px{s.snapped.x * s.scale, s.snapped.y * s.scale, s.snapped.width * s.scale,
                    s.snapped.height * s.scale};
      for (double v : {px.x, px.y, px.width, px.height})
        if (v != std::round(v)) soak_.fail("a finished selection off the device pixels: " + describe(px));
      if (px.x < 0 || px.y < 0 || px.x + px.width > screenshot->width() || px.y + px.height > screenshot->height())
        soak_.fail("a finished selection outside its screenshot: " + describe(px));
      return SelectionImages{screenshot, screenshot};
    }
    void copy(ImageRef) override { outcome(); }
    void save_with_panel(ImageRef) override { outcome(); }
    void save_to_folder(ImageRef) override { outcome(); }
    void pin(ImageRef, Rect, double) override { outcome(); }
    void recognize_text(ImageRef, double) override { outcome(); }
    void start_scroll_capture(Rect, double) override { outcome(); }

   private:
    // Every outcome must run after the overlay has left the slot.
    void outcome() {
      ++soak_.coverage.outcomes;
      if (overlay_slot().has_value()) soak_.fail("an outcome ran with the overlay open");
    }
    Soak& soak_;
  };

  // ---- random events --------------------------------------------------
  uint64_t pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

  // Aims points where the state is interesting. About 20% land near the selection's corners, edge
  // middles and centre, about 20% on the toolbar or the colour popup, about 20% over the windows,
  // and the rest anywhere on the display or up to 60 pt beyond it. When the selection or the
  // toolbar is not on display d, the draw falls through to the later kinds.
  Point random_point(const OverlayState& s, uint64_t d) {
    const Size size{s.displays[d].info.frame_width, s.displays[d].info.frame_height};
    const uint64_t kind = pick(10);
    if (kind < 2 && s.selection && s.selection_display == d) {
      // Near the selection's corners, edges and middle.
      const Rect r = *s.selection;
      const double xs[] = {r.x, r.x + r.width / 2, r.x + r.width};
      const double ys[] = {r.y, r.y + r.height / 2, r.y + r.height};
      return {xs[pick(3)] + uniform(-9, 9), ys[pick(3)] + uniform(-9, 9)};
    }
    if (kind < 4 && s.selection_display == d) {
      if (auto layout = layout_toolbar(s)) {
        if (s.color_popup_open && chance(0.5)) {
          const auto f = color_popup_frame(*layout, {0, 0, size.width, size.height});
          // The popup's eight cells are hit with 2 pt of slack before each cell and up to 26 pt
          // past its origin.
          const Rect c = f.cells[pick(8)];
          return {c.x + uniform(-2, 26), c.y + uniform(-2, 26)};
        }
        // Seldom the quit, close and finishing buttons, or every walk ends
        // within a few presses.
        const int i = chance(0.85) ? static_cast<int>(pick(11)) : 11 + static_cast<int>(pick(8));
        const Rect b = layout->buttons[i].frame;
        // Above index 12, 70% of the aims are moved 20 pt up and left of the button's origin,
        // which makes those buttons rarer still.
        if (i > 11 && i != 12 && chance(0.7)) return {b.x - 20, b.y - 20};
        return {b.x + uniform(0, 32), b.y + uniform(0, 32)};
      }
    }
    if (kind < 6) return {uniform(50, 1300), uniform(50, 800)};  // over the windows
    // The 60 pt margin sends some events beyond the display's edges, so clamping is tested too.
    return {uniform(-60, size.width + 60), uniform(-60, size.height + 60)};
  }

  uint64_t flags() {
    uint64_t f = 0;
    if (chance(0.2)) f |= kModifierShift;
    return f;
  }

  // 12% command keys, with z as four of the eight letters, 10% of them turned into Escape, and
  // shift added 40% of the time. Otherwise: 50% plain letters and digits, 3% Return, 1% keypad
  // Enter, 3% Escape, 8% Backspace, 20% arrows and 15% other texts, each with shift 20% of the
  // time.
  KeyEvent random_key() {
    KeyEvent k;
    if (chance(0.12)) {
      // Command keys: mostly undo and redo, which need both modifiers.
      static const char kCommandLetters[] = "zzzzcasq";
      // sizeof minus one leaves out the string literal's terminator.
      const char c = kCommandLetters[pick(sizeof kCommandLetters - 1)];
      k.characters = k.characters_ignoring_modifiers = std::string(1, c);
      if (chance(0.1)) k.key_code = kKeyEscape, k.characters = k.characters_ignoring_modifiers = "\x1b";
      k.modifier_flags = kModifierCommand | (chance(0.4) ? kModifierShift : 0);
      return k;
    }
    const uint64_t kind = pick(100);
    static const char kLetters[] = "plaromhtbnuxfscz12345678 90[]q";
    if (kind < 50) {
      const char c = kLetters[pick(sizeof kLetters - 1)];
      k.characters = std::string(1, c);
      k.characters_ignoring_modifiers = k.characters;
    } else if (kind < 53) {
      k.key_code = kKeyReturn, k.characters = "\r", k.characters_ignoring_modifiers = "\r";
    } else if (kind < 54) {
      k.key_code = kKeyKeypadEnter, k.characters = "\x03", k.characters_ignoring_modifiers = "\x03";
    } else if (kind < 57) {
      k.key_code = kKeyEscape, k.characters = "\x1b", k.characters_ignoring_modifiers = "\x1b";
    } else if (kind < 65) {
      k.key_code = kKeyBackspace, k.characters = "\x7f", k.characters_ignoring_modifiers = "\x7f";
    } else if (kind < 85) {
      // One of four codes counting up from kKeyLeft. Half the time characters gets a text, while
      // characters_ignoring_modifiers stays empty.
      k.key_code = static_cast<uint16_t>(kKeyLeft + pick(4));
      if (chance(0.5)) k.characters = "\xEF\x9C\x80";
    } else {
      // A tab and other byte sequences, which the text-entry checks for UTF-8 and control
      // characters must survive.
      static const char* kTexts[] = {"\t", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\x9C\xA9", "\xC2\x85", "a\xFF",
                                     "\xE3\x80\x80", " "};
      k.characters = kTexts[pick(8)];
      k.characters_ignoring_modifiers = k.characters;
    }
    k.modifier_flags = flags();
    return k;
  }

  // Runs one handler on the state in the slot and applies its code.
  template <typename F>
  void handle(F&& handler) {
    // The exclusive borrow ends with this block, before apply, because reopening through open()
    // borrows the slot again.
    A code;
    {
      auto m = overlay_slot().borrow_mut("overlay");
      code = handler(*m);
    }
    apply(code);
  }

  void step() {
    // The state before the event, and whether a button was held, are kept for the transition
    // checks, since pressed_ may change during this step.
    const OverlayState before = snapshot();
    const bool was_pressed = pressed_;
    const uint64_t r = pick(100);
    // With a button held: 60% drags, 15% releases, and the rest fall through to keys, wheel or
    // timers. With no button held: 35% moves and 23% presses. Then, from any state, keys take up
    // to 88, the wheel the next 6% and timers the last 6%.
    if (pressed_ && r < 60) {
      const Point p = random_point(before, press_display_);
      // last_event_ is quoted in the selection failure message of check_invariants.
      last_event_ = "drag on " + std::to_string(press_display_) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + " drag mode " + std::to_string(int(before.drag.mode));
      handle([&](OverlayState& s) { return overlay_mouse_dragged(s, press_display_, testing::mouse_at(p.x, p.y, flags())); });
    } else if (pressed_ && r < 75) {
      const Point p = random_point(before, press_display_);
      pressed_ = false;
      last_event_ = "up on " + std::to_string(press_display_) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + " drag mode " + std::to_string(int(before.drag.mode));
      handle([&](OverlayState& s) { return overlay_mouse_up(s, press_display_, testing::mouse_at(p.x, p.y, flags())); });
    } else if (!pressed_ && r < 35) {
      const uint64_t d = pick(2);
      const Point p = random_point(before, d);
      handle([&](OverlayState& s) { return overlay_mouse_moved(s, d, testing::mouse_at(p.x, p.y)); });
    } else if (!pressed_ && r < 58) {
      // 80% of presses land on the selection's display, where its handles and toolbar are.
      const uint64_t d = chance(0.8) ? before.selection_display : pick(2);
      const Point p = random_point(before, d);
      pressed_ = true;
      press_display_ = d;
      last_event_ = "down on " + std::to_string(d) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
      handle([&](OverlayState& s) { return overlay_mouse_down(s, d, testing::mouse_at(p.x, p.y, flags())); });
    } else if (r < 88) {
      const KeyEvent k = random_key();
      last_event_ = "key " + std::to_string(k.key_code) + " '" + k.characters_ignoring_modifiers + "' flags " + std::to_string(k.modifier_flags) + " sel display " + std::to_string(before.selection_display) + " mouse display " + std::to_string(before.mouse_display);
      // Command keys come as a key equivalent first, and again through
      // keyDown when that did not take them.
      A code = A::NotHandled;
      // This borrow ends with the if block, so apply or handle can take the slot again.
      if (k.modifier_flags & kModifierCommand) {
        auto m = overlay_slot().borrow_mut("overlay");
        code = overlay_perform_key_equivalent(*m, before.mouse_display, k);
      }
      if (code != A::NotHandled) {
        apply(code);
      } else {
        handle([&](OverlayState& s) { return overlay_key_down(s, before.mouse_display, k); });
      }
    } else if (r < 94) {
      // The wheel deltas include NaN and infinity, which must not leave the stroke width off its
      // range or its 0.5 grid.
      const double deltas[] = {0.5, 1, -1, 3, -2, -0.9, NAN, INFINITY};
      ScrollEvent e;
      e.scrolling_delta_y = deltas[pick(8)];
      handle([&](OverlayState& s) { return overlay_scroll_wheel(s, 0, e); });
    } else {
      // 70% of the time the clock moves a single highlight tick; otherwise it moves a random span
      // long enough to let notices expire.
      platform_.timers.advance(chance(0.7) ? kHighlightTick : uniform(0.05, 1.5));
    }
    // When the overlay was replaced, before and after describe different overlays, so only the
    // invariants are checked. This call must happen on every step to keep reopen_count_ in step.
    const bool reopened = generation_changed(before);
    const OverlayState after = snapshot();
    if (!reopened) {
      check_transition(before, after, was_pressed);
      if (after.drag.mode != before.drag.mode) {
        coverage.resizes += after.drag.mode == DragModeKind::Resize;
        coverage.moves += after.drag.mode == DragModeKind::Move;
      }
      coverage.glides += after.hover.mode == HoverMode::Glide && before.hover.mode != HoverMode::Glide;
      coverage.swatches += after.color_index != before.color_index && before.color_popup_open;
      // A pick is a new-selection drag that ends with a selection where there was none or one
      // under 3 pt on a side.
      coverage.picks += before.drag.mode == DragModeKind::NewSelection && after.drag.mode == DragModeKind::None &&
                        after.selection && (!before.selection || before.selection->width < 3 ||
                                            before.selection->height < 3);
    }
    check_invariants(after);
  }

  // A slot that is still borrowed or empty between events counts as a failure, and a fresh test
  // state stands in so the walk can go on. The copy takes, one field at a time, the fields that
  // the checks and random_point read.
  OverlayState snapshot() {
    auto m = overlay_slot().try_borrow();
    if (!m || !m->value()) {
      ADD_FAILURE() << "the overlay slot is busy or empty between events";
      ++failures_;
      return testing::make_test_state();
    }
    OverlayState copy;
    const OverlayState& s = **m;
    copy.selection = s.selection, copy.hover = s.hover, copy.displays = s.displays, copy.windows = s.windows;
    copy.annotations = s.annotations, copy.redo = s.redo, copy.notice = s.notice, copy.text_origin = s.text_origin;
    copy.text_entry = s.text_entry, copy.drawing = s.drawing, copy.drag = s.drag;
    copy.selection_display = s.selection_display, copy.color_index = s.color_index;
    copy.stroke_width = s.stroke_width, copy.mouse_display = s.mouse_display, copy.mouse = s.mouse;
    copy.notice_generation = s.notice_generation, copy.animating = s.animating;
    copy.color_popup_open = s.color_popup_open, copy.magnifier = s.magnifier, copy.intent = s.intent;
    copy.tool = s.tool, copy.hovered_button = s.hovered_button;
    return copy;
  }

  // A fresh overlay replaced the old one (close or finish).
  bool generation_changed(const OverlayState& before) {
    // closes and finishes rise only in apply when an overlay is reopened, so a difference from the
    // last count means at least one reopening happened during this step.
    const bool changed = reopen_count_ != (coverage.closes + coverage.finishes);
    reopen_count_ = coverage.closes + coverage.finishes;
    return changed;
  }

  // ---- checks ---------------------------------------------------------
  void fail(const std::string& what) {
    ADD_FAILURE() << what;
    ++failures_;
  }

  static std::string describe(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }

  // Finite values, no negative size, inside the frame, with 1e-9 of slack on the far edges so that
  // rounding in the edge sums does not fail a selection touching the border.
  static bool inside_display(const Rect& r, const Size& d) {
    const double eps = 1e-9;
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width >= 0 && r.height >= 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= d.width + eps &&
           r.y + r.height <= d.height + eps;
  }

  void check_invariants(const OverlayState& s) {
    // Every borrow taken during an event must have ended before the checks run.
    if (overlay_slot().is_borrowed()) fail("slot left borrowed");
    if (s.color_index > 7) fail("colour index above 7");
    if (!std::isfinite(s.stroke_width) || s.stroke_width < 1 || s.stroke_width > 20)
      fail("stroke width out of range: " + std::to_string(s.stroke_width));
    // Doubling a width on the 0.5 grid gives a whole number: 3.5 gives 7 and passes, 3.25 gives
    // 6.5 and fails.
    if (std::fmod(s.stroke_width * 2, 1) != 0) fail("stroke width off the 0.5 grid");
    // The remaining checks index displays with these values, so they stop here.
    if (s.selection_display >= s.displays.size() || s.mouse_display >= s.displays.size()) {
      fail("display index out of range");
      return;
    }
    if (static_cast<uint8_t>(s.tool) > 10) fail("tool out of range");
    if (s.selection) {
      const Size d{s.displays[s.selection_display].info.frame_width, s.displays[s.selection_display].info.frame_height};
      if (!inside_display(*s.selection, d))
        fail("selection leaves its display: " + describe(*s.selection) + " on " + std::to_string(s.selection_display) +
             " after " + last_event_);
    }
    if (s.drawing) {
      if (s.drag.mode != DragModeKind::Drawing) fail("a mark is being drawn outside a drawing drag");
      if (s.drawing->kind == AnnotationKind::Text || s.drawing->kind == AnnotationKind::NumberedStep)
        fail("text or step in drawing");
    }
    if (s.drag.mode == DragModeKind::Resize && s.drag.handle == SelectionHandle::None) fail("resize without handle");
    if (s.text_entry) {
      if (s.tool != Tool::Text) fail("a text entry outside the text tool");
      if (!is_valid_utf8(*s.text_entry)) fail("text entry is not UTF-8");
      for (unsigned char c : *s.text_entry)
        if (c < 32 && c != '\n') fail("control character typed");
    }
    if (s.hovered_button != kNoToolbarButton && (s.hovered_button < 1 || s.hovered_button > 19))
      fail("hovered button kind out of range");
    if (s.hover.mode != HoverMode::None) {
      if (s.hover.display_index >= s.displays.size() || s.hover.window_index >= s.windows.size()) {
        fail("highlight indices out of range");
      } else {
        const auto& info = s.displays[s.hover.display_index].info;
        if (!inside_display(s.hover.rect, {info.frame_width, info.frame_height})) fail("highlight off its display");
      }
      // Checked as a negated range, so that a NaN radius fails too.
      if (!(s.hover.corner_radius >= 3 && s.hover.corner_radius <= 34)) fail("corner radius out of range");
      // A highlight may be shown only while there is no selection and no tool.
      if (s.selection || s.tool != Tool::None) fail("highlight shown with a selection or a tool");
    }
    // An animation or a notice with no pending timer would never end.
    if ((s.animating || s.notice) && platform_.timers.pending() == 0) fail("animation or notice without a timer");
    for (const auto* list : {&s.annotations, &s.redo})
      for (const Annotation& a : *list) {
        if (static_cast<uint8_t>(a.kind) > 8) fail("annotation kind out of range");
        if (!(a.width >= 1 && a.width <= 20)) fail("annotation width out of range");
        if (a.kind == AnnotationKind::NumberedStep && a.number < 1) fail("step number 0");
        if (a.kind == AnnotationKind::Text && is_blank_text(a.text)) fail("blank text committed");
        bool palette = false;
        // Compares the whole colour value against each palette entry.
        for (const auto& p : kPalette) palette |= p.rgba == a.color;
        if (!palette) fail("annotation colour not from the palette");
      }
  }

  // How annotations and redo may change in one event.
  void check_transition(const OverlayState& b, const OverlayState& a, bool was_pressed) {
    const auto& A0 = b.annotations;
    const auto& R0 = b.redo;
    const auto& A1 = a.annotations;
    const auto& R1 = a.redo;
    if (A1 == A0 && R1 == R0) return;
    // Redo first: a redo of the only undone mark also looks like a new one.
    if (R0.size() == R1.size() + 1 && std::equal(R1.begin(), R1.end(), R0.begin()) && A1.size() == A0.size() + 1 &&
        std::equal(A0.begin(), A0.end(), A1.begin()) && A1.back() == R0.back()) {
      ++coverage.redos;
      return;
    }
    // A new mark adds one annotation after the old ones and clears redo.
    const bool prefix = A1.size() == A0.size() + 1 && std::equal(A0.begin(), A0.end(), A1.begin());
    if (prefix && R1.empty()) {  // a new mark
      const Annotation& m = A1.back();
      if (m.kind == AnnotationKind::NumberedStep) {
        ++coverage.steps;
        // A new step must take the number next_step_number gives for the previous marks.
        if (m.number != next_step_number(A0)) fail("step numbered out of turn");
      } else if (m.kind == AnnotationKind::Text) {
        ++coverage.texts;
      } else {
        ++coverage.marks;
        if (mark_too_small(m)) fail("a mark below its minimum size was kept");
        // Dragged marks must pass the minimum size and must come from a drawing that was in
        // progress before the event.
        if (!b.drawing) fail("a dragged mark came from nowhere");
      }
      return;
    }
    // Undo moves the last annotation to the end of the redo list.
    if (A0.size() == A1.size() + 1 && std::equal(A1.begin(), A1.end(), A0.begin()) && R1.size() == R0.size() + 1 &&
        std::equal(R0.begin(), R0.end(), R1.begin()) && R1.back() == A0.back()) {
      ++coverage.undos;
      return;
    }
    // Command-Z with text typed: the text is committed, then undone.
    if (A1 == A0 && R1.size() == 1 && R1[0].kind == AnnotationKind::Text && b.text_entry && !a.text_entry) return;
    fail("annotations changed in an unexpected way");
  }

  // Member order matters. The platform is built before everything else and destroyed last, and
  // output_installed_ installs output_ for the whole walk and is removed before output_ is
  // destroyed. The destructor body empties the slot while all of these still exist.
  testing::FakePlatform platform_;
  Output output_{*this};
  Service<SelectionOutput>::Scoped output_installed_{&output_};
  std::mt19937_64 rng_;
  bool pressed_ = false;
  uint64_t press_display_ = 0;
  int reopen_count_ = 0;
  int failures_ = 0;
  std::string last_event_;
};

// Closing writes the colour and width to the settings file: in a private
// HOME.
class OverlaySoak : public testing::TempHome {};

// Each seed runs a full walk, and the test stops at the first seed that fails. The coverage counts
// are summed over the seeds.
TEST_F(OverlaySoak, RandomEventsKeepTheInvariants) {
  Coverage total;
  for (uint64_t seed : kSeeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Soak soak(seed);
    soak.run(kEventsPerSeed);
    // Once a walk fails, the coverage minimums would only add noise.
    if (HasFailure()) return;
    const Coverage& c = soak.coverage;
    total.closes += c.closes, total.finishes += c.finishes, total.outcomes += c.outcomes;
    total.marks += c.marks, total.undos += c.undos;
    total.redos += c.redos, total.steps += c.steps, total.texts += c.texts;
    total.resizes += c.resizes, total.moves += c.moves, total.glides += c.glides, total.swatches += c.swatches;
    total.picks += c.picks;
  }
  // The walk must reach the interesting places, or it proves little.
  EXPECT_GT(total.closes, 10);
  EXPECT_GT(total.finishes, 10);
  EXPECT_GT(total.outcomes, 10);
  EXPECT_GT(total.marks, 10);
  EXPECT_GT(total.undos, 5);
  EXPECT_GT(total.redos, 2);
  EXPECT_GT(total.steps, 5);
  EXPECT_GT(total.texts, 2);
  EXPECT_GT(total.resizes, 5);
  EXPECT_GT(total.moves, 5);
  EXPECT_GT(total.glides, 5);
  EXPECT_GT(total.swatches, 2);
  EXPECT_GT(total.picks, 5);
  // Prints the totals so that the walk's reach is visible in the test output.
  std::printf("closes %d finishes %d outcomes %d marks %d undos %d redos %d steps %d texts %d resizes %d moves %d "
              "glides %d swatches %d picks %d\n",
              total.closes, total.finishes, total.outcomes, total.marks, total.undos, total.redos, total.steps,
              total.texts, total.resizes, total.moves, total.glides, total.swatches, total.picks);
}

}  // namespace
}  // namespace kv
