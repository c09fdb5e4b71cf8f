// Key commands: one table of (state, key) -> (code, changed fields).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "overlay/editor/keyboard.h"
#include "overlay_fixture.h"
#include "settings/settings_testing.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::key_event;
using testing::letter_key;
using testing::make_test_state;
using A = OverlayAction;

// Short names for the modifier flags that rows combine, such as kCmd | kShift for Command-Shift-Z.
constexpr uint64_t kCmd = kModifierCommand, kShift = kModifierShift;

// Keys read the shortcut of the settings: the defaults here, whatever the
// home folder holds.
class OverlayKeys : public ::testing::Test {
 protected:
  // TearDown drops the test settings, so a shortcut chosen in one test does not carry into the
  // next.
  void SetUp() override { set_settings_for_testing(default_settings()); }
  void TearDown() override { reset_settings_for_testing(); }
  // Replaces only the hotkey in a fresh copy of the defaults. The key functions pick up the change
  // on their next call, so a test can switch shortcuts between keys on the same state.
  void choose_shortcut(std::string_view id) {
    Settings s = default_settings();
    s.hotkey = id;
    set_settings_for_testing(s);
  }
};

// The fields a key can change.
struct Fields {
  std::optional<Rect> selection;
  uint64_t selection_display = 0;
  Tool tool = Tool::None;
  uint64_t color_index = 0;
  double stroke_width = 0;
  bool popup = false;
  std::optional<std::string> text_entry;
  std::vector<std::string> annotations;  // the text of each mark ("" for others)
  std::vector<std::string> redo;
  std::optional<std::string> notice;
  // Defaulted equality compares every field, so a row fails if the key changes anything its expect
  // did not list.
  friend bool operator==(const Fields&, const Fields&) = default;
};

// Lets gtest print a Fields value readably when an EXPECT_EQ fails; the tool is printed as its
// integer value.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "{sel ";
  if (f.selection)
    *os << f.selection->x << "," << f.selection->y << "," << f.selection->width << "," << f.selection->height;
  else
    *os << "none";
  *os << " on " << f.selection_display << ", tool " << int(f.tool) << ", color " << f.color_index << ", width "
      << f.stroke_width << ", popup " << f.popup << ", entry " << (f.text_entry ? "\"" + *f.text_entry + "\"" : "none")
      << ", marks [";
  for (auto& a : f.annotations) *os << "\"" << a << "\" ";
  *os << "], redo [";
  for (auto& a : f.redo) *os << "\"" << a << "\" ";
  *os << "], notice " << (f.notice ? *f.notice : "none") << "}";
}

// Copies the key-changeable fields in the order of Fields' members, then reduces each mark and
// each redo entry to its text, so rows can name marks by their text alone.
Fields fields_of(const OverlayState& s) {
  Fields f{s.selection, s.selection_display, s.tool, s.color_index, s.stroke_width, s.color_popup_open,
           s.text_entry, {}, {}, s.notice};
  for (auto& a : s.annotations) f.annotations.push_back(a.text);
  for (auto& a : s.redo) f.redo.push_back(a.text);
  return f;
}

// A text mark with only its kind and text set; rows use empty ones where only the number of marks
// matters.
Annotation text_mark(std::string text) {
  Annotation a;
  a.kind = AnnotationKind::Text;
  a.text = std::move(text);
  return a;
}

// The base state of every row: a selection on display 0, the pointer on
// display 1, no tool, nothing drawn.
OverlayState base_state() {
  // The pointer's display differs from the selection's, so a row such as Command-A shows which
  // display a command acts on.
  OverlayState s = make_test_state();
  s.selection_display = 0;
  s.selection = Rect{400, 200, 600, 300};
  s.mouse_display = 1;
  return s;
}

// A row passes when overlay_key_down on the set-up state returns `code` and leaves the state equal
// to a snapshot taken after setup, with expect's edits applied.
struct Row {
  const char* name;
  std::function<void(OverlayState&)> setup;
  KeyEvent key;
  A code;
  std::function<void(Fields&)> expect;  // the changes from the state after setup
};

void no_selection(OverlayState& s) { s.selection.reset(); }
// The text tool part way through typing "ab", at a point inside the base selection.
void typing(OverlayState& s) {
  s.tool = Tool::Text;
  s.text_entry = "ab";
  s.text_origin = {500, 300};
}
// An expect that changes nothing: the key must leave every field as it was.
void nothing(Fields&) {}

// Sends `chars` as both text arguments of key_event; the default is empty, for keys that carry no
// text.
KeyEvent code_key(uint16_t code, std::string chars = "", uint64_t flags = 0) {
  return key_event(code, chars, chars, flags);
}
const std::string kUp = "\xEF\x9C\x80", kRight = "\xEF\x9C\x83", kHome = "\xEF\x9C\xA9";  // U+F700, U+F703, U+F729

TEST_F(OverlayKeys, Table) {
  // While typing, Return, Enter and Escape all commit the entry as a mark. Backspace removes the
  // last character even when it spans several bytes; control characters, arrows, Home and forward
  // delete add nothing; invalid bytes are dropped and the rest kept. Command keys commit first and
  // then act: Command-Z commits "ab" and at once undoes it into redo. Undo and redo move the last
  // mark: marks 1, 2 undo to 1 with redo 2, and a redo list of 3, 2 gives back 2 first.
  const Row rows[] = {
      // Typing into a text entry: every key edits the text and answers 7.
      {"type a letter", typing, letter_key('c'), A::Redraw, [](Fields& f) { f.text_entry = "abc"; }},
      {"tool letters type too", typing, letter_key('p', kShift), A::Redraw, [](Fields& f) { f.text_entry = "abp"; }},
      {"type non-ASCII", typing, key_event(kKeyOther, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "e"), A::Redraw,
       [](Fields& f) { f.text_entry = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; }},
      {"Shift-Return adds a line", typing, code_key(kKeyReturn, "\r", kShift), A::Redraw,
       [](Fields& f) { f.text_entry = "ab\n"; }},
      {"Return commits", typing, code_key(kKeyReturn, "\r"), A::Redraw,
       [](Fields& f) { f.text_entry.reset(), f.annotations = {"ab"}; }},
      {"Enter commits", typing, code_key(kKeyKeypadEnter, "\r"), A::Redraw,
       [](Fields& f) { f.text_entry.reset(), f.annotations = {"ab"}; }},
      {"Escape commits, not discards", typing, code_key(kKeyEscape, "\x1b"), A::Redraw,
       [](Fields& f) { f.text_entry.reset(), f.annotations = {"ab"}; }},
      {"Backspace removes one character",
       [](OverlayState& s) { typing(s), s.text_entry = "a\xC3\xA9"; }, code_key(kKeyBackspace, "\x7f"), A::Redraw,
       [](Fields& f) { f.text_entry = "a"; }},
      {"Backspace on an empty entry", [](OverlayState& s) { typing(s), s.text_entry = ""; },
       code_key(kKeyBackspace, "\b"), A::Redraw, nothing},
      {"Tab adds nothing", typing, code_key(kKeyOther, "\t"), A::Redraw, nothing},
      {"C1 control adds nothing", typing, code_key(kKeyOther, "\xC2\x85"), A::Redraw, nothing},
      {"an arrow types nothing", typing, code_key(kKeyRight, kRight), A::Redraw, nothing},
      {"an arrow without text", typing, code_key(kKeyUp), A::Redraw, nothing},
      {"Home types nothing", typing, code_key(kKeyOther, kHome), A::Redraw, nothing},
      {"forward delete types nothing", typing, code_key(kKeyOther, "\x7f"), A::Redraw, nothing},
      {"invalid UTF-8 is dropped", typing, code_key(kKeyOther, "x\xFFy"), A::Redraw,
       [](Fields& f) { f.text_entry = "abxy"; }},
      {"Command-Z commits, then undoes the text", typing, letter_key('z', kCmd), A::Redraw,
       [](Fields& f) { f.text_entry.reset(), f.redo = {"ab"}; }},
      {"Command-C commits and copies", typing, letter_key('c', kCmd), A::Copy,
       [](Fields& f) { f.text_entry.reset(), f.annotations = {"ab"}; }},
      {"Command-Escape commits, then closes: a drawing tool with marks", typing, code_key(kKeyEscape, "\x1b", kCmd),
       A::Close,
       [](Fields& f) { f.text_entry.reset(), f.annotations = {"ab"}; }},

      // Escape backs out one step at a time.
      {"Escape closes the popup first",
       [](OverlayState& s) {
         // Escape backs out the popup before anything else: here it only closes the popup, though
         // the pen and its marks would make a plain Escape close the overlay, as the next row
         // shows.
         s.color_popup_open = true, s.tool = Tool::Pen;
         s.annotations = {text_mark(""), text_mark("")};
       },
       code_key(kKeyEscape), A::Redraw, [](Fields& f) { f.popup = false; }},
      {"then closes with a drawing tool and marks",
       [](OverlayState& s) { s.tool = Tool::Pen, s.annotations = {text_mark(""), text_mark("")}; },
       code_key(kKeyEscape), A::Close, nothing},
      {"a drawing tool without marks goes back to none", [](OverlayState& s) { s.tool = Tool::Pen; },
       code_key(kKeyEscape), A::Redraw, [](Fields& f) { f.tool = Tool::None; }},
      {"no tool: close", [](OverlayState&) {}, code_key(kKeyEscape), A::Close, nothing},
      {"the ruler goes back to none even with marks",
       [](OverlayState& s) { s.tool = Tool::Ruler, s.annotations = {text_mark("")}; }, code_key(kKeyEscape),
       A::Redraw, [](Fields& f) { f.tool = Tool::None; }},
      {"Command-Escape closes the popup", [](OverlayState& s) { s.color_popup_open = true; },
       code_key(kKeyEscape, "", kCmd), A::Redraw, [](Fields& f) { f.popup = false; }},

      // Command keys.
      {"Command-C copies", [](OverlayState&) {}, letter_key('c', kCmd), A::Copy, nothing},
      {"Command-Shift-C copies", [](OverlayState&) {}, letter_key('c', kCmd | kShift), A::Copy, nothing},
      {"Command-C without a selection", no_selection, letter_key('c', kCmd), A::NotHandled, nothing},
      {"Command-A selects the pointer's whole display", no_selection, letter_key('a', kCmd), A::Redraw,
       [](Fields& f) { f.selection = Rect{0, 0, 1920, 1080}, f.selection_display = 1; }},
      {"Command-A with a mark changes nothing", [](OverlayState& s) { s.annotations = {text_mark("m")}; },
       letter_key('a', kCmd), A::Redraw, nothing},
      {"Command-Z undoes", [](OverlayState& s) { s.annotations = {text_mark("1"), text_mark("2")}; },
       letter_key('z', kCmd), A::Redraw, [](Fields& f) { f.annotations = {"1"}, f.redo = {"2"}; }},
      {"Command-Shift-Z redoes",
       [](OverlayState& s) { s.annotations = {text_mark("1")}, s.redo = {text_mark("3"), text_mark("2")}; },
       letter_key('z', kCmd | kShift), A::Redraw, [](Fields& f) { f.annotations = {"1", "2"}, f.redo = {"3"}; }},
      {"Command-S saves with a panel", [](OverlayState&) {}, letter_key('s', kCmd), A::SaveWithPanel, nothing},
      {"Command-Shift-S saves to the folder", [](OverlayState&) {}, letter_key('s', kCmd | kShift), A::SaveToFolder,
       nothing},
      {"Command-S without a selection", no_selection, letter_key('s', kCmd), A::NotHandled, nothing},
      {"Command-Return", [](OverlayState&) {}, code_key(kKeyReturn, "\r", kCmd), A::NotHandled, nothing},
      {"Command-Q", [](OverlayState&) {}, letter_key('q', kCmd), A::NotHandled, nothing},
      {"Command with a key longer than a byte", [](OverlayState&) {}, key_event(kKeyOther, "\xC3\xA9", "\xC3\xA9", kCmd),
       A::NotHandled, nothing},

      // Return and Enter copy a selection.
      {"Return copies", [](OverlayState&) {}, code_key(kKeyReturn, "\r"), A::Copy, nothing},
      {"Enter copies", [](OverlayState&) {}, code_key(kKeyKeypadEnter, "\r"), A::Copy, nothing},
      {"Return without a selection", no_selection, code_key(kKeyReturn, "\r"), A::NotHandled, nothing},
      {"Shift-Return", [](OverlayState&) {}, code_key(kKeyReturn, "\r", kShift), A::NotHandled, nothing},

      // Arrows nudge the selection with no tool chosen.
      {"Right", [](OverlayState&) {}, code_key(kKeyRight), A::Redraw,
       [](Fields& f) { f.selection = Rect{401, 200, 600, 300}; }},
      {"Shift-Left", [](OverlayState&) {}, code_key(kKeyLeft, "", kShift), A::Redraw,
       [](Fields& f) { f.selection = Rect{390, 200, 600, 300}; }},
      {"Down is y + 1", [](OverlayState&) {}, code_key(kKeyDown), A::Redraw,
       [](Fields& f) { f.selection = Rect{400, 201, 600, 300}; }},
      {"Shift-Up", [](OverlayState&) {}, code_key(kKeyUp, "", kShift), A::Redraw,
       [](Fields& f) { f.selection = Rect{400, 190, 600, 300}; }},
      {"Shift-Right 5 pt from the edge stops there",
       [](OverlayState& s) { s.selection = Rect{835, 200, 600, 300}; }, code_key(kKeyRight, "", kShift), A::Redraw,
       [](Fields& f) { f.selection = Rect{840, 200, 600, 300}; }},
      {"a selection larger than the display is cut first",
       [](OverlayState& s) { s.selection = Rect{0, 0, 1600, 1000}; }, code_key(kKeyDown), A::Redraw,
       [](Fields& f) { f.selection = Rect{0, 0, 1440, 900}; }},
      {"an arrow with a tool", [](OverlayState& s) { s.tool = Tool::Pen; }, code_key(kKeyRight, kRight),
       A::NotHandled, nothing},
      {"an arrow without a selection", no_selection, code_key(kKeyLeft), A::NotHandled, nothing},

      // Letters: tools, colours, widths and outcomes.
      {"p chooses the pen", [](OverlayState& s) { s.color_popup_open = true; }, letter_key('p'), A::Redraw,
       [](Fields& f) { f.tool = Tool::Pen, f.popup = false; }},
      {"P with Shift too", [](OverlayState&) {}, key_event(kKeyOther, "P", "P", kShift), A::Redraw,
       [](Fields& f) { f.tool = Tool::Pen; }},
      {"p again deselects", [](OverlayState& s) { s.tool = Tool::Pen; }, letter_key('p'), A::Redraw,
       [](Fields& f) { f.tool = Tool::None; }},
      {"p without a selection only closes the popup",
       [](OverlayState& s) { no_selection(s), s.color_popup_open = true; }, letter_key('p'), A::Redraw,
       [](Fields& f) { f.popup = false; }},
      {"u without a selection chooses the ruler", no_selection, letter_key('u'), A::Redraw,
       [](Fields& f) { f.tool = Tool::Ruler; }},
      {"l", [](OverlayState&) {}, letter_key('l'), A::Redraw, [](Fields& f) { f.tool = Tool::Line; }},
      {"a", [](OverlayState&) {}, letter_key('a'), A::Redraw, [](Fields& f) { f.tool = Tool::Arrow; }},
      {"r", [](OverlayState&) {}, letter_key('r'), A::Redraw, [](Fields& f) { f.tool = Tool::Rectangle; }},
      {"o", [](OverlayState&) {}, letter_key('o'), A::Redraw, [](Fields& f) { f.tool = Tool::Ellipse; }},
      {"m", [](OverlayState&) {}, letter_key('m'), A::Redraw, [](Fields& f) { f.tool = Tool::Marker; }},
      {"h", [](OverlayState&) {}, letter_key('h'), A::Redraw, [](Fields& f) { f.tool = Tool::Marker; }},
      {"t", [](OverlayState&) {}, letter_key('t'), A::Redraw, [](Fields& f) { f.tool = Tool::Text; }},
      {"b", [](OverlayState&) {}, letter_key('b'), A::Redraw, [](Fields& f) { f.tool = Tool::Pixelate; }},
      {"n", [](OverlayState&) {}, letter_key('n'), A::Redraw, [](Fields& f) { f.tool = Tool::NumberedStep; }},
      {"m switches from the pen", [](OverlayState& s) { s.tool = Tool::Pen; }, letter_key('m'), A::Redraw,
       [](Fields& f) { f.tool = Tool::Marker; }},
      {"1 is red", [](OverlayState& s) { s.color_index = 5; }, letter_key('1'), A::Redraw,
       [](Fields& f) { f.color_index = 0; }},
      {"3 is yellow, the popup stays", [](OverlayState& s) { s.color_popup_open = true; }, letter_key('3'),
       A::Redraw, [](Fields& f) { f.color_index = 2; }},
      {"8 is white", [](OverlayState&) {}, letter_key('8'), A::Redraw, [](Fields& f) { f.color_index = 7; }},
      {"9", [](OverlayState&) {}, letter_key('9'), A::NotHandled, nothing},
      {"0", [](OverlayState&) {}, letter_key('0'), A::NotHandled, nothing},
      {"[ with a tool", [](OverlayState& s) { s.tool = Tool::Pen; }, letter_key('['), A::Redraw,
       [](Fields& f) { f.stroke_width = 2.5, f.notice = "Size 2.5"; }},
      {"] at 20 stays 20 and still shows it", [](OverlayState& s) { s.tool = Tool::Arrow, s.stroke_width = 20; },
       letter_key(']'), A::Redraw, [](Fields& f) { f.notice = "Size 20"; }},
      {"] at 3.5", [](OverlayState& s) { s.tool = Tool::NumberedStep, s.stroke_width = 3.5; }, letter_key(']'),
       A::Redraw, [](Fields& f) { f.stroke_width = 4, f.notice = "Size 4"; }},
      {"[ at 1 stays 1", [](OverlayState& s) { s.tool = Tool::Pen, s.stroke_width = 1; }, letter_key('['),
       A::Redraw, [](Fields& f) { f.notice = "Size 1"; }},
      {"] with the ruler", [](OverlayState& s) { s.tool = Tool::Ruler; }, letter_key(']'), A::Nothing, nothing},
      {"] with no tool", [](OverlayState&) {}, letter_key(']'), A::Nothing, nothing},
      {"x recognises text", [](OverlayState&) {}, letter_key('x'), A::RecognizeText, nothing},
      {"f pins", [](OverlayState&) {}, letter_key('f'), A::Pin, nothing},
      {"s scrolls", [](OverlayState&) {}, letter_key('s'), A::ScrollingCapture, nothing},
      {"x without a selection", no_selection, letter_key('x'), A::NotHandled, nothing},
      {"f without a selection", no_selection, letter_key('f'), A::NotHandled, nothing},
      {"s without a selection", no_selection, letter_key('s'), A::NotHandled, nothing},
      {"q", [](OverlayState&) {}, letter_key('q'), A::NotHandled, nothing},
      {"a key longer than a byte", [](OverlayState&) {}, key_event(kKeyOther, "\xC3\xA9", "\xC3\xA9"), A::NotHandled,
       nothing},
      {"a key without text", [](OverlayState&) {}, key_event(kKeyOther, "", ""), A::NotHandled, nothing},
  };
  // Each row gets a fresh platform and base state, so no row sees another's marks.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::FakePlatform platform;
    OverlayState s = base_state();
    row.setup(s);
    // The snapshot is taken after setup, so expect lists only what the key itself changes.
    Fields want = fields_of(s);
    row.expect(want);
    // Keys are sent to display 0, the selection's display; Command-A still picks display 1, where
    // the pointer is.
    EXPECT_EQ(overlay_key_down(s, 0, row.key), row.code);
    EXPECT_EQ(fields_of(s), want);
  }
}

// A committed text mark takes its origin from text_origin, set to (500, 300) by typing, and its
// colour and width from the current palette index and stroke width.
TEST_F(OverlayKeys, CommittedTextKeepsOriginColourAndWidth) {
  testing::FakePlatform platform;
  OverlayState s = base_state();
  typing(s);
  s.text_entry = "  hi ";
  s.color_index = 5;
  s.stroke_width = 7;
  EXPECT_EQ(overlay_key_down(s, 0, code_key(kKeyReturn, "\r")), A::Redraw);
  ASSERT_EQ(s.annotations.size(), 1u);
  const Annotation& a = s.annotations[0];
  EXPECT_EQ(a.kind, AnnotationKind::Text);
  EXPECT_EQ(a.text, "  hi ") << "kept as typed";
  EXPECT_EQ(a.origin, (Point{500, 300}));
  EXPECT_EQ(a.color, kPalette[5].rgba);
  EXPECT_EQ(a.width, 7);

  // typing starts a new entry, and the mark committed before stays. The count staying at one shows
  // that an entry of only blanks, non-ASCII ones included, is dropped on commit while the entry is
  // still cleared.
  typing(s);
  s.text_entry = " \t\n\xE3\x80\x80";  // blanks, the last an ideographic space
  overlay_key_down(s, 0, code_key(kKeyReturn, "\r"));
  EXPECT_EQ(s.annotations.size(), 1u) << "a blank entry is dropped";
  EXPECT_FALSE(s.text_entry);
}

TEST_F(OverlayKeys, KeyEquivalentOnlyTakesCommandKeys) {
  testing::FakePlatform platform;
  OverlayState s = base_state();
  typing(s);
  // The key-equivalent path takes only Command keys; a plain letter is left for keyDown.
  EXPECT_EQ(overlay_perform_key_equivalent(s, 0, letter_key('c')), A::NotHandled);
  EXPECT_EQ(s.text_entry, "ab") << "left for keyDown";
  // An unhandled Command key is answered "not handled" and comes back through
  // keyDown; the second evaluation finds the entry already committed.
  EXPECT_EQ(overlay_perform_key_equivalent(s, 0, letter_key('q', kCmd)), A::NotHandled);
  // Even though Command-Q is declined, it has already committed "ab" as the first mark.
  EXPECT_EQ(s.annotations.size(), 1u);
  // The same key arriving again through keyDown finds no entry, so no second mark appears.
  EXPECT_EQ(overlay_key_down(s, 0, letter_key('q', kCmd)), A::NotHandled);
  EXPECT_EQ(s.annotations.size(), 1u);
  // With the text committed and the selection still there, Command-C copies.
  EXPECT_EQ(overlay_perform_key_equivalent(s, 0, letter_key('c', kCmd)), A::Copy);
}

// The overlay holds the keyboard, so the global shortcut reaches it as an
// ordinary key: it must change nothing, even where the same key with these
// modifiers is a command (Alt+Shift+S would scroll-capture, the Super and
// Control rows would commit the text being typed).
TEST_F(OverlayKeys, TheActiveShortcutChangesNothing) {
  // The Control shortcut's event carries the Command flag as well as Control, which is why a press
  // of it would commit typed text.
  constexpr uint64_t kAlt = kModifierOption, kCtrl = kModifierControl | kModifierCommand;
  struct Shortcut {
    std::string_view id;
    KeyEvent key;  // as a press of it arrives
  };
  const Shortcut shortcuts[] = {
      {"cmd_shift_2", key_event(19, "@", "@", kCmd | kShift)},
      {"ctrl_shift_2", key_event(19, "", "@", kCtrl | kShift)},
      {"opt_shift_s", key_event(1, "S", "s", kAlt | kShift)},
      {"f13", key_event(kKeyF13, "", "")},
      {"cmd_shift_4", key_event(21, "$", "$", kCmd | kShift)},
  };
  // The bare base selection, and the same selection with an entry being typed, where a Command key
  // would otherwise commit the entry.
  const std::pair<const char*, void (*)(OverlayState&)> setups[] = {
      {"a selection", [](OverlayState&) {}},
      {"typing", typing},
  };
  for (const Shortcut& shortcut : shortcuts) {
    for (auto [setup_name, setup] : setups) {
      SCOPED_TRACE(std::string(shortcut.id) + ", " + setup_name);
      testing::FakePlatform platform;
      // The shortcut is chosen before the state is built, and is reset for each pair.
      choose_shortcut(shortcut.id);
      OverlayState s = base_state();
      setup(s);
      const Fields before = fields_of(s);
      // Both entry points must decline the shortcut, and the state must match the snapshot
      // exactly.
      EXPECT_EQ(overlay_perform_key_equivalent(s, 0, shortcut.key), A::NotHandled);
      EXPECT_EQ(overlay_key_down(s, 0, shortcut.key), A::NotHandled);
      EXPECT_EQ(fields_of(s), before);
      // Held: its repeats are ignored too.
      KeyEvent repeat = shortcut.key;
      repeat.is_repeat = true;
      EXPECT_EQ(overlay_key_down(s, 0, repeat), A::NotHandled);
      EXPECT_EQ(fields_of(s), before);
    }
  }
}

TEST_F(OverlayKeys, OnlyTheActiveShortcutIsIgnored) {
  testing::FakePlatform platform;
  choose_shortcut("cmd_shift_2");
  OverlayState s = base_state();
  // With cmd_shift_2 active, Option-Shift-S is an ordinary key and starts the scrolling capture.
  EXPECT_EQ(overlay_key_down(s, 0, key_event(1, "S", "s", kModifierOption | kShift)), A::ScrollingCapture);

  choose_shortcut("opt_shift_s");
  typing(s);
  // After the switch, Command-Shift-2 is no longer the shortcut: it is an unhandled Command key,
  // and it still commits the entry as the only mark.
  EXPECT_EQ(overlay_key_down(s, 0, key_event(19, "@", "@", kCmd | kShift)), A::NotHandled);
  EXPECT_FALSE(s.text_entry) << "a Command key commits the text";
  EXPECT_EQ(s.annotations.size(), 1u);
}

}  // namespace
}  // namespace kv
